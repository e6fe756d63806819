// The ad service, the interstitial schedule and the HUD's panel controller, in the real game with
// the test ad network.
#include <engine/testing/test_ad_network.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "ads/service/AdsTiming.h"
#include "ads/service/GAdManager.h"
#include "ads/panels/NewUI_Manager.h"
#include "core/CanvasUiManager.h"
#include "core/GameManager.h"
#include "movement/PlayerController.h"
#include "staff/Helper.h"
#include "game_test_context.h"

namespace {

using eng::AdFormat;
using game::AdsTiming;
using game::GAdManager;
using game::GameManager;
using game::NewUI_Manager;

// ---- the ad id document -----------------------------------------------------------------------

TEST(AdIdDocument, ReadsTheSevenKeysWithTheirTypesAndRefusesWhatIsNotADocument) {
  // The banner, inter and adcount columns are read for accepted rows alone; in a refused row they
  // are fillers, because the loop goes on to the next case before comparing them.
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    const char* banner;
    const char* inter;
    int adcount;
  } cases[] = {
      {"all seven and an extra key",
       R"({"Bannerid":"b/1","Interstetialid":"i/2","rewardid":"r/3","Native":"n/4","Adcount":3,"no":5,"AppOpenid":"a/6","extra":[1]})",
       true, "b/1", "i/2", 3},
      {"a key of the wrong type is skipped", R"({"Bannerid":7,"Interstetialid":"i/2","Adcount":"3"})", true, "", "i/2", 0},
      {"keys match letter case", R"({"bannerid":"b/1","Interstitialid":"i/2"})", false, "", "", 0},
      {"an Adcount beyond 32 bits is skipped", R"({"rewardid":"r/3","Adcount":4294967296})", true, "", "", 0},
      {"only Native names no ad", R"({"Native":"n/4"})", false, "", "", 0},
      {"not JSON", "<html>offline</html>", false, "", "", 0},
      {"a list, not an object", R"(["b/1"])", false, "", "", 0},
      {"empty", "", false, "", "", 0},
  };
  for (const Case& c : cases) {
    game::AdIds ids;
    std::string error;
    // The parser's message is streamed into the failure text, so a shipped key that suddenly stops
    // parsing names its reason beside the case.
    EXPECT_EQ(game::ReadAdIds(c.body, ids, &error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      // A refusal has to explain itself: the caller's log line is built on this message, so a
      // false result with an empty error counts as a failure here.
      EXPECT_FALSE(error.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(ids.Bannerid, c.banner) << c.name;
    EXPECT_EQ(ids.Interstetialid, c.inter) << c.name;
    EXPECT_EQ(ids.Adcount, c.adcount) << c.name;
  }
}

// Each row gives the text added to a minimal document and the three waits expected from it. An
// unusable wait costs a warning and falls back to 120, 90 or 30 seconds for that one field; the
// document as a whole is still accepted, and the other waits keep what they were given.
TEST(AdIdDocument, TheInterstitialWaitsAreOptionalAndABadOneKeepsItsDefault) {
  struct Case {
    const char* name;
    const char* waits;
    float first, second, later;
    bool warned;
  } cases[] = {
      {"absent: as before", "", 120, 90, 30, false},
      {"all three", R"(,"InterstitialFirst":60,"InterstitialSecond":45.5,"InterstitialLater":20)", 60, 45.5f, 20, false},
      {"only one", R"(,"InterstitialLater":300)", 120, 90, 300, false},
      {"negative", R"(,"InterstitialFirst":-5)", 120, 90, 30, true},
      {"zero would show ads back to back", R"(,"InterstitialLater":0)", 120, 90, 30, true},
      {"text", R"(,"InterstitialSecond":"90")", 120, 90, 30, true},
      {"a boolean", R"(,"InterstitialSecond":true)", 120, 90, 30, true},
      {"huge", R"(,"InterstitialFirst":1e300)", 120, 90, 30, true},
      {"null", R"(,"InterstitialLater":null)", 120, 90, 30, true},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps a warning from one case out of the next one's check.
    eng::LogCapture log;
    game::AdIds ids;
    std::string error;
    // The waits text brings its own leading comma, so the empty one still closes to a valid
    // object. The rewardid is there because a document naming no ad is refused, which would hide
    // what happens to the waits.
    ASSERT_TRUE(game::ReadAdIds(std::string(R"({"rewardid":"r/3")") + c.waits + "}", ids, &error)) << c.name << error;
    EXPECT_EQ(ids.pacing.first, c.first) << c.name;
    EXPECT_EQ(ids.pacing.second, c.second) << c.name;
    EXPECT_EQ(ids.pacing.later, c.later) << c.name;
    EXPECT_EQ(log.ContainsFragment(eng::LogLevel::Warning, "Interstitial"), c.warned) << c.name;
  }
  // The shipped document states the usual waits.
  std::ifstream shipped(std::string(SHOPGAME_SOURCE_DIR) + "/data/ads/ad_ids.json");
  ASSERT_TRUE(shipped);
  const std::string body((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  game::AdIds ids;
  std::string error;
  ASSERT_TRUE(game::ReadAdIds(body, ids, &error)) << error;
  // The defaults are also 120, 90 and 30, so the numbers below would pass with the keys left out.
  // Looking for the key in the text shows that the document really states it.
  EXPECT_NE(body.find("\"InterstitialFirst\""), std::string::npos);
  EXPECT_EQ(ids.pacing.Delay(0), 120);
  EXPECT_EQ(ids.pacing.Delay(1), 90);
  EXPECT_EQ(ids.pacing.Delay(2), 30);
  // An index outside the first two gets the later wait, a negative one included, so a damaged
  // saved count leads to 30 seconds and not to a read out of range.
  EXPECT_EQ(ids.pacing.Delay(-1), 30);
}

TEST(AdIdDocument, OnlyIdsOfPlausibleFormAreUsed) {
  for (const char* good : {"test-banner/0001", "ca-app-pub-0000000000000000/1111111111", "abc"})
    EXPECT_TRUE(game::PlausibleAdId(good)) << good;
  for (const char* bad : {"", "ab", "has space", "quote\"", "new\nline", "<script>", "semi;colon"})
    EXPECT_FALSE(game::PlausibleAdId(bad)) << bad;
  // An id of 201 characters is refused though each of them is a permitted letter: the form has an
  // upper length as well as a lower one, "abc" passing and "ab" not.
  EXPECT_FALSE(game::PlausibleAdId(std::string(201, 'a')));
}

// ---- the running game --------------------------------------------------------------------------

class AdsTest : public testing_game::GameTest {
 protected:
  /// Into the first store with the shipped document (or `url`), the app-open ad closed.
  void Start(const std::string& url = "") {
    // The old game is torn down before a new one is created on the same save folder. The folder
    // itself is kept, so a second Start in one test is a later run on the same progress.
    runtime_.reset();
    app::Options options;
    options.headless = true;
    options.saveDir = save_.path();
    options.seed = 1;
    if (!url.empty()) options.adsUrl = url;
    std::string error;
    runtime_ = app::GameRuntime::Create(options, &error);
    ASSERT_TRUE(runtime_) << error;
    // The loop stops with the frame in which the store becomes active. 700 frames, between 11 and
    // 12 seconds at 60 a second, bound the wait so that a stuck loading scene fails the check
    // below and does not hang the run.
    for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) Frames(1);
    ASSERT_EQ(engine().ActiveSceneName(), "Game");
    if (net().Showing()) net().CloseShowing();
    // ScheduleTest counts on this exact number: the store's first frame in the loop above and
    // these 60 make the 61 frames that Begin subtracts. Changing it shifts the expected schedule
    // times.
    Frames(60);
  }
  eng::TestAdNetwork& net() { return *engine().GetSystem<eng::TestAdNetwork>(); }
  GAdManager& ads() { return *GAdManager::inst(engine()); }
  int Money() { return Find<GameManager>()->collectedMoney; }
  /// Runs frames until the ad on screen has played for its reward seconds, then closes it.
  void WatchToTheEnd() {
    // With a reward time of 5 seconds this is 302 frames; the two extra ones keep rounding from
    // leaving the ad just short of its reward.
    Frames(int(net().rewardSeconds * 60) + 2);
    net().CloseShowing();
    Frames(2);
  }
};

TEST_F(AdsTest, TheDocumentLoadsTheFourFormatsAndTheAppOpenAdShowsOnceAtLoad) {
  Launch();
  Frames(2);
  EXPECT_EQ(GAdManager::inst(engine())->DocumentStatus(), "loaded");
  EXPECT_TRUE(log().Contains("Nativetest-native/0004"));
  EXPECT_TRUE(log().Contains("Loading banner ad."));
  // The loads take time, so the ad is looked for after 40 more frames and not straight after the
  // document is read.
  Frames(40);
  ASSERT_TRUE(net().Showing());
  EXPECT_EQ(net().Showing()->format, AdFormat::AppOpen);
  EXPECT_TRUE(net().BannerShown());
  EXPECT_TRUE(ads().InterstitialReady());
  EXPECT_TRUE(ads().RewardedReady());
  net().CloseShowing();
  // Through the store scene's load (with its own ad service object) and a reload: no second one.
  const GAdManager* first = GAdManager::inst(engine());
  // The app-open ad belongs to the load of the game, not of a scene. Moving on to the store and
  // then loading it again gives two chances for a second showing, and the counts below must still
  // be one.
  for (int i = 0; i < 700 && engine().ActiveSceneName() == "Loading"; ++i) Frames(1);
  engine().LoadScene("Game");
  Frames(120);
  EXPECT_EQ(net().Shown(AdFormat::AppOpen), 1);
  EXPECT_EQ(GAdManager::inst(engine()), first) << "the first service keeps serving";
  EXPECT_EQ(engine().FindObjectsOfType<GAdManager>().size(), 1u) << "a later one stays inert";
  EXPECT_EQ(net().LoadsStarted(AdFormat::AppOpen), 1);
}

TEST_F(AdsTest, AnEarnedRewardPaysOnceHoweverItIsReported) {
  struct Case {
    const char* name;
    eng::RewardDelivery delivery;
  } cases[] = {{"before the close", eng::RewardDelivery::Normal},
               {"after the close", eng::RewardDelivery::Late},
               {"reported twice", eng::RewardDelivery::Twice}};
  Start();
  for (const Case& c : cases) {
    net().rewardDelivery = c.delivery;
    ASSERT_TRUE(ads().RewardedReady()) << c.name;
    // The balance is taken anew for each case, so each must add exactly 100. A reward reported
    // twice and paid twice would show as 200.
    const int before = Money();
    Find<NewUI_Manager>()->WatchAdsGetReward();
    WatchToTheEnd();
    Frames(90);  // a late report comes a second after the close
    EXPECT_EQ(Money(), before + 100) << c.name;
    EXPECT_TRUE(ads().RewardedReady()) << c.name << ": reloaded after the close";
  }
  EXPECT_TRUE(log().Contains("Rewarded ad rewarded the user. Type: coins, amount: 1."));
}

TEST_F(AdsTest, NothingIsPaidForAnAdClosedEarlyOrOneThatFailsToOpen) {
  Start();
  // This one balance serves both halves of the test: after the early close and after the failed
  // opening the money must still equal it.
  const int before = Money();
  Find<NewUI_Manager>()->WatchAdsGetReward();
  Frames(2 * 60);
  net().CloseShowing();  // after 2 of its 5 seconds
  Frames(60);
  EXPECT_EQ(Money(), before);
  EXPECT_TRUE(log().Contains("Rewarded ad full screen content closed."));
  ASSERT_TRUE(ads().RewardedReady()) << "reloaded after an early close";

  // An interstitial on screen: the rewarded ad cannot open.
  ads().ShowInterstitialAd();
  Find<NewUI_Manager>()->WatchAdsGetReward();
  Frames(2);
  EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Error, "Rewarded ad failed to open full screen content with error : "));
  // A failed opening must also clear the on-screen state, since a request made while a rewarded ad
  // counts as on screen is ignored.
  EXPECT_FALSE(ads().RewardedOnScreen());
  net().FinishShowing();
  Frames(60);
  EXPECT_EQ(Money(), before);
  EXPECT_TRUE(ads().RewardedReady()) << "reloaded after the failure";
}

TEST_F(AdsTest, TheRewardNumberIsFixedWhenTheAdShows) {
  Start();
  GameManager* ledger = Find<GameManager>();
  const int before = Money();
  // With nothing ready a request writes nothing.
  net().Settings(AdFormat::Rewarded).fillRate = 0;
  // The ad used here was loaded during Start, so the zero fill rate does not stop it from showing;
  // it affects the load that follows its close.
  ads().Reward1(15);
  ASSERT_TRUE(net().Showing());
  WatchToTheEnd();  // pays 15, the next load fails (no fill)
  EXPECT_EQ(Money(), before + 100);
  ads().Reward1(3);
  EXPECT_EQ(ads().rewardno, 15) << "no ad shown: the number of the one shown stays";

  // A second request while an ad is on screen is ignored; a late report pays the number shown.
  net().Settings(AdFormat::Rewarded).fillRate = 1;
  // The last load ended without an ad, so a new one is asked for by hand now that the network
  // fills again.
  ads().LoadRewardedAd();
  Frames(40);
  net().rewardDelivery = eng::RewardDelivery::Late;
  ads().Reward1(15);
  ads().Reward1(3);
  EXPECT_EQ(ads().rewardno, 15);
  WatchToTheEnd();
  Frames(40);  // the next rewarded ad has loaded; the late report is still on its way
  ASSERT_TRUE(ads().RewardedReady());
  // About 42 frames have passed since the close, 2 in WatchToTheEnd and 40 above, so the report
  // due after a second is still to come when number 3 replaces 15 as the number of the ad on
  // screen.
  ads().Reward1(3);  // a briefcase request shows the new ad before the first one's report
  Frames(60);
  // The first ad gave 100 and the late report gives another 100. The new ad has played one of its
  // five seconds and has earned nothing, so a payment of 200 for the briefcase here would mean the
  // report used the current number.
  EXPECT_EQ(ledger->collectedMoney, before + 200) << "the late report paid reward 15, not the briefcase";
  net().CloseShowing();
}

// Rewards differ in what they give, so the test counts payments through RewardsPaid and not money.
// Each number from 1 to 15 is shown twice, first closed after a second and then watched to the
// end, and the count may rise by one for the pair although the network reports each reward twice.
TEST_F(AdsTest, EveryRewardNumberIsDispatchedOnceForAnEarnedRewardAndNeverForAnEarlyClose) {
  Start();
  net().rewardDelivery = eng::RewardDelivery::Twice;
  for (int n = 1; n <= 15; ++n) {
    const int paid = ads().RewardsPaid();
    ads().Reward1(n);
    Frames(60);
    net().CloseShowing();  // after one of its five seconds
    Frames(40);
    EXPECT_EQ(ads().RewardsPaid(), paid) << n;
    ASSERT_TRUE(ads().RewardedReady()) << n;
    ads().Reward1(n);
    EXPECT_EQ(ads().rewardno, n);
    WatchToTheEnd();
    // The wait lets the next rewarded ad load; without it the following number would have nothing
    // to show.
    Frames(40);
    EXPECT_EQ(ads().RewardsPaid(), paid + 1) << n;
  }
}

TEST_F(AdsTest, AnUnknownRewardNumberShowsTheAdAndChangesNothing) {
  Start();
  const int before = Money();
  ads().Reward1(99);
  WatchToTheEnd();
  EXPECT_EQ(Money(), before);
  // The log line shows that the reward did arrive, so the unchanged money comes from the number 99
  // having no payment and not from an ad that earned nothing.
  EXPECT_TRUE(log().Contains("Rewarded ad rewarded the user. Type: coins, amount: 1."));
}

TEST_F(AdsTest, TheBriefcaseMoneyIsCreditedAtOnceSoASceneChangeCannotLoseIt) {
  Start();
  NewUI_Manager* hud = Find<NewUI_Manager>();
  eng::GameObject* briefcase = Object("CashBrief");
  ASSERT_NE(briefcase, nullptr);
  // The model is switched on first so that finding it hidden after the reward means something.
  briefcase->SetActive(true);
  hud->btnOpenPopUp_CashBriefcaseRV_Panel();
  const int before = Money();
  hud->ShowAdForCash();
  WatchToTheEnd();
  EXPECT_EQ(Money(), before + 200);
  EXPECT_FALSE(briefcase->ActiveSelf()) << "the briefcase model is hidden";
  EXPECT_FALSE(Object("PopUp_CashBriefcaseRV_Panel")->ActiveSelf());
  engine().LoadScene("Store_2");
  Frames(2);
  // The amount is read from the saved value and not from a GameManager, because the scene that was
  // paid is gone by now. It holds 200 more only if the credit was made and saved before the
  // change.
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), before + 200);
}

TEST_F(AdsTest, TheWatchAdsAndBriefcaseRewardsPlayTheHudsCoinBurstInEveryStore) {
  Start();
  for (const char* scene : {"Game", "Store_2", "Store_3"}) {
    SCOPED_TRACE(scene);
    if (engine().ActiveSceneName() != scene) {
      engine().LoadScene(scene);
      Frames(2);
    }
    // Loading a scene replaces its objects, so the HUD is looked up again for each store; a
    // pointer from the store before would dangle.
    NewUI_Manager* hud = Find<NewUI_Manager>();
    ASSERT_NE(Object("HudCoin0"), nullptr);
    ASSERT_NE(Object("HudCoin7"), nullptr);
    // The payouts are called directly, without an ad, so the burst is tested on its own. The
    // second one also shows that the coins can be used again after being put away.
    const std::function<void()> rewards[] = {[&] { hud->GetReward(); }, [&] { hud->BriefCash(); }};
    for (const auto& pay : rewards) {
      pay();
      EXPECT_TRUE(Object("HudCoin0")->ActiveInHierarchy()) << "the burst starts with the reward";
      Simulate(0.45);
      EXPECT_TRUE(Object("HudCoin7")->ActiveInHierarchy());
      Simulate(2.5);
      EXPECT_FALSE(Object("HudCoin0")->ActiveInHierarchy()) << "and is put away, ready for the next";
    }
  }
}

TEST_F(AdsTest, MissingOrUnusableDocumentsGiveNoAdsAndALogLine) {
  const auto dir = save_.path();
  std::ofstream(dir / "notjson.json") << "<html>captive portal</html>";
  std::ofstream(dir / "nokeys.json") << R"({"hello":"world"})";
  std::ofstream(dir / "big.json") << std::string(200 * 1024, ' ') << "{}";
  // No file is written for missing.json, so that case covers a document that cannot be opened,
  // beside two with unusable content and one of more than 200 KB.
  for (const char* file : {"missing.json", "notjson.json", "nokeys.json", "big.json"}) {
    Start("file://" + (dir / file).string());
    // rfind with position 0 can match only at the start of the string, which makes this a test for
    // the prefix "failed: ".
    EXPECT_NE(ads().DocumentStatus().rfind("failed: ", 0), std::string::npos) << file << ": " << ads().DocumentStatus();
    EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Warning, "no ads in this run")) << file;
    EXPECT_EQ(net().LoadsStarted(AdFormat::Rewarded) + net().LoadsStarted(AdFormat::Banner), 0) << file;
    // Every watch-ad button opens the notice.
    NewUI_Manager* hud = Find<NewUI_Manager>();
    hud->WatchAdsGetReward();
    EXPECT_TRUE(Object("NoAdsPanel")->ActiveSelf()) << file;
    // The notice is closed between the two buttons so that the second check sees it opened by
    // ShowAdForCash and not left over from the first.
    hud->CloseNoAdsNotice();
    hud->ShowAdForCash();
    EXPECT_TRUE(Object("NoAdsPanel")->ActiveSelf()) << file;
    // The lines are taken out so that the next document has to produce its own warning.
    log().TakeLines();
  }
}

// Each format's id is judged by itself. "bad id; drop" fails on its spaces and semicolon and the
// empty app-open id on its length, and for both no load is even started; the banner and rewarded
// ids are well formed and load as usual.
TEST_F(AdsTest, AFormatWithAnImplausibleIdIsNotLoadedAndTheOthersAre) {
  const auto doc = save_.path() / "ids.json";
  std::ofstream(doc) << R"({"Bannerid":"b/0001","Interstetialid":"bad id; drop","rewardid":"r/0003","AppOpenid":""})";
  Start("file://" + doc.string());
  EXPECT_EQ(net().LoadsStarted(AdFormat::Interstitial), 0);
  EXPECT_EQ(net().LoadsStarted(AdFormat::AppOpen), 0);
  EXPECT_TRUE(ads().RewardedReady());
  EXPECT_TRUE(net().BannerShown());
  EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Warning, "interstitial ad unit id"));
  EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Warning, "No app open ad unit id"));
}

// ---- the interstitial schedule --------------------------------------------------------------------

class ScheduleTest : public AdsTest {
 protected:
  /// Plays on, closing each interstitial as it shows, and notes when countdowns start and ads show.
  void Play(double seconds) {
    AdsTiming* timing = Find<AdsTiming>();
    // Seconds are turned into whole frames, rounded to the nearest: PlayUntil(119.9) straight
    // after Begin plays 118.88 seconds, or 7133 frames. A target already passed gives a negative
    // count and runs nothing.
    for (long i = 0; i < std::lround(seconds * 60); ++i) {
      // Both states are taken before the frame and compared after it, so a countdown or a showing
      // is noted once, in the frame where it begins, and not again while it lasts.
      const bool counting = timing->isCountdownActive;
      const int shown = net().Shown(AdFormat::Interstitial);
      Frames(1);
      const double t = (engine().time().time - start_);
      if (!counting && timing->isCountdownActive) countdowns.push_back(t);
      if (net().Shown(AdFormat::Interstitial) > shown) {
        requests.push_back(t);
        // The ad is closed in the frame it appears, so it adds no time of its own to the schedule
        // being measured. An interstitial already on screen when Play is called is not closed
        // here, because its showing was counted before.
        net().CloseShowing();
      }
    }
  }
  /// Plays on to `t` seconds after the store started.
  void PlayUntil(double t) { Play(t - (engine().time().time - start_)); }
  // Call this before PlayUntil: until start_ is set, times are counted from the engine's zero and
  // include the loading scene.
  void Begin() {
    Start();
    start_ = engine().time().time - 61.0 / 60.0;  // AdsTiming started with the store, 61 frames ago
  }
  std::vector<double> countdowns, requests;
  double start_ = 0;
};

TEST_F(ScheduleTest, IntervalsShortenFrom120To90To30WithAFiveSecondCountdown) {
  Begin();
  AdsTiming* timing = Find<AdsTiming>();
  eng::GameObject* countdownText = Object("AdTimeText");
  PlayUntil(119.9);
  EXPECT_FALSE(countdownText->ActiveSelf());
  PlayUntil(120.1);
  ASSERT_EQ(countdowns.size(), 1u);
  EXPECT_TRUE(countdownText->ActiveSelf());
  EXPECT_TRUE(Object("AdMessageText")->ActiveSelf());
  EXPECT_EQ(TextOf("AdTimeText"), "5");
  PlayUntil(122.5);
  // Two and a half seconds of the five have gone; the text shows 3 and not yet 2.
  EXPECT_EQ(TextOf("AdTimeText"), "3");
  PlayUntil(300);
  // Each round is the wait, a 5 second countdown, the ad, then 1 second of cooling. The first
  // countdown is at 120 and its ad at 125; 125 + 1 + 90 gives 216 and its ad 221; 221 + 1 + 30
  // gives 252, and 257 + 1 + 30 gives 288.
  const double expectCountdowns[] = {120, 216, 252, 288};
  const double expectRequests[] = {125, 221, 257, 293};
  ASSERT_EQ(countdowns.size(), 4u);
  ASSERT_EQ(requests.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(countdowns[i], expectCountdowns[i], 0.1) << i;
    EXPECT_NEAR(requests[i], expectRequests[i], 0.1) << i;
  }
  EXPECT_FALSE(countdownText->ActiveSelf());
  EXPECT_EQ(prefs().GetInt("count", -1), 4);
  EXPECT_EQ(timing->count, 4);
}

TEST_F(ScheduleTest, TheDocumentsWaitsPaceTheSchedule) {
  const auto doc = save_.path() / "ids.json";
  std::ofstream(doc) << R"({"Interstetialid":"i/0002","rewardid":"r/0003","InterstitialFirst":40,)"
                        R"("InterstitialSecond":20,"InterstitialLater":"soon"})";
  // Start is called directly because Begin always uses the shipped document; the start time is
  // therefore set by hand in the same way.
  Start("file://" + doc.string());
  start_ = engine().time().time - 61.0 / 60.0;
  PlayUntil(120);
  // 40 s, then 1 s cooling and 20 s, then the default 30 s for the unusable third wait.
  const double expectCountdowns[] = {40, 66, 102};
  ASSERT_EQ(countdowns.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(countdowns[i], expectCountdowns[i], 0.1) << i;
  EXPECT_TRUE(log().ContainsFragment(eng::LogLevel::Warning, "\"InterstitialLater\" is not a number"));
}

TEST_F(ScheduleTest, WaitsThatArriveDuringTheFirstIntervalMoveItByTheirChange) {
  Begin();
  PlayUntil(10);
  ads().pacing.first = 40;  // as a document read late would set it
  PlayUntil(60);
  ASSERT_EQ(countdowns.size(), 1u);
  // At 10 seconds, 110 of the 120 are left. The wait drops by 80, so 30 remain and the countdown
  // comes at 40, not at 50 as it would if the new wait began afresh.
  EXPECT_NEAR(countdowns[0], 40, 0.1);
}

TEST_F(ScheduleTest, WithoutAReadyAdTheIntervalStartsAgainAndNothingShows) {
  Start();
  // A saved count of 2 makes the next run begin with the later wait of 30 seconds, so 61 seconds
  // of play are enough to pass its end. The value is written between two starts because the second
  // one has to read it.
  prefs().SetInt("count", 2);
  Begin();  // a new run on that save
  ads().interstitialAd.reset();
  Play(61);
  EXPECT_TRUE(countdowns.empty());
  EXPECT_FALSE(Object("AdTimeText")->ActiveSelf());
  // An interval that ends without an ad is not counted, so the schedule does not move on to
  // another wait.
  EXPECT_EQ(Find<AdsTiming>()->count, 2);
  EXPECT_TRUE(log().Contains("Ad not ready or no internet."));
}

TEST_F(ScheduleTest, OpenPanelsHoldTheScheduleUntilTheLastOneClosesByAnyPath) {
  Begin();
  AdsTiming* timing = Find<AdsTiming>();
  NewUI_Manager* hud = Find<NewUI_Manager>();
  Play(10);
  const float stood = timing->adTimer;
  hud->btnOpenUpgradeMenuPanel();
  hud->btnOpenPopUp_CashBriefcaseRV_Panel();
  Play(30);
  // adTimer counts down the time left, so an equal value after 30 seconds means that the interval
  // stood still.
  EXPECT_FLOAT_EQ(timing->adTimer, stood);
  hud->btnCloseUpgradeMenuPanel();
  EXPECT_FALSE(timing->isTime) << "the briefcase offer is still open";
  Frames(2);
  EXPECT_FALSE(net().Showing()) << "the interstitial asked for waits while the briefcase offer is open";
  Play(5);
  EXPECT_FLOAT_EQ(timing->adTimer, stood);
  // The briefcase reward closes its pop-up: that ends its hold too, and the waiting interstitial
  // follows the rewarded ad.
  hud->ShowAdForCash();
  WatchToTheEnd();
  EXPECT_TRUE(timing->isTime);
  ASSERT_TRUE(net().Showing());
  EXPECT_EQ(net().Showing()->format, AdFormat::Interstitial);
  Play(1);
  // The 0.1 second tolerance is six frames, room for the few that ran between the release of the
  // hold and the start of this second.
  EXPECT_NEAR(timing->adTimer, stood - 1, 0.1) << "the interval goes on from where it stood";

  // A pickup touch opens the speed offer; the offer closed by any means releases it.
  eng::GameObject* offer = Object("PopUp_PlayerSpeedRV_Panel");
  hud->OpenOfferPanel(offer);
  hud->OpenOfferPanel(offer);  // touched again while open
  EXPECT_FALSE(timing->isTime);
  // The offer is switched off directly, past the HUD's own close method. The hold must end all the
  // same, and once is enough although the offer was opened twice.
  offer->SetActive(false);
  Frames(1);
  EXPECT_TRUE(timing->isTime);
}

TEST_F(ScheduleTest, APanelOpenedWhileCoolingKeepsHoldingAfterTheCoolingSecond) {
  Begin();
  AdsTiming* timing = Find<AdsTiming>();
  // The ad came at 125 and was closed at once, so 125.5 lies in the middle of the cooling second.
  PlayUntil(125.5);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(timing->Cooling());
  Find<NewUI_Manager>()->btnOpenDailySpinScreenPanel();
  Play(2);
  EXPECT_FALSE(timing->Cooling());
  // Cooling ended at about 126, yet the schedule must not run: the end of the cooling may not lift
  // the hold of a panel opened meanwhile.
  EXPECT_FALSE(timing->isTime);
  Find<NewUI_Manager>()->btnCloseDailySpinScreenPanel();
  EXPECT_TRUE(timing->isTime);
}

TEST_F(ScheduleTest, NoFullScreenAdStartsWhileAWindowOrNoticeIsOpenAndTheOneAskedForWaitsForItsClose) {
  Begin();
  NewUI_Manager* hud = Find<NewUI_Manager>();
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* closeButton;
  } cases[] = {
      {"settings", [&] { Tap("SettingsButton"); }, "CloseSettings"},
      {"stores menu", [&] { Tap("StoreButton"); }, "CloseStores"},
      {"no-ads notice", [&] { hud->OpenNoAdsNotice(); }, "NoAdsOk"},
      {"watch-ads notice", [&] { hud->OpenWatchAdsNotice(); }, "WatchAdsClose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // Closing the spin panel is what asks for an interstitial. The case's window is still open
    // underneath, so the request has to wait and be kept until that window closes.
    hud->btnOpenDailySpinScreenPanel();
    hud->btnCloseDailySpinScreenPanel();
    Frames(2);
    EXPECT_FALSE(net().Showing());
    Tap(c.closeButton);
    Frames(1);
    ASSERT_TRUE(net().Showing()) << "shown once nothing is open";
    EXPECT_EQ(net().Showing()->format, AdFormat::Interstitial);
    net().CloseShowing();
    Frames(40);  // the next interstitial loads
  }

  // The schedule's countdown does not start under an open window either.
  PlayUntil(110);
  Tap("SettingsButton");
  // Left alone, the countdown would have begun at 120. The settings window spans that moment, so
  // none may have been noted by 140, and one must have come by 151 once the window is closed.
  PlayUntil(140);
  EXPECT_TRUE(countdowns.empty());
  Tap("CloseSettings");
  PlayUntil(151);
  EXPECT_EQ(countdowns.size(), 1u);

  // Store 2's hiring window.
  engine().LoadScene("Store_2");
  Frames(40);
  Object("HelperDesk")->SetActive(true);  // it waits for the cafe's first machines
  Frames(1);
  auto* desk = Find<game::HelperBuy_UpgradePoint>();
  ASSERT_NE(desk, nullptr);
  // The HUD of the first store went with its scene, so the one in Store 2 is fetched before use.
  hud = Find<NewUI_Manager>();
  desk->OpenWindow();
  hud->btnOpenDailySpinScreenPanel();
  hud->btnCloseDailySpinScreenPanel();
  Frames(2);
  EXPECT_FALSE(net().Showing());
  desk->CloseWindow();
  Frames(1);
  EXPECT_TRUE(net().Showing());
}

TEST_F(ScheduleTest, ClosingAMainPanelShowsAReadyInterstitialAndAPopUpDoesNot) {
  Begin();
  NewUI_Manager* hud = Find<NewUI_Manager>();
  hud->btnOpenPopUp_PlayerSpeedRV_Panel();
  hud->btnClosePopUp_PlayerSpeedRV_Panel();
  Frames(2);
  EXPECT_FALSE(net().Showing());
  hud->btnOpenDailySpinScreenPanel();
  hud->btnCloseDailySpinScreenPanel();
  Frames(2);
  ASSERT_TRUE(net().Showing());
  EXPECT_EQ(net().Showing()->format, AdFormat::Interstitial);
  // The count picks the next wait, so an ad shown for a closed panel must leave it alone or the
  // first interval would be cut short.
  EXPECT_EQ(Find<AdsTiming>()->count, 0) << "not a scheduled showing";
}

TEST_F(ScheduleTest, TouchingTheBriefcaseOpensItsOfferWhichHoldsUntilItsRewardClosesIt) {
  Begin();
  eng::GameObject* bag = Object("CashBrief");
  ASSERT_NE(bag, nullptr);
  bag->SetActive(true);
  auto* player = Find<game::PlayerControllerBase>();
  ASSERT_NE(player, nullptr);
  player->transform().SetPosition(bag->transform().Position() + glm::vec3(0, -0.5f, 0));
  // The player is set down at the briefcase and then moved a hair, so that the offer opens by way
  // of the touch and not through a call to the HUD.
  player->controller->Move({0, -0.01f, 0});
  Frames(5);
  AdsTiming* timing = Find<AdsTiming>();
  EXPECT_TRUE(log().Contains("Bag"));
  EXPECT_TRUE(Object("PopUp_CashBriefcaseRV_Panel")->ActiveSelf());
  // Five frames were run at the briefcase and still one hold is counted. One close could not
  // release the schedule if each frame of contact added another.
  EXPECT_EQ(timing->Holds(), 1);
  EXPECT_FALSE(timing->isTime);
  const int before = Money();
  Find<NewUI_Manager>()->ShowAdForCash();
  WatchToTheEnd();
  EXPECT_EQ(Money(), before + 200);
  EXPECT_FALSE(bag->ActiveSelf());
  EXPECT_TRUE(timing->isTime) << "the reward closed the offer and with it its hold";
}

TEST_F(AdsTest, TheSettingsAndReloadButtonsAskTheOlderAdComponentFirst) {
  Start();
  auto* ui = Find<game::CanvasUiManager>();
  ui->GetRewardCash();
  EXPECT_TRUE(log().Contains("RewardAds"));
  ui->OpenSettingsWindow();
  EXPECT_TRUE(Object("settingsPanel")->ActiveSelf());
  EXPECT_FALSE(net().Showing()) << "the older component never holds an interstitial";
}

// ---- pause, feature buttons ------------------------------------------------------------------------

TEST_F(AdsTest, PauseKeepsIsPausedAndTheTimeScaleInStepAndNeverOutlivesTheScene) {
  Start();
  NewUI_Manager* hud = Find<NewUI_Manager>();
  Tap("PauseButton");
  EXPECT_EQ(engine().time().timeScale, 0);
  EXPECT_TRUE(Object("PausedPanel")->ActiveInHierarchy()) << "the pause shows";
  Tap("ResumeButton");
  EXPECT_EQ(engine().time().timeScale, 1);
  EXPECT_FALSE(Object("PausedPanel")->ActiveInHierarchy());
  hud->GamePause();
  EXPECT_TRUE(hud->isPaused);
  EXPECT_EQ(engine().time().timeScale, 0);
  EXPECT_TRUE(Object("PausedPanel")->ActiveInHierarchy());
  // TogglePause returns the new state, true for paused. GamePause and the toggle must share that
  // state; otherwise this call would pause a second time and leave the time scale at 0.
  EXPECT_FALSE(hud->TogglePause()) << "a toggle after a pause resumes";
  EXPECT_EQ(engine().time().timeScale, 1);
  EXPECT_TRUE(hud->TogglePause());
  EXPECT_EQ(engine().time().timeScale, 0);
  hud->GameResume();
  EXPECT_FALSE(hud->isPaused);
  EXPECT_EQ(engine().time().timeScale, 1);
  hud->GamePause();
  // The scene is changed while paused on purpose: a time scale of 0 belongs to the engine and
  // would otherwise carry over and freeze the new store.
  engine().LoadScene("Store_3");
  Frames(3);
  EXPECT_EQ(engine().time().timeScale, 1) << "a store starts running";
  EXPECT_FALSE(Find<NewUI_Manager>()->isPaused);
  EXPECT_FALSE(Object("PausedPanel")->ActiveInHierarchy());
}

TEST_F(AdsTest, FeatureButtonsShowAfter20And120SecondsThenAtOnceAtTheNextStart) {
  Start();  // one second of the store so far
  eng::GameObject* upgrade = Object("OpenUpgradesButton");
  eng::GameObject* spin = Object("OpenSpinButton");
  EXPECT_FALSE(upgrade->ActiveSelf());
  // The mark is already saved within the first second, before either button is due, and the next
  // start of a store goes by it.
  EXPECT_EQ(prefs().GetInt("Open_new_Fea", 0), 1);
  // With the 61 frames from Start the store is now at 19.92 seconds; the next step takes it to
  // 20.12. The later pair stops at 119.92 and 120.12 in the same way, so each limit is checked
  // closely from both sides.
  Simulate(18.9);
  EXPECT_FALSE(upgrade->ActiveSelf());
  Simulate(0.2);
  EXPECT_TRUE(upgrade->ActiveSelf());
  EXPECT_FALSE(spin->ActiveSelf());
  Simulate(99.8);
  EXPECT_FALSE(spin->ActiveSelf());
  Simulate(0.2);
  EXPECT_TRUE(spin->ActiveSelf());
  engine().LoadScene("Game");
  Frames(2);
  // The buttons are looked up again because the load replaced them; the two pointers above belong
  // to the old scene.
  EXPECT_TRUE(Object("OpenUpgradesButton")->ActiveSelf());
  EXPECT_TRUE(Object("OpenSpinButton")->ActiveSelf());
}

}  // namespace
