#pragma once
// The balance report of one autopilot run: what happened when and what it cost (events.csv), money
// and income per simulated minute and store (money.csv), how the shopkeeper's time was spent
// (activity.csv) and when the next purchase was out of reach (buyable.csv). tools/report.py turns
// the folder into report.html with plots.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app::autopilot {

class Report {
 public:
  /// `price`: what a purchase cost (a tile's full price, a hire, a store, an upgrade step; 0 for
  /// one a rewarded ad paid), -1 for anything else.
  void Event(double time, int store, const std::string& event, int money, int price = -1);
  /// At each decision: the cheapest purchase left (CheapestPurchase) against the balance. A row is
  /// kept only when the store, that price or whether it is covered changes.
  void Buyable(double time, int store, int money, std::optional<int> cheapest);
  /// The end of the run: the last buyable state holds until `time`.
  void Finish(double time);
  /// Once a frame: the balance now, the store running and what the shopkeeper does.
  void Frame(double time, int store, int money, int activity);
  /// Writes the CSV files into `dir` (created if missing); false with a message on failure.
  bool Write(const std::filesystem::path& dir, std::string* error) const;

  struct Row {
    double time;
    int store;
    std::string event;
    int money;
    int price;
  };
  const std::vector<Row>& Events() const { return events_; }

 private:
  struct BuyableRow {
    double time;
    int store, money;
    std::optional<int> cheapest;
    bool Covered() const { return cheapest && money >= *cheapest; }
  };
  std::vector<BuyableRow> buyable_;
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
