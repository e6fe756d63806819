#include "autopilot/report.h"

#if !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "autopilot/policy.h"

#if !defined(__EMSCRIPTEN__)
// POSIX leaves this declaration to the program. Passing it to the spawn gives the child the same
// environment, PATH included.
extern char** environ;
#endif

namespace app::autopilot {

void Report::Event(double time, int store, const std::string& event, int money, int price) {
  events_.push_back({time, store, event, money, price});
}

void Report::Buyable(double time, int store, int money, std::optional<int> cheapest) {
  const BuyableRow row{time, store, money, cheapest};
  if (!buyable_.empty()) {
    const BuyableRow& last = buyable_.back();
    if (last.store == store && last.cheapest == cheapest && last.Covered() == row.Covered()) return;
  }
  buyable_.push_back(row);
}

void Report::Finish(double time) {
  if (buyable_.empty() || buyable_.back().time >= time) return;
  BuyableRow end = buyable_.back();
  end.time = time;
  buyable_.push_back(end);
}

void Report::Frame(double time, int store, int money, int activity) {
  // Time 125.0 falls in minute 2. A store change within a minute starts a second entry, as the
  // store is part of the key.
  Minute& m = minutes_[{int(time / 60.0), store}];
  // A store change carries the balance over: only changes inside one store count as income or spending.
  if (lastMoney_ >= 0 && store == lastStore_) {
    // From 100 to 130 adds 30 to income; from 130 to 90 gives -40, and subtracting that adds 40 to
    // spent. A gain and a payment within one frame count only as their net.
    const int delta = money - lastMoney_;
    if (delta > 0) m.income += delta;
    else m.spent -= delta;
  }
  // Overwritten on each call, so the minute ends up with its last balance.
  m.money = money;
  lastMoney_ = money;
  lastStore_ = store;
  // The index follows the order of Activity. A value outside 0 to 3 adds no time, though the money
  // above is still counted.
  if (activity >= 0 && activity < 4) ++activity_[store][std::size_t(activity)];
}

namespace {
/// Writes one report file as a new temporary file in `dir`, renamed into place: a link planted
/// under the file's name is replaced, never written through, and anything there that is not a
/// regular file of this user (a link, a folder, a device, another user's file) is refused.
bool WriteReportFile(const std::filesystem::path& dir, const char* name, const std::string& text, std::string* error) {
  const std::filesystem::path target = dir / name;
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != geteuid()))
    return *error = target.string() + " is not a report file this game wrote; not replaced", false;
  std::string temp = (dir / ("." + std::string(name) + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return *error = "cannot write the report files in " + dir.string() + ": " + std::strerror(errno), false;
  fchmod(fd, 0644);  // as an ordinary new file would be, not mkstemp's 0600
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += std::size_t(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::unlink(temp.c_str());
    return *error = "writing " + target.string() + " failed: " + std::strerror(why), false;
  }
  return true;
}
}  // namespace

bool Report::Write(const std::filesystem::path& dir, std::string* error) const {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return *error = "cannot create the report folder " + dir.string() + ": " + ec.message(), false;
  std::ostringstream events, money, activity, buyable;
  char line[256];
  events << "time,store,event,money,price\n";
  for (const Row& r : events_) {
    std::snprintf(line, sizeof line, "%.2f,%d,%s,%d,", r.time, r.store, r.event.c_str(), r.money);
    events << line;
    if (r.price >= 0) events << r.price;
    events << '\n';
  }
  buyable << "time,store,money,cheapest\n";
  for (const BuyableRow& r : buyable_) {
    std::snprintf(line, sizeof line, "%.2f,%d,%d,", r.time, r.store, r.money);
    buyable << line;
    if (r.cheapest) buyable << *r.cheapest;
    buyable << '\n';
  }
  money << "minute,store,money,income,spent\n";
  for (const auto& [key, m] : minutes_)
    money << key.first << ',' << key.second << ',' << m.money << ',' << m.income << ',' << m.spent << '\n';
  activity << "store,activity,seconds\n";
  for (const auto& [store, frames] : activity_)
    for (int a = 0; a < 4; ++a) {
      std::snprintf(line, sizeof line, "%d,%s,%.1f\n", store, ActivityName(Activity(a)), double(frames[a]) / 60.0);
      activity << line;
    }
  return WriteReportFile(dir, "events.csv", events.str(), error) &&
         WriteReportFile(dir, "money.csv", money.str(), error) &&
         WriteReportFile(dir, "activity.csv", activity.str(), error) &&
         WriteReportFile(dir, "buyable.csv", buyable.str(), error);
}

bool MakeHtmlReport(const std::filesystem::path& dir, std::string* error) {
#if defined(__EMSCRIPTEN__)
  (void)dir;
  return *error = "the report's plots are not made in the browser build (it runs no programs)", false;
#else
  const std::filesystem::path script = std::filesystem::path(SHOPGAME_TOOLS_DIR) / "report.py";
  std::error_code ec;
  // With ec given, a failing lookup returns false instead of throwing.
  if (!std::filesystem::exists(script, ec)) return *error = "no report script at " + script.string(), false;
  // No shell: the folder name goes to the script as one argument, whatever it holds.
  // Debian's own python3 first: python3-matplotlib is installed for it, whatever else is on PATH.
  std::string python = std::filesystem::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
  // argv needs writable char pointers, so these named strings must outlive the spawn call.
  std::string scriptArg = script.string(), dirArg = dir.string();
  char* argv[] = {python.data(), scriptArg.data(), dirArg.data(), nullptr};
  pid_t pid = 0;
  // The spawn call returns an error number directly, hence the test against 0; a name without a
  // slash is looked up on PATH.
  if (posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv, environ) != 0)
    return *error = "cannot start python3 for the report", false;
  int status = 0;
  // Blocks until the script ends. Only a normal exit with code 0 counts as success; death by a
  // signal fails the WIFEXITED test.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return *error = "tools/report.py failed (is python3-matplotlib installed?)", false;
  return true;
#endif
}

}  // namespace app::autopilot
