// Hired helpers and their hiring desk on a small floor built in code.
#include <engine/effects.h>

#include "production_world.h"
#include "staff/Helper.h"

namespace staff_test {

using namespace game;
using production_test::World;

/// A walkable floor, a trash bin, and helper templates built in code as the store scene builds them.
class StaffFloor : public World {
 public:
  // The setup callback runs after the default fields are set and before any helper is made, and
  // BuildHelper reads those fields at each spawn, so a test that changes minimumLoad or
  // editorSpeed there changes the helpers it gets.
  explicit StaffFloor(std::function<void(StaffFloor&)> setup = {}) {
    nav_ = std::make_shared<eng::NavigationSystem>();
    engine().AddSystem(nav_);
    eng::GameObject* floor = engine().CreateObject("Floor");
    // Half the slab's 0.5 thickness below zero, so that its walking surface lies at y = 0, the
    // height the tests place things at.
    floor->transform().localPosition = {0, -0.25f, 0};
    floor->AddComponent<eng::NavSurface>()->size = {60, 0.5f, 60};
    bin = MakeVolume("TrashBin", "TrashBin", {-10, 0, -10});
    AddTemplate("helper", [this](eng::Engine& e) { return BuildHelper(e); });
    if (setup) setup(*this);
    // No scene is loaded here, so the navigation system's after-load step is called by hand. The
    // floor must exist by then, or there is nothing to walk on.
    nav_->AfterSceneLoad(engine());
  }

  // These three go into each helper that BuildHelper makes: the load it waits for before leaving a
  // point, the capacity it starts with and its walking speed. The desk tests count upgrades from
  // the 4 and the 10.
  int minimumLoad = 2;
  int editorCapacity = 4;
  float editorSpeed = 10;
  eng::GameObject* bin = nullptr;

  // Makes the helper detached, as a template for Instantiate, and fills by hand the references a
  // scene document would fill. The carrier and the worker share one stack anchor, two units above
  // the feet, and the worker drives the agent built here.
  eng::GameObject* BuildHelper(eng::Engine& e) {
    eng::GameObject* go = e.NewDetached("Helper");
    go->tag = "Player";
    auto* volume = go->AddComponent<eng::Collider>();
    volume->isTrigger = true;
    volume->size = {0.8f, 2, 0.8f};
    volume->center = {0, 1, 0};
    go->AddComponent<eng::Rigidbody>();
    auto* agent = go->AddComponent<eng::NavMeshAgent>();
    agent->speed = editorSpeed;
    agent->acceleration = 40;
    agent->stoppingDistance = 0.3f;
    agent->radius = 0.4f;
    e.NewDetached("Body")->transform().SetParent(&go->transform(), false);
    eng::GameObject* anchor = e.NewDetached("Anchor");
    anchor->transform().SetParent(&go->transform(), false);
    anchor->transform().localPosition = {0, 2, 0};
    auto* carrier = go->AddComponent<PlayerManager>();
    carrier->foodCollectPos = eng::Ref<eng::GameObject>(anchor);
    carrier->maxFoodPlayerCarry = editorCapacity;
    carrier->minimumFoodPlayerCarry = minimumLoad;
    auto* helper = go->AddComponent<Helper>();
    helper->agent = eng::Ref<eng::NavMeshAgent>(agent);
    helper->_PlayerManager = eng::Ref<PlayerManager>(carrier);
    helper->foodCollectPos = eng::Ref<eng::GameObject>(anchor);
    helper->upgradeParticle = eng::Ref<eng::ParticleEffect>(go->AddComponent<eng::ParticleEffect>());
    return go;
  }

  // The quaternion is the identity: glm takes w first.
  Helper* SpawnHelper(glm::vec3 at) {
    return engine().Instantiate("helper", at, glm::quat(1, 0, 0, 0))->GetComponent<Helper>();
  }

  /// A shelf with its HelperPos beside it and its production points.
  FoodPlaceManager* Shelf(const std::string& good, int capacity, glm::vec3 at, std::vector<FoodSpawner*> points) {
    // The points given here are the only ones the helper can fetch from for this shelf. With an
    // empty list the shelf still takes deliveries but causes no fetching trip.
    auto* shelf = MakeShelf<FoodPlaceManager>(good, capacity, at);
    eng::GameObject* pos = engine().CreateObject("HelperPos", &shelf->transform());
    pos->transform().localPosition = {-1.5f, 0, 0};
    shelf->HelperPos = eng::Ref<eng::GameObject>(pos);
    for (auto* p : points) shelf->availableFoodSpawners.emplace_back(p);
    return shelf;
  }

  /// Runs until `done` holds or `seconds` pass; true when it held.
  bool RunUntil(double seconds, const std::function<bool()>& done) {
    // The condition is checked before each step and once more after the last, so something that
    // comes true in the final step still counts. With less than one step of time the loop is
    // skipped and the condition is judged once as things stand.
    for (int i = 0; i < int(seconds / production_test::kStep); ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

 private:
  std::shared_ptr<eng::NavigationSystem> nav_;
};

// ---- the worker ---------------------------------------------------------------------------------

TEST(Helper, FetchesStocksAndComesBackForMore) {
  StaffFloor w;
  w.AddItemTemplate<Food>("milk");
  auto* point = w.MakePoint<FoodSpawner>("milk", {8, 0, 0});
  auto* shelf = w.Shelf("milk", 6, {0, 0, 8}, {point});
  Helper* h = w.SpawnHelper({0, 0, 0});
  w.Tick();
  EXPECT_STREQ(h->Phase(), "fetching");
  // Spawning alone must not write the shared capacity key; otherwise the template's value would
  // later be taken for a bought upgrade.
  EXPECT_EQ(w.engine().prefs().HasKey("CapacityVal"), false) << "nothing saved before an upgrade";
  ASSERT_TRUE(w.RunUntil(30, [&] { return shelf->Count() >= 3; })) << "count " << shelf->Count();
  // Half of 6 is 3: a shelf at 3 is no longer chosen, so the helper rests searching.
  w.Simulate(10);
  EXPECT_GE(shelf->Count(), 3);
  EXPECT_LE(shelf->Count(), 6);
}

// Whole-number division decides the case: 7 / 2 is 3, so three items are not below half and two
// are. A fractional half of 3.5 would wrongly choose the shelf at three as well.
TEST(Helper, SkipsAShelfAtHalfInWholeNumbers) {
  // Capacity 7 holding 3 is at half (7 / 2 == 3); holding 2 it is chosen.
  for (int held : {3, 2}) {
    StaffFloor w;
    w.AddItemTemplate<Food>("milk");
    auto* point = w.MakePoint<FoodSpawner>("milk", {8, 0, 0});
    auto* shelf = w.Shelf("milk", 7, {0, 0, 8}, {point});
    for (int i = 0; i < held; ++i) {
      // The stock is put straight into the shelf's list, with the objects at y = -5, far below the
      // helper's volume, which spans 0 to 2. Nothing can then pick them up and change the count.
      eng::GameObject* go = w.engine().Instantiate("milk", {0, -5, 0}, glm::quat(1, 0, 0, 0));
      shelf->collectedFoods.emplace_back(go->GetComponent<Food>());
    }
    Helper* h = w.SpawnHelper({0, 0, 0});
    // One frame is enough for the helper to make its first choice, and it has not had time to
    // deliver anything that would blur the result.
    w.Tick();
    EXPECT_STREQ(h->Phase(), held == 3 ? "searching" : "fetching") << held;
  }
}

// A load of 6 can never be reached with room for 2, so being full must also end the wait. The
// limit of half maxIdleWait shows that the helper left because it was full and not because the
// bounded wait ran out.
TEST(Helper, AMinimumAboveItsCapacityStillLeavesFull) {
  StaffFloor w([](StaffFloor& f) { f.minimumLoad = 6; f.editorCapacity = 2; });
  w.AddItemTemplate<Food>("milk");
  auto* point = w.MakePoint<FoodSpawner>("milk", {8, 0, 0});
  auto* shelf = w.Shelf("milk", 8, {0, 0, 8}, {point});
  Helper* h = w.SpawnHelper({0, 0, 0});
  EXPECT_TRUE(w.RunUntil(h->maxIdleWait / 2, [&] { return shelf->Count() >= 2; })) << h->Phase() << " carrying " << h->Carried();
}

TEST(Helper, AnOutputThatStopsSendingIsLeftAfterABoundedWait) {
  // A machine output does not refill by itself: with one item and a minimum of 3 the helper would
  // stand there for ever.
  StaffFloor w([](StaffFloor& f) { f.minimumLoad = 3; });
  // This item does not respawn on its own, so the point hands out one egg and then stays empty.
  w.AddItemTemplate<Food>("egg", /*notSpawnAuto=*/true);
  auto* point = w.MakePoint<FoodSpawner>("egg", {8, 0, 0});
  auto* shelf = w.Shelf("egg", 8, {0, 0, 8}, {point});
  Helper* h = w.SpawnHelper({0, 0, 0});
  ASSERT_TRUE(w.RunUntil(10, [&] { return h->Carried() == 1; }));
  w.Simulate(5);
  EXPECT_STREQ(h->Phase(), "fetching") << "still waiting for more within the bound";
  // The extra ten seconds leave time for the walk to the shelf once the wait has run out. The
  // single egg is delivered although the minimum load was 3.
  EXPECT_TRUE(w.RunUntil(h->maxIdleWait + 10, [&] { return shelf->Count() == 1; })) << h->Phase();
}

TEST(Helper, LaysDownOnlyItemsThatHaveLandedOnItsStack) {
  // One milk landed, a second still in the air (its jump takes 0.3 s) when the shelf is reached:
  // the landed one goes, the flying one lands on the stack.
  StaffFloor w;
  w.AddItemTemplate<Food>("milk");
  // Without production points the helper has no reason to walk off, so it stands at the origin
  // where the two items are dropped on it.
  auto* shelf = w.Shelf("milk", 6, {0, 0, 20}, {});
  Helper* h = w.SpawnHelper({0, 0, 0});
  h->_PlayerManager->currentFoodName = "milk";
  w.Tick();
  Food* landed = w.engine().Instantiate("milk", {0, 0, 0}, glm::quat(1, 0, 0, 0))->GetComponent<Food>();
  // One second is well past the 0.3 s jump, so the first milk has landed before the second
  // appears.
  w.Simulate(1);
  ASSERT_EQ(h->Carried(), 1);
  ASSERT_FALSE(landed->PickupInFlight());
  Food* flying = w.engine().Instantiate("milk", {0, 0, 0}, glm::quat(1, 0, 0, 0))->GetComponent<Food>();
  w.Tick();
  ASSERT_EQ(h->Carried(), 2);
  ASSERT_TRUE(flying->PickupInFlight());

  // The shelf is brought to the helper instead of the helper walking to it: 20 units at speed 10
  // would take about two seconds, and the second milk would have landed on the way.
  shelf->transform().SetPosition(h->transform().Position());
  w.Tick();
  ASSERT_EQ(shelf->Count(), 1);
  EXPECT_EQ(shelf->collectedFoods[0].get(), landed);
  ASSERT_EQ(h->Carried(), 1);
  EXPECT_EQ(h->_PlayerManager->collectedFood[0].get(), flying);
}

TEST(Helper, LeftoversGoToTheBinBeforeTheNextSearch) {
  // With the minimum equal to the capacity the helper leaves with exactly four, which makes the
  // leftovers below countable.
  StaffFloor w([](StaffFloor& f) { f.minimumLoad = 4; f.editorCapacity = 4; });
  w.AddItemTemplate<Food>("milk");
  auto* point = w.MakePoint<FoodSpawner>("milk", {8, 0, 0});
  auto* shelf = w.Shelf("milk", 8, {0, 0, 8}, {point});
  Helper* h = w.SpawnHelper({0, 0, 0});
  ASSERT_TRUE(w.RunUntil(30, [&] { return h->Carried() == 4; }));
  // The shelf fills by other hands while it walks: two of the four are left over.
  while (shelf->Count() < 6) {
    eng::GameObject* go = w.engine().Instantiate("milk", {0, -5, 0}, glm::quat(1, 0, 0, 0));
    shelf->collectedFoods.emplace_back(go->GetComponent<Food>());
  }
  ASSERT_TRUE(w.RunUntil(20, [&] { return shelf->IsFull(); }));
  EXPECT_EQ(h->Carried(), 2);
  EXPECT_TRUE(w.RunUntil(20, [&] { return h->Carried() == 0; }));
  // An empty stack alone would not tell where the items went. Standing within 2.5 of the bin at
  // that moment does.
  EXPECT_LT(glm::distance(h->transform().Position(), w.bin->transform().Position()), 2.5f);
}

// ---- the hiring desk ----------------------------------------------------------------------------

/// A desk (floor spot + window with three rows) built in code.
struct Desk {
  // Plain pointers into the floor's engine, so a Desk must not be used after the StaffFloor it was
  // built on is gone.
  HelperBuy_UpgradePoint* point;
  HelperSpawner* spawner;
  eng::GameObject* window;
};

// Builds the window detached and inactive, fills in the spawner's references and prices, and only
// then joins it to the scene, so that no component wakes up half wired. The floor spot comes last
// because it refers to the finished window. The number srNo goes into the desk's saved keys, such
// as "31Helper", and so two desks in one scene need different ones.
Desk MakeDesk(StaffFloor& w, int srNo, glm::vec3 spawnAt) {
  eng::Engine& e = w.engine();
  eng::GameObject* window = e.NewDetached("HelperWindow" + std::to_string(srNo));
  window->SetActive(false);
  auto* s = window->AddComponent<HelperSpawner>();
  // Each button gets a parent of its own, because the desk hides and shows whole rows and RowShown
  // reads the parent's state.
  auto row = [&](const char* name) {
    eng::GameObject* r = e.CreateObject(std::string(name) + "Row");
    r->transform().SetParent(&window->transform(), false);
    eng::GameObject* b = e.CreateObject(name);
    b->transform().SetParent(&r->transform(), false);
    return b->AddComponent<eng::Button>();
  };
  s->helperBuybtn = eng::Ref<eng::Button>(row("helperBuybtn"));
  s->helperCapacityBtn = eng::Ref<eng::Button>(row("helperCapacityBtn"));
  s->helperSpeedBtn = eng::Ref<eng::Button>(row("helperSpeedBtn"));
  // The presses are bound here as the scene would bind them, so Click() and a direct call to the
  // handler end up in the same code.
  s->helperBuybtn->listeners.push_back([s] { s->BuyHelper(); });
  s->helperCapacityBtn->listeners.push_back([s] { s->BuyCapacity(); });
  s->helperSpeedBtn->listeners.push_back([s] { s->BuySpeed(); });
  auto text = [&](const char* name) { return eng::Ref<eng::Text>(e.CreateObject(name)->AddComponent<eng::Text>()); };
  s->helperBuyValText = text("hireText");
  s->capacityBuyValText = text("capText");
  s->speedBuyValText = text("speedText");
  s->capacityFullText = eng::Ref<eng::GameObject>(e.CreateObject("capFull"));
  s->speedFullText = eng::Ref<eng::GameObject>(e.CreateObject("speedFull"));
  s->capacityFullText->SetActive(false);
  s->speedFullText->SetActive(false);
  // The first price and also the step by which the capacity price rises: 500, 1000, 1500 and so
  // on.
  s->moneyIncreaseVal = 500;
  s->increaseCapacityVal = 2;
  s->increaseSpeedVal = 1;
  s->srNo = srNo;
  // Must match the template name that StaffFloor registers, or a hire would have nothing to
  // create.
  s->helperPrefab.name = "helper";
  eng::GameObject* spawn = e.CreateObject("SpawnPoint" + std::to_string(srNo));
  spawn->transform().SetPosition(spawnAt);
  s->helperSpawnPoint = eng::Ref<eng::GameObject>(spawn);
  e.Join(window);
  eng::GameObject* spot = e.CreateObject("HelperDesk" + std::to_string(srNo));
  spot->tag = "HelperSpawner";
  auto* p = spot->AddComponent<HelperBuy_UpgradePoint>();
  p->window = eng::Ref<eng::GameObject>(window);
  return {p, s, window};
}

// Looks at the row's own switch and not at the window's, so the answer does not depend on whether
// the window is open.
bool RowShown(const eng::Ref<eng::Button>& b) { return b->transform().Parent()->gameObject().ActiveSelf(); }

TEST(HiringDesk, HireAndCapacityPricesRiseAndThePurchaseAtTheFullMarkIsRefused) {
  StaffFloor w;
  Desk d = MakeDesk(w, 31, {2, 0, 2});
  w.Tick();
  w.ledger().collectedMoney = 100000;
  d.point->OpenWindow();
  HelperSpawner& s = *d.spawner;
  EXPECT_EQ(s.helperBuyValText->text, "500");
  EXPECT_TRUE(RowShown(s.helperBuybtn));
  EXPECT_FALSE(RowShown(s.helperCapacityBtn));
  EXPECT_FALSE(RowShown(s.helperSpeedBtn));
  s.helperBuybtn->Click();
  EXPECT_EQ(w.ledger().collectedMoney, 99500);
  ASSERT_TRUE(s.helper);
  // The default "absent" would come back if the hire had not been saved.
  EXPECT_EQ(w.engine().prefs().GetString("31Helper", "absent"), "");
  EXPECT_FALSE(RowShown(s.helperBuybtn));
  EXPECT_TRUE(RowShown(s.helperCapacityBtn));
  EXPECT_TRUE(s.helperCapacityBtn->interactable) << "states refreshed after the hire";
  // The row is hidden by now, but the press still reaches the handler, which has to notice that
  // the helper exists.
  s.helperBuybtn->Click();
  EXPECT_EQ(w.ledger().collectedMoney, 99500) << "a second hire charges nothing";

  // 4 -> 6 -> 8 -> 10 -> 12 -> 14 at 500 ... 2500: the purchase made at 12 marks the capacity
  // full and still adds its two.
  int money = 99500;
  const int prices[] = {500, 1000, 1500, 2000, 2500};
  // The full mark is looked for before each purchase, the fifth included, which proves that only
  // the fifth sets it. The capacities run 6, 8, 10, 12, 14, and the five prices add up to 7500.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.capacityBuyValText->text, std::to_string(prices[i]));
    EXPECT_FALSE(w.engine().prefs().HasKey("31CapacityFull")) << i;
    s.BuyCapacity();
    money -= prices[i];
    EXPECT_EQ(w.ledger().collectedMoney, money);
    EXPECT_EQ(s.helper->Capacity(), 6 + 2 * i);
  }
  // The price still steps on after the last purchase, from 2500 to 3000, although nothing can be
  // bought at it.
  EXPECT_EQ(w.engine().prefs().GetInt("31CapacityBuyVal"), 3000);
  // The capacity key carries no desk number, unlike the price and the full mark: the price belongs
  // to one desk, the capacity is shared.
  EXPECT_EQ(w.engine().prefs().GetInt("CapacityVal"), 14);
  EXPECT_EQ(w.engine().prefs().GetString("31CapacityFull"), "True");
  EXPECT_TRUE(s.capacityFullText->ActiveSelf());
  EXPECT_FALSE(s.helperCapacityBtn->interactable);
  s.BuyCapacity();  // as a click that slipped past the button state would
  EXPECT_EQ(w.ledger().collectedMoney, money) << "refused once full";
  EXPECT_EQ(s.helper->Capacity(), 14);
  EXPECT_TRUE(w.log().Contains("capacity1000"));
  EXPECT_TRUE(w.log().Contains("no31"));
}

TEST(HiringDesk, ButtonsFollowTheBalanceWhileOpenAndPurchasesCheckItAgain) {
  StaffFloor w;
  Desk d = MakeDesk(w, 31, {2, 0, 2});
  w.Tick();
  w.ledger().collectedMoney = 600;
  d.point->OpenWindow();
  w.Tick();
  EXPECT_TRUE(d.spawner->helperBuybtn->interactable);
  // No frame runs between this and the press, so the button still looks enabled from the balance
  // of 600. The purchase has to compare 400 with the price of 500 itself.
  w.ledger().LessMoneyinBulk(200);  // spent elsewhere while the window stays open
  d.spawner->BuyHelper();           // a click on the button as it was drawn
  EXPECT_EQ(w.ledger().collectedMoney, 400) << "no hire below the price";
  EXPECT_FALSE(d.spawner->helper);
  // The refused press also refreshes the button, without waiting for a frame.
  EXPECT_FALSE(d.spawner->helperBuybtn->interactable);
  w.ledger().AddMoney(1600);
  w.Tick();
  EXPECT_TRUE(d.spawner->helperBuybtn->interactable) << "re-judged when the balance rises";
}

TEST(HiringDesk, SpeedFullIsAtLeastTwentyAndStepsPastItEndTheList) {
  StaffFloor w([](StaffFloor& f) { f.editorSpeed = 19.5f; });
  Desk d = MakeDesk(w, 31, {2, 0, 2});
  // Written before the first frame, so the desk brings the helper back at its start and the test
  // needs no purchase. With no saved speed the helper keeps the 19.5 of its template.
  w.engine().prefs().SetString("31Helper", "");
  w.Tick();
  w.ledger().collectedMoney = 100000;
  d.point->OpenWindow();
  ASSERT_TRUE(d.spawner->helper);
  d.spawner->BuySpeed();  // 19.5 -> 20.5: never exactly 20
  EXPECT_FLOAT_EQ(d.spawner->helper->Speed(), 20.5f);
  EXPECT_TRUE(w.engine().prefs().HasKey("31SpeedFull"));
  // The balance after the step past 20. A second purchase must leave it alone, since the full mark
  // is now saved.
  const int money = w.ledger().collectedMoney;
  d.spawner->BuySpeed();
  EXPECT_EQ(w.ledger().collectedMoney, money);
  EXPECT_FLOAT_EQ(w.engine().prefs().GetFloat("SpeedVal"), 20.5f);
}

TEST(HiringDesk, ASavedHireComesBackAtItsSpawnPointWithTheSharedUpgrades) {
  StaffFloor w;
  eng::Prefs& prefs = w.engine().prefs();
  // All the saved values are in place before the desks are built, as after a restart. Keys with
  // the prefix 31 belong to the first desk; CapacityVal and SpeedVal have no prefix and apply to
  // any helper.
  prefs.SetString("31Helper", "");
  prefs.SetInt("31CapacityBuyVal", 1500);
  prefs.SetInt("CapacityVal", 8);
  prefs.SetFloat("SpeedVal", 13);
  Desk hired = MakeDesk(w, 31, {2, 0, 2});
  Desk other = MakeDesk(w, 32, {5, 0, 5});
  w.Tick();
  ASSERT_TRUE(hired.spawner->helper);
  EXPECT_FALSE(other.spawner->helper) << "hires are per desk";
  // The half unit of tolerance allows for the frame that has already run since the spawn.
  EXPECT_LT(glm::distance(hired.spawner->helper->transform().Position(), glm::vec3(2, 0, 2)), 0.5f);
  // The saved 8 and 13 win over the template's 4 and 10.
  EXPECT_EQ(hired.spawner->helper->Capacity(), 8);
  EXPECT_FLOAT_EQ(hired.spawner->helper->Speed(), 13);
  hired.point->OpenWindow();
  other.point->OpenWindow();
  EXPECT_EQ(hired.spawner->capacityBuyValText->text, "1500");
  // The second desk has no saved price, so it starts at its own 500 although the first one has
  // moved on to 1500.
  EXPECT_EQ(other.spawner->capacityBuyValText->text, "500");
  hired.point->CloseWindow();
  EXPECT_FALSE(hired.window->ActiveSelf());
}

TEST(HiringDesk, TheSceneCheckRefusesASharedSrNoAndAWindowWithoutItsButtons) {
  struct Case {
    const char* what;
    // The first desk is always 31, so 31 here makes the clash and 32 avoids it.
    int secondSrNo;
    bool dropSpeedButton;
    const char* expected;  ///< part of the error, or nullptr when the scene passes
  };
  const Case cases[] = {
      {"two desks, two numbers", 32, false, nullptr},
      {"a shared number", 31, false, "share srNo 31"},
      {"a missing button", 32, true, "three buttons"},
  };
  for (const Case& c : cases) {
    StaffFloor w;
    Desk a = MakeDesk(w, 31, {2, 0, 2});
    Desk b = MakeDesk(w, c.secondSrNo, {5, 0, 5});
    // Only the spawner's reference is cleared; the button object stays in the window. The check
    // must therefore go by the references.
    if (c.dropSpeedButton) b.spawner->helperSpeedBtn.Reset();
    std::string error;
    // The check is given the floor spots and has to reach each spawner through the spot's window.
    // It runs before any frame, on the scene as built.
    const bool ok = CheckHiringDesks(w.engine(), {&a.point->gameObject(), &b.point->gameObject()}, &error);
    EXPECT_EQ(ok, c.expected == nullptr) << c.what;
    if (c.expected) {
      EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
  }
}

}  // namespace staff_test
