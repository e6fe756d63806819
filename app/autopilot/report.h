#pragma once
// The balance report of one autopilot run: what happened when (events.csv), money and income per
// simulated minute and store (money.csv), and how the shopkeeper's time was spent (activity.csv).
// tools/report.py turns the folder into report.html with plots.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app::autopilot {

class Report {
 public:
  void Event(double time, int store, const std::string& event, int money);
  /// Once a frame: the balance now, the store running and what the shopkeeper does.
  void Frame(double time, int store, int money, int activity);
  /// Writes the CSV files into `dir` (created if missing); false with a message on failure.
  bool Write(const std::filesystem::path& dir, std::string* error) const;

  struct Row {
    double time;
    int store;
    std::string event;
    int money;
  };
  const std::vector<Row>& Events() const { return events_; }

 private:
  struct Minute {
    int money = 0;
    long income = 0, spent = 0;
  };
  std::vector<Row> events_;
  std::map<std::pair<int, int>, Minute> minutes_;  // (minute, store)
  std::map<int, std::array<long, 4>> activity_;     // store -> frames per activity
  int lastMoney_ = -1;
  int lastStore_ = -1;
};

/// Runs tools/report.py on a report folder; false (and the reason) when python3, matplotlib or the
/// script is missing, or it fails. The CSV files stay either way.
bool MakeHtmlReport(const std::filesystem::path& dir, std::string* error);

}  // namespace app::autopilot
