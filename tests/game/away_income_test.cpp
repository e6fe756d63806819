// Income while away: what the stores earn for the time the game was closed, the panel that pays it
// ("Collect", or twice through a rewarded ad), and the clock moved back or far forward.
#include <engine/ads.h>
#include <engine/testing/test_ad_network.h>
#include <engine/clock.h>

#include <chrono>
#include <cmath>

#include "ads/service/AdsTiming.h"
#include "ads/service/GAdManager.h"
#include "away/AwayIncome.h"
#include "core/GameManager.h"
#include "away_rates_fixture.h"
#include "game_test_context.h"

namespace {

using game::AwayIncome;
using game::AwayIncomeRates;

constexpr const char* kLastSeen = "AwayLastSeenUtc";
constexpr const char* kPending = "AwayPendingCoins";
// The cafe with its first cashier and its helper hired.
const std::vector<const char*> kCafeStaffed = {"HasVisitedStore_2", "14Unlocked", "31Helper"};

class AwayIncomeTest : public testing_game::GameTest {
 protected:
  // The cafe's staff pay 30 coins a minute while away, whatever the shipped table measures.
  AwayIncomeTest() {
    dataDir_ = test_fixtures::DataWithAwayRate(SHOPGAME_DATA_DIR, data_.path() / "data", "Store_2", 30).string();
  }
  testing_game::TempDir data_;
  std::int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(engine().clock().Now().time_since_epoch()).count();
  }
  /// Opens the game on a save whose last moment seen is `secondsAgo` before this run's clock,
  /// holding `keys` (on a fresh save unless `keep`); returns the seconds of absence counted.
  std::int64_t OpenAfter(double secondsAgo, const std::vector<const char*>& keys, bool keep = false) {
    Launch();
    if (!keep) prefs().DeleteAll();
    for (const char* key : keys) {
      const std::string k = key;
      if (k.rfind("HasVisitedStore_", 0) == 0) prefs().SetInt(k, 1);
      else if (k.ends_with("Helper")) prefs().SetString(k, "");
      else prefs().SetString(k, "True");
    }
    const std::int64_t saved = NowUtc() - std::int64_t(secondsAgo);
    prefs().SetString(kLastSeen, std::to_string(saved));
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) Frames(1);
    if (net().Showing()) net().CloseShowing();  // the app-open ad
    Frames(2);
    return std::stoll(prefs().GetString(kLastSeen)) - saved;
  }
  eng::TestAdNetwork& net() { return *engine().GetSystem<eng::TestAdNetwork>(); }
  bool PanelOpen() { return Object("AwayIncomePanel")->ActiveInHierarchy(); }
  int Money() { return Find<game::GameManager>()->collectedMoney; }
  float CafeRate() { return Find<AwayIncomeRates>()->RateFor("Store_2"); }
};

TEST_F(AwayIncomeTest, AStoreEarnsOnlyWithItsStaffForTheTimeAwayCappedAtTwoHours) {
  struct Case {
    const char* name;
    double away;
    std::vector<const char*> keys;
    bool earns;
    double counted;  // seconds paid for; < 0: the time away itself
  } cases[] = {
      {"ten minutes, cafe staffed", 600, kCafeStaffed, true, -1},
      {"ten minutes, cafe without a cashier", 600, {"HasVisitedStore_2", "31Helper"}, false, 0},
      {"ten minutes, cafe not bought", 600, {"14Unlocked", "31Helper"}, false, 0},
      {"the clock moved back an hour", -3600, kCafeStaffed, false, 0},
      {"the clock moved forward three days", 3 * 86400, kCafeStaffed, true, 7200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t away = OpenAfter(c.away, c.keys);
    const float rate = CafeRate();
    const double counted = c.counted < 0 ? double(away) : c.counted;
    const int expected = c.earns ? int(std::floor(rate * counted / 60.0)) : 0;
    EXPECT_EQ(prefs().GetInt(kPending, 0), expected);
    EXPECT_EQ(Find<AwayIncome>()->Pending(), expected);
    EXPECT_EQ(PanelOpen(), expected > 0);
    if (c.earns) {
      EXPECT_GT(expected, 0) << "a staffed cafe earns while away";
      EXPECT_EQ(TextOf("AwayIncomeAmount"), "+" + std::to_string(expected));
    }
    if (c.away < 0) {
      EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Warning, "behind the last time"));
    }
    EXPECT_LE(NowUtc() - std::stoll(prefs().GetString(kLastSeen)), 1) << "the moment is saved afresh";
    runtime_.reset();
  }
  // Three days forward pays exactly two hours.
  OpenAfter(3 * 86400, kCafeStaffed);
  EXPECT_EQ(Find<AwayIncome>()->Pending(), int(std::floor(CafeRate() * 7200 / 60.0)));
}

TEST_F(AwayIncomeTest, ADamagedSaveEarnsNothingAndStartsCountingAfresh) {
  for (const char* damaged : {"", "yesterday", "-5", "1e9", "99999999999999999999", "-9223372036854775808"}) {
    SCOPED_TRACE(damaged);
    Launch();
    prefs().DeleteAll();
    for (const char* key : kCafeStaffed) prefs().SetString(key, "True");
    prefs().SetInt("HasVisitedStore_2", 1);
    prefs().SetString(kLastSeen, damaged);
    prefs().SetInt(kPending, -40);
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) Frames(1);
    Frames(2);
    EXPECT_EQ(Find<AwayIncome>()->Pending(), 0);
    EXPECT_FALSE(PanelOpen());
    EXPECT_LE(NowUtc() - std::stoll(prefs().GetString(kLastSeen)), 1);
    runtime_.reset();
  }
}

TEST_F(AwayIncomeTest, CollectPaysTheSumOnceAndThePanelHoldsTheAdScheduleWhileOpen) {
  OpenAfter(1800, kCafeStaffed);
  ASSERT_TRUE(PanelOpen());
  EXPECT_GE(Find<game::AdsTiming>()->Holds(), 1) << "no interstitial while the panel is open";
  const int pending = Find<AwayIncome>()->Pending();
  ASSERT_GT(pending, 0);
  const int before = Money();
  Tap("AwayIncomeCollect");
  Frames(1);
  EXPECT_EQ(Money(), before + pending);
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(Find<game::AdsTiming>()->Holds(), 0);
  EXPECT_EQ(prefs().GetInt(kPending, -1), 0);
  Find<AwayIncome>()->Collect();
  Find<AwayIncome>()->PayDouble();
  EXPECT_EQ(Money(), before + pending) << "paid once";
  // Played on and closed: the next start counts only the new absence.
  Frames(600);
  runtime_.reset();
  const std::int64_t away = OpenAfter(60, kCafeStaffed, true);
  EXPECT_EQ(Find<AwayIncome>()->Pending(), int(std::floor(CafeRate() * double(away) / 60.0)));
}

TEST_F(AwayIncomeTest, CollectTwiceIsPaidOnceForAWatchedAdAndNothingForOneClosedEarly) {
  OpenAfter(1800, kCafeStaffed);
  ASSERT_TRUE(PanelOpen());
  const int pending = Find<AwayIncome>()->Pending();
  const int before = Money();
  // Closed after 2 of its 5 seconds: nothing paid, the offer stays.
  Tap("AwayIncomeCollectDouble");
  ASSERT_TRUE(net().Showing());
  EXPECT_EQ(net().Showing()->format, eng::AdFormat::Rewarded);
  Frames(120);
  net().CloseShowing();
  Frames(5);
  EXPECT_EQ(Money(), before);
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(Find<AwayIncome>()->Pending(), pending);
  // Watched to the end: twice the sum, once.
  for (int i = 0; i < 600 && !game::GAdManager::inst(engine())->RewardedReady(); ++i) Frames(1);
  Tap("AwayIncomeCollectDouble");
  ASSERT_TRUE(net().Showing());
  Frames(int(net().rewardSeconds * 60) + 2);
  net().CloseShowing();
  Frames(5);
  EXPECT_EQ(Money(), before + 2 * pending);
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(Find<AwayIncome>()->Pending(), 0);
  // A second report of reward 16 pays nothing more.
  for (int i = 0; i < 600 && !game::GAdManager::inst(engine())->RewardedReady(); ++i) Frames(1);
  game::GAdManager::inst(engine())->Reward1(16);  // the away sum doubled
  Frames(int(net().rewardSeconds * 60) + 2);
  net().CloseShowing();
  Frames(5);
  EXPECT_EQ(Money(), before + 2 * pending);
}

TEST_F(AwayIncomeTest, ASumLeftOnThePanelIsOfferedAgainAfterARestartAndAHiddenPageEarnsAfterAMinute) {
  OpenAfter(1800, kCafeStaffed);
  const int pending = Find<AwayIncome>()->Pending();
  ASSERT_GT(pending, 0);
  runtime_.reset();  // closed with the panel open
  const std::int64_t away = OpenAfter(0, kCafeStaffed, true);
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(Find<AwayIncome>()->Pending(), pending + int(std::floor(CafeRate() * double(away) / 60.0)));
  Tap("AwayIncomeCollect");
  // Hidden for 30 s: nothing; for 5 minutes: paid.
  AwayIncome::PageHidden(engine());
  const std::int64_t hiddenAt = std::stoll(prefs().GetString(kLastSeen));
  prefs().SetString(kLastSeen, std::to_string(hiddenAt - 30));
  AwayIncome::PageShown(engine());
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(Find<AwayIncome>()->Pending(), 0);
  prefs().SetString(kLastSeen, std::to_string(hiddenAt - 300));
  AwayIncome::PageShown(engine());
  EXPECT_TRUE(PanelOpen());
  EXPECT_GE(Find<AwayIncome>()->Pending(), int(std::floor(CafeRate() * 300 / 60.0)));
}

}  // namespace
