// The money ledger, saved keys, store selection and loading, as a player meets them.
#include <engine/audio.h>

#include <climits>

#include "ads/boosts/UISpeed.h"
#include "core/AudioManager.h"
#include "core/GameManager.h"
#include "core/ScreenAdapters.h"
#include "core/StoreMenus.h"
#include "game_test_context.h"

namespace testing_game {
namespace {

using game::GameManager;

// The loading bar fills over nine seconds, so 4.5 s reads 50%. The steps add up to 8.95 s and then
// 9.10 s, which puts one check just before the scene change and one just after it.
TEST_F(GameTest, FirstRunLoadsTheGrocerAfterNineSecondsWithOneHundredCoins) {
  Launch();
  EXPECT_EQ(engine().ActiveSceneName(), "Loading");
  Simulate(4.5);
  EXPECT_EQ(TextOf("Progress_text"), "50%");
  Simulate(4.45);  // 8.95 s: the bar never finishes early
  EXPECT_EQ(engine().ActiveSceneName(), "Loading");
  Simulate(0.15);
  ASSERT_EQ(engine().ActiveSceneName(), "Game");
  Frames(1);
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 100);
  EXPECT_EQ(TextOf("MoneyLabel"), "$100");
  EXPECT_FALSE(prefs().HasKey("MoneyAmount")) << "the balance is first written at its first change";
}

// M adds 500 (100 to 600) and saves, P clears the saved keys, and R reloads the scene. The order
// matters: without the wipe in between, the reload would read back the saved 600 instead of
// starting again at 100.
TEST_F(GameTest, DevelopmentKeysAddMoneyWipeSavesAndReload) {
  LaunchIntoStore();
  PressKey('M');
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 600);
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), 600);
  EXPECT_EQ(TextOf("MoneyLabel"), "$600");

  PressKey('P');
  EXPECT_FALSE(prefs().HasKey("MoneyAmount"));
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 600) << "the wipe leaves the balance in memory";

  PressKey('R');
  Frames(2);
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 100) << "after a wipe and reload the balance starts again";
}

// The ledger does not stop at zero: 100 - 102 gives -2, and the label puts the sign after the
// dollar mark.
TEST_F(GameTest, ANegativeBalanceIsShownAndSavedAsIs) {
  LaunchIntoStore();
  Find<GameManager>()->LessMoneyinBulk(102);
  EXPECT_EQ(TextOf("MoneyLabel"), "$-2");
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), -2);
}

TEST_F(GameTest, TheBalanceHoldsAtTheIntLimitsWithAWarningInsteadOfWrapping) {
  LaunchIntoStore();
  auto* ledger = Find<GameManager>();
  eng::LogCapture log;
  // Top end: from 100, a change that would pass 2147483647 stops there, for each way money comes in.
  ledger->AddMoney(INT_MAX);
  // The sum 100 + 2147483647 does not fit an int, so the ledger must notice the overflow before it
  // stores the result. The same limit then has to hold for the M key's 500.
  EXPECT_EQ(ledger->collectedMoney, 2147483647);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "held at 2147483647"));
  PressKey('M');
  EXPECT_EQ(ledger->collectedMoney, 2147483647);
  ledger->LessMoneyinBulk(INT_MIN);
  EXPECT_EQ(ledger->collectedMoney, 2147483647);
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), 2147483647);
  EXPECT_EQ(TextOf("MoneyLabel"), "$2147483647");
  // Inside the range nothing is held: exact arithmetic up to the limit itself.
  ledger->LessMoneyinBulk(INT_MAX);
  EXPECT_EQ(ledger->collectedMoney, 0);
  // Bottom end.
  ledger->LessMoneyinBulk(INT_MAX);
  // The first full charge brought the balance exactly to 0. The second ends at -2147483647, one
  // above INT_MIN, which leaves room for exactly one more coin.
  EXPECT_EQ(ledger->collectedMoney, -2147483647);
  // The capture already holds a warning from the top end. Emptying it makes the next check see
  // what LessMoney writes and nothing older.
  log.TakeLines();
  ledger->LessMoney();
  // LessMoney takes more than one coin. A charge of exactly 1 would reach INT_MIN without being
  // held, and the warning checked next would be absent.
  EXPECT_EQ(ledger->collectedMoney, INT_MIN);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "held at -2147483648"));
  ledger->AddMoney(INT_MIN);
  EXPECT_EQ(ledger->collectedMoney, INT_MIN);
  EXPECT_EQ(prefs().GetInt("MoneyAmount", 0), INT_MIN);
  // A charge below zero is refused, not paid out: taking away the lowest int once added 2^31.
  log.TakeLines();
  ledger->LessMoneyinBulk(INT_MIN);
  EXPECT_EQ(ledger->collectedMoney, INT_MIN);
  EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "a charge of -2147483648 is below zero; ignored"));
}

// 100 + 2900 is exactly the cafe's price of 3000, so the purchase leaves 0. The 35 coins earned
// there must then show in the grocer, which proves that the balance travels with the save and not
// with the scene.
TEST_F(GameTest, TheBalanceIsOneWalletAcrossStores) {
  LaunchIntoStore();
  Find<GameManager>()->AddMoney(2900);
  Tap("StoreButton");
  Tap("Cafe_Store");
  Frames(2);
  ASSERT_EQ(engine().ActiveSceneName(), "Store_2");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 0);
  Find<GameManager>()->AddMoney(35);
  Tap("StoreButton");
  Tap("Grocer_Store");
  Frames(2);
  ASSERT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(TextOf("MoneyLabel"), "$35");
}

// The balance stands first at 2999, one coin short, and then at exactly 3000, so the comparison
// with the price must include equality.
TEST_F(GameTest, StoreTwoButtonOpensAtItsPriceAndStaysBought) {
  LaunchIntoStore();
  auto* ledger = Find<GameManager>();
  ledger->AddMoney(2899);  // 2999
  Tap("StoreButton");
  auto* button = Object("Cafe_Store")->GetComponent<eng::Button>();
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(TextOf("CafePrice"), "$3000 to open");
  ledger->AddMoney(1);
  // The button takes up the new balance while a frame runs, not inside AddMoney, so a frame must
  // pass before it is read.
  Frames(1);
  EXPECT_TRUE(button->interactable);
  Tap("Cafe_Store");
  Frames(2);
  ASSERT_EQ(engine().ActiveSceneName(), "Store_2");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 0);
  EXPECT_EQ(prefs().GetInt("HasVisitedStore_2", 0), 1);
  // Entering a store writes two keys: the visited mark, which makes later entries free, and the
  // scene name, from which the next run resumes.
  EXPECT_EQ(prefs().GetString("LastScene", ""), "Store_2");

  // Back in store 1 and in again: the bought store charges nothing and shows its mark.
  Tap("StoreButton");
  Tap("Grocer_Store");
  Frames(2);
  Tap("StoreButton");
  EXPECT_TRUE(Object("Cafe_Store")->GetComponent<eng::Button>()->interactable);
  EXPECT_TRUE(Object("btnSelect")->ActiveInHierarchy() ||
              engine().Find("btnSelect") != nullptr);
  EXPECT_EQ(TextOf("CafePrice"), "bought, enter for free") << "no price beside OPEN";
  EXPECT_EQ(TextOf("PizzeriaPrice"), "$2000 to open");
  Tap("Cafe_Store");
  Frames(2);
  EXPECT_EQ(engine().ActiveSceneName(), "Store_2");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 0);
}

// The store's GameScene is called directly, past the disabled button, so the price check inside it
// has to refuse by itself. A refusal must leave no trace: no charge, no visited mark and no
// LastScene, or the next run would open a store that was not paid for.
TEST_F(GameTest, ALockedStoreWithoutTheMoneyIsNotEnteredForFree) {
  LaunchIntoStore();
  eng::LogCapture log;
  Find<game::Pizza_Store3>()->GameScene();  // reached with 100 coins, e.g. by a stale button
  Frames(2);
  EXPECT_TRUE(log.Contains("No Money Available"));
  EXPECT_EQ(engine().ActiveSceneName(), "Game");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 100);
  EXPECT_EQ(prefs().GetInt("HasVisitedStore_3", 0), 0);
  EXPECT_FALSE(prefs().HasKey("LastScene"));
}

// 100 + 2400 makes 2500, and the price of 2000 leaves 500. Unlike the cafe case the balance does
// not end at zero, so a purchase that simply emptied the wallet would fail here.
TEST_F(GameTest, BuyingStoreThreeWithTwentyFiveHundredLeavesFiveHundredAndResumesThere) {
  LaunchIntoStore();
  Find<GameManager>()->AddMoney(2400);
  Tap("StoreButton");
  Tap("Pizza_Store");
  Frames(2);
  ASSERT_EQ(engine().ActiveSceneName(), "Store_3");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 500);
  EXPECT_EQ(prefs().GetInt("HasVisitedStore_3", 0), 1);

  Launch();  // a new run with the same save
  // 9.2 s is just past the nine-second loading screen, after which the saved scene is opened.
  Simulate(9.2);
  EXPECT_EQ(engine().ActiveSceneName(), "Store_3");
  EXPECT_EQ(Find<GameManager>()->collectedMoney, 500);
}

TEST_F(GameTest, ASavedSceneNameThatIsNoStoreFallsBackToTheGrocer) {
  // "Loading" is a real scene but no store. Accepting it would send the player from the loading
  // screen back to the loading screen, so it is not enough that a scene of that name exists.
  for (const char* bad : {"Nowhere", "Loading", "../etc/passwd", ""}) {
    // The first launch gives access to the saves so that the bad name can be stored. The second is
    // the run under test, which meets the name at its start.
    Launch();
    prefs().SetString("LastScene", bad);
    prefs().Save();
    Launch();
    eng::LogCapture log;
    Simulate(9.2);
    EXPECT_EQ(engine().ActiveSceneName(), "Game") << bad;
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, "names no store scene")) << bad;
  }
}

TEST_F(GameTest, PickupOffersShowForTenSecondsEveryCycle) {
  LaunchIntoStore();
  auto* brief = Object("CashBrief");
  auto* shoes = Object("RVPlayerSpeed");
  // (seconds since the store started, briefcase shown, shoes shown)
  struct Row { double at; bool brief; bool shoes; };
  // Each edge is probed 0.1 s before or after it: shown at 60 s, hidden at 70 s, shown again at
  // 130 s and hidden at 140 s. The cycle therefore lasts 70 s, 60 hidden and 10 shown.
  const Row rows[] = {{59.9, false, false}, {60.1, true, true}, {69.9, true, true},
                      {70.1, false, false}, {130.1, true, true}, {140.1, false, false}};
  double now = 0;
  for (const Row& row : rows) {
    // Rows hold absolute times while Simulate takes a duration, so each step runs just the
    // difference, for example 60.1 - 59.9 = 0.2 s.
    Simulate(row.at - now);
    now = row.at;
    EXPECT_EQ(brief->ActiveSelf(), row.brief) << "at " << row.at;
    EXPECT_EQ(shoes->ActiveSelf(), row.shoes) << "at " << row.at;
  }
}

TEST_F(GameTest, ShoesWaitOutARunningSpeedBoost) {
  LaunchIntoStore();
  // A boost is running when the next shoes cycle starts (at 70 s).
  auto* boost = engine().FindObjectOfType<game::UISpeed>();  // the store's own, on its boost strip
  ASSERT_NE(boost, nullptr);
  // The boost is on from 69 s to 71 s, which covers the moment at 70 s when the cycle starts.
  // Switching it off at 71 s shows that the state at the start decides the longer wait, not the
  // state later on.
  Simulate(69.0);
  boost->isSpeed = true;
  Simulate(2.0);
  boost->isSpeed = false;
  auto* shoes = Object("RVPlayerSpeed");
  // The cycle began at 70 s, so the shoes are due at 70 + 160 = 230 s. With 71 s already run, this
  // stops at 229.8 s, and the next 0.4 s leads to 230.2 s. An ordinary cycle would have shown them
  // at 130 s.
  Simulate(70 + 160 - 71 - 0.2);
  EXPECT_FALSE(shoes->ActiveSelf());
  Simulate(0.4);
  EXPECT_TRUE(shoes->ActiveSelf()) << "shows 160 s into its cycle";
}

// The first touch removes the hint and stores the DragWindow key. The second launch keeps the
// saves, so that key alone must keep the hint away.
TEST_F(GameTest, TheDragHintGoesAtTheFirstTouchOfTheFirstRunOnly) {
  LaunchIntoStore();
  ASSERT_NE(engine().Find("dragToMoveWindow"), nullptr);
  engine().input().PointerDown({270, 300});
  Frames(2);
  EXPECT_EQ(Object("dragToMoveWindow"), nullptr);
  EXPECT_TRUE(prefs().HasKey("DragWindow"));
  engine().input().PointerUp({270, 300});
  Frames(1);

  Launch();
  Simulate(9.2);
  EXPECT_EQ(Object("dragToMoveWindow"), nullptr) << "never shows again once dismissed";
}

TEST_F(GameTest, SoundSwitchesAreSavedAndRestored) {
  LaunchIntoStore();
  auto* audio = game::AudioManager::Instance.get();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(engine().FindObjectsOfType<game::AudioManager>().size(), 1u) << "a second manager removes itself";
  Tap("SettingsButton");
  Tap("SoundButton");
  EXPECT_FALSE(audio->soundToggle);
  // The mere presence of the key means that sound is off. Switching the sound on again deletes the
  // key, as the end of this test checks, so a save without it starts with sound.
  EXPECT_TRUE(prefs().HasKey("Sound"));
  EXPECT_TRUE(audio->soundAudioSource->mute);
  EXPECT_FALSE(audio->musicAudioSource->mute) << "music is a switch of its own";
  EXPECT_EQ(Object("SoundButton")->GetComponent<eng::Image>()->sprite, "sound_off");
  // The till is looked up at each call because it belongs to the store scene, and the second
  // launch builds a new one. With no till the answer is false, so a missing till fails the checks
  // too.
  auto tillMuted = [&] {
    auto* till = Find<game::EffectSource>();
    return till && till->gameObject().GetComponent<eng::AudioSource>()->mute;
  };
  EXPECT_TRUE(tillMuted()) << "the desk's till follows the sound switch";

  Launch();
  Simulate(9.2);
  // The manager is fetched again because the pointer taken before Launch belongs to the previous
  // run.
  audio = game::AudioManager::Instance.get();
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->soundToggle) << "a new run starts muted";
  EXPECT_TRUE(tillMuted()) << "a store's own effect sources start muted too";
  Tap("SettingsButton");
  EXPECT_EQ(Object("SoundButton")->GetComponent<eng::Image>()->sprite, "sound_off");
  Tap("SoundButton");
  EXPECT_FALSE(prefs().HasKey("Sound"));
}

TEST_F(GameTest, AStoreSceneOwnSoundManagerPlaysNoMusicBesideTheSurvivingOne) {
  // Every store scene holds a manager of its own for the case it is started directly; behind the
  // loading scene each one is a duplicate and must not start its music, not even for a frame.
  auto musicPlays = [&] {
    std::vector<eng::SilentAudio::Played> out;
    for (const auto& p : static_cast<eng::SilentAudio&>(engine().audio()).History())
      if (p.clip == "Music") out.push_back(p);
    return out;
  };
  LaunchIntoStore();
  engine().LoadScene("Store_2");
  Frames(3);
  EXPECT_EQ(musicPlays().size(), 1u) << "the loading scene's manager only";

  // The toggle stores the Music key before the next launch. The new run then still makes one play
  // entry, but a muted one: the music starts silently instead of not starting.
  game::AudioManager::Instance->MusicToggle();
  Frames(1);
  ASSERT_TRUE(prefs().HasKey("Music"));
  LaunchIntoStore();
  engine().LoadScene("Store_3");
  Frames(3);
  const auto plays = musicPlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].muted) << "music switched off starts muted";
}

TEST_F(GameTest, PlayCutsTheLastEffectAndAnUnknownNamePlaysNothing) {
  LaunchIntoStore();
  auto* audio = game::AudioManager::Instance.get();
  auto& silent = static_cast<eng::SilentAudio&>(engine().audio());
  // The store's music is already in the history, so it is cleared to make the two effects entries
  // 0 and 1.
  silent.ClearHistory();
  audio->Play("FoodCollect");
  audio->Play("MoneyCollect");
  ASSERT_EQ(silent.History().size(), 2u);
  EXPECT_EQ(silent.History()[1].clip, "MoneyCollect");
  EXPECT_EQ(silent.History()[0].source, silent.History()[1].source) << "one source: the second cuts the first";
  audio->Play("NoSuchSound");
  EXPECT_EQ(audio->soundAudioSource->clip, "");
  EXPECT_EQ(silent.History().size(), 2u);
}

// Time is stopped and the screen's safe area is changed while the store is open. Entering the
// grocer again must then both fit the panel to the new area and set the time scale back to 1, or
// the store would open frozen.
TEST_F(GameTest, SafeAreaFitsThePanelAndUndoesAPause) {
  LaunchIntoStore();
  engine().time().timeScale = 0;
  engine().screen().safeArea = {0, 60, 540, 840};  // a notch at the top, a bar at the bottom
  Find<GameManager>()->AddMoney(0);
  Tap("StoreButton");  // any HUD still works while paused
  Find<game::Grocer_Store1>()->GameScene();
  Frames(2);
  auto* safe = Find<game::SafeArea>();
  ASSERT_NE(safe, nullptr);
  auto* rect = safe->gameObject().GetComponent<eng::RectTransform>();
  // The area starts 60 units up and is 840 high, so on a screen 960 high its top is at 900. The
  // anchors are fractions of the screen: 60/960 = 0.0625 and 900/960 = 0.9375.
  EXPECT_FLOAT_EQ(rect->anchorMin.y, 60.0f / 960.0f);
  EXPECT_FLOAT_EQ(rect->anchorMax.y, 900.0f / 960.0f);
  EXPECT_FLOAT_EQ(rect->anchorMax.x, 1.0f);
  EXPECT_EQ(engine().time().timeScale, 1.0f);
}

}  // namespace
}  // namespace testing_game

namespace testing_game {
namespace {

// Runs without the game fixture because it looks at how the runtime itself is created. Both runs
// are headless with no save folder, so the prefs must be the in-memory kind in each, while the log
// capture exists in the driver run alone.
TEST(GameRuntimeSetup, OnlyADriverRunCapturesTheLogAndHeadlessWithoutASaveDirStaysInMemory) {
  for (bool driver : {false, true}) {
    SCOPED_TRACE(driver ? "driver" : "plain headless");
    app::Options options;
    options.headless = true;
    options.driver = driver;
    std::string error;
    auto runtime = app::GameRuntime::Create(options, &error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_EQ(runtime->log() != nullptr, driver) << "a capture nobody reads grows with every line";
    EXPECT_NE(dynamic_cast<eng::MemoryPrefs*>(&runtime->engine().prefs()), nullptr);
    if (driver) {
      eng::Log::Info("seen by the driver");
      EXPECT_TRUE(runtime->log()->Contains("seen by the driver"));
    }
  }
}

}  // namespace
}  // namespace testing_game
