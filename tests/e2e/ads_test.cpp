// The ad service played through the driver: the app-open ad once the document arrives, the
// interstitial schedule with its countdown and its hold while a panel is open, the rewards paid
// once and only when earned, no ads without a document or a network, and the document served over
// HTTP by a server on the loopback.
#include <filesystem>
#include <fstream>
#include <string>

#include "shop.h"
#include "loopback_server.h"

namespace e2e {
namespace {

using nlohmann::json;

bool Has(const json& list, const std::string& name) {
  for (const auto& e : list)
    if (e == name) return true;
  return false;
}

class Game : public Shop {
 public:
  explicit Game(std::vector<std::string> flags = {}, const std::string& save = "") : Shop(save, std::move(flags)) {}
  json Ads() { return State()["ads"]; }
  json Call(const std::string& op) { return Shop::Call("NewUI_Manager", op); }
  json AdsCmd(json fields) {
    fields["cmd"] = "ads";
    return Send(fields);
  }
  /// Through the loading screen into store 1, the app-open ad closed.
  void IntoStore() {
    Step(9.1);
    if (!Ads()["showing"].is_null()) AdsCmd({{"action", "close"}});
    Step(0.5);
  }
};

TEST(AdsE2E, TheAppOpenAdShowsOnceTheDocumentArrivesAndOnlyOnce) {
  Game game;
  EXPECT_TRUE(game.Ads()["showing"].is_null());
  game.Step(1);
  json ads = game.Ads();
  EXPECT_EQ(ads["document"], "loaded");
  ASSERT_FALSE(ads["showing"].is_null());
  EXPECT_EQ(ads["showing"]["format"], "appOpen");
  EXPECT_EQ(ads["showing"]["unit"], "test-appopen/0005");
  EXPECT_EQ(ads["banner"], "test-banner/0001");
  EXPECT_TRUE(ads["loaded"]["rewarded"]);
  EXPECT_TRUE(ads["loaded"]["interstitial"]);
  game.Step(20);  // it covers the screen until closed
  EXPECT_EQ(game.Ads()["showing"]["format"], "appOpen");
  EXPECT_TRUE(game.AdsCmd({{"action", "close"}})["ok"]);
  game.Send({{"cmd", "load"}, {"scene", "Store_2"}});
  game.Step(10);
  ads = game.Ads();
  EXPECT_TRUE(ads["showing"].is_null());
  EXPECT_EQ(ads["shown"]["appOpen"], 1);
}

TEST(AdsE2E, TheScheduleCountsDownVisiblyOnItsTimesAndHoldsWhileAPanelIsOpen) {
  Game game;
  game.IntoStore();  // the store has run for about 0.5 s
  game.Step(119.3);
  json s = game.Ads()["schedule"];
  EXPECT_FALSE(s["countdownVisible"]);
  EXPECT_NEAR(s["adTimer"].get<double>(), 0.2, 0.1);
  game.Step(0.4);
  s = game.Ads()["schedule"];
  ASSERT_TRUE(s["countdownVisible"]) << s;
  EXPECT_EQ(s["countdownText"], "5");
  game.Step(2);
  EXPECT_EQ(game.Ads()["schedule"]["countdownText"], "3");

  // A panel opened during the countdown freezes it, texts still shown.
  game.Call("btnOpenPopUp_CashBriefcaseRV_Panel");
  json state = game.State();
  EXPECT_TRUE(Has(state["panels"], "PopUp_CashBriefcaseRV_Panel")) << state["panels"];
  EXPECT_FALSE(state["ads"]["schedule"]["isTime"]);
  const double frozen = state["ads"]["schedule"]["countdownTimer"].get<double>();
  game.Step(30);
  s = game.Ads()["schedule"];
  EXPECT_DOUBLE_EQ(s["countdownTimer"].get<double>(), frozen);
  EXPECT_TRUE(s["countdownVisible"]);
  EXPECT_EQ(game.Ads()["shown"]["interstitial"], 0);
  game.Call("btnClosePopUp_CashBriefcaseRV_Panel");
  EXPECT_TRUE(game.State()["panels"].empty());
  game.Step(3.1);
  json ads = game.Ads();
  EXPECT_EQ(ads["shown"]["interstitial"], 1);
  EXPECT_EQ(ads["showing"]["format"], "interstitial");
  EXPECT_FALSE(ads["schedule"]["countdownVisible"]);
  EXPECT_EQ(ads["schedule"]["count"], 1);
  game.AdsCmd({{"action", "close"}});
  // 1 s of cooling, then 90 s to the next countdown.
  game.Step(90.5);
  EXPECT_FALSE(game.Ads()["schedule"]["countdownVisible"]);
  game.Step(0.7);
  EXPECT_TRUE(game.Ads()["schedule"]["countdownVisible"]);
  EXPECT_EQ(game.Send({{"cmd", "prefs"}})["prefs"]["count"]["value"], 1);
}

TEST(AdsE2E, EachRewardPaysOnceWhenEarnedAndNeverOtherwise) {
  Game game;
  game.IntoStore();
  auto money = [&] { return game.State()["money"].get<int>(); };
  int expected = money();
  struct Case {
    const char* name;
    const char* delivery;
    const char* how;  ///< "finish": watched to the end; "close": closed after 2 s
    int pays;
  } cases[] = {{"earned", "normal", "finish", 100},
               {"reported after the close", "late", "finish", 100},
               {"reported twice", "twice", "finish", 100},
               {"closed early", "normal", "close", 0}};
  for (const Case& c : cases) {
    game.AdsCmd({{"reward", c.delivery}});
    game.Call("OpenWatchAdsNotice");
    ASSERT_TRUE(game.Tap("WatchAdsWatchAd")["ok"]) << c.name;
    json ads = game.Ads();
    ASSERT_EQ(ads["showing"]["format"], "rewarded") << c.name;
    EXPECT_EQ(ads["rewardno"], 15) << c.name;
    game.Step(2);
    game.AdsCmd({{"action", c.how}});
    game.Step(2);
    expected += c.pays;
    EXPECT_EQ(money(), expected) << c.name;
    EXPECT_TRUE(game.Ads()["loaded"]["rewarded"]) << c.name << ": reloaded";
  }

  // The briefcase offer pays 200 and closes itself.
  game.AdsCmd({{"reward", "twice"}});
  game.Call("btnOpenPopUp_CashBriefcaseRV_Panel");
  ASSERT_TRUE(game.Tap("BriefcaseWatchAd")["ok"]);
  EXPECT_EQ(game.Ads()["rewardno"], 3);
  game.AdsCmd({{"action", "finish"}});
  game.Step(2);
  expected += 200;
  EXPECT_EQ(money(), expected);
  EXPECT_TRUE(game.State()["panels"].empty());

  // A failed load: no ad, the notice, nothing paid.
  game.AdsCmd({{"format", "rewarded"}, {"fill", 0}});
  game.Call("OpenWatchAdsNotice");
  game.Tap("WatchAdsWatchAd");
  game.AdsCmd({{"action", "close"}});  // closed early; its reload finds no fill
  game.Step(2);
  EXPECT_FALSE(game.Ads()["loaded"]["rewarded"]);
  game.Call("btnOpenPopUp_CashBriefcaseRV_Panel");
  game.Tap("BriefcaseWatchAd");
  json state = game.State();
  EXPECT_TRUE(Has(state["panels"], "NoAdsPanel")) << state["panels"];
  EXPECT_TRUE(state["ads"]["showing"].is_null());
  EXPECT_EQ(state["money"], expected);
}

/// No ad in the run: every watch-ad button opens the notice instead.
void ExpectNoAds(Game& game) {
  game.Step(12);
  json ads = game.Ads();
  EXPECT_TRUE(ads["showing"].is_null());
  EXPECT_TRUE(ads["banner"].is_null());
  for (const char* format : {"banner", "interstitial", "appOpen", "rewarded"}) EXPECT_FALSE(ads["loaded"][format]) << format;
  game.Call("btnOpenPopUp_CashBriefcaseRV_Panel");
  ASSERT_TRUE(game.Tap("BriefcaseWatchAd")["ok"]);
  EXPECT_TRUE(Has(game.State()["panels"], "NoAdsPanel"));
  ASSERT_TRUE(game.Tap("NoAdsOk")["ok"]);
  game.Call("btnClosePopUp_CashBriefcaseRV_Panel");
  game.Call("OpenWatchAdsNotice");
  ASSERT_TRUE(game.Tap("WatchAdsWatchAd")["ok"]);
  json state = game.State();
  EXPECT_TRUE(Has(state["panels"], "NoAdsPanel")) << state["panels"];
  EXPECT_FALSE(Has(state["panels"], "WatchAdsPanel"));
  EXPECT_EQ(state["money"], 100);
  // And the schedule finds nothing to show.
  game.Step(125);
  EXPECT_EQ(game.Ads()["shown"]["interstitial"], 0);
  EXPECT_FALSE(game.Ads()["schedule"]["countdownVisible"]);
}

TEST(AdsE2E, WithoutTheDocumentNoAdShows) {
  Game game({"--ads-url", "file:///nonexistent/ad_ids.json"});
  game.Step(0.5);
  EXPECT_EQ(game.Ads()["document"].get<std::string>().rfind("failed: ", 0), 0u);
  ExpectNoAds(game);
  json log = game.Send({{"cmd", "log"}});
  bool said = false;
  for (const auto& line : log["lines"]) said |= line["text"].get<std::string>().find("no ads in this run") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(AdsE2E, WithTheNetworkFailingNoAdShows) {
  Game game;
  game.AdsCmd({{"format", "all"}, {"error", "Network error."}});
  ExpectNoAds(game);
}

TEST(AdsE2E, TheDocumentServedOverHttpOnTheLoopbackWorksTheSame) {
  const std::string doc =
      R"({"Bannerid":"web-banner/1","Interstetialid":"web-inter/2","rewardid":"web-reward/3","Native":"n","Adcount":1,"no":1,"AppOpenid":"web-open/4"})";
  testing_net::LoopbackServer server({{"/ads/ad_ids.json", testing_net::OkAnswer(doc)},
                                      {"/elsewhere.json", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}});
  // The address comes from the settings file beside the save.
  const std::string save = FreshDir();
  std::filesystem::create_directories(save);
  std::ofstream(save + "/settings.txt") << "# shop settings\nads-url = " << server.Url("/ads/ad_ids.json") << "\n";
  {
    Game game({}, save);
    game.Step(1);
    json ads = game.Ads();
    EXPECT_EQ(ads["url"], server.Url("/ads/ad_ids.json"));
    EXPECT_EQ(ads["document"], "loaded");
    EXPECT_EQ(ads["showing"]["unit"], "web-open/4");
    EXPECT_EQ(ads["banner"], "web-banner/1");
    EXPECT_TRUE(ads["loaded"]["rewarded"]);
  }
  // The flag wins over the settings file.
  {
    Game game({"--ads-url", server.Url("/elsewhere.json")}, save);
    game.Step(1);
    EXPECT_EQ(game.Ads()["url"], server.Url("/elsewhere.json"));
  }
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace e2e
