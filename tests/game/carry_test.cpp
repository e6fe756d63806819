// The shopkeeper's carry stack: shelf stocking, the trash bin, capacity keys and desk money,
// once over the four store sections where they share the behaviour.
#include <engine/prefs.h>

#include <optional>

#include "production_world.h"

namespace production_test {
namespace {

// Moves a shopkeeper with a stack of items onto shelves, bins, pickup points and money desks and
// checks what each step changes. Typed suites run one body per section, with ShopFloor<S>
// supplying its types. A test usually builds the floor, places the keeper with MoveTo, lets it act
// with Tick and reads stack, shelf and anchor at once; Simulate then finishes the flights before
// final positions, destroyed objects or money are read. With n items at rest, item k sits at
// kAnchorHeight + k and the anchor at kAnchorHeight + n.
template <class S>
class Carry : public ::testing::Test {
 protected:
  using Item = typename S::FoodT;
  using Shelf = typename S::ShelfT;
  ShopFloor<S> w;

  void SetUp() override {
    w.template AddItemTemplate<Item>("egg");
    w.template AddItemTemplate<Item>("milk");
  }
  // Height relative to the parent, so it compares directly with kAnchorHeight wherever the keeper
  // stands on the floor.
  float LocalY(eng::GameObject* go) { return go->transform().localPosition.y; }
};
TYPED_TEST_SUITE(Carry, AllSections, SectionNames);

TYPED_TEST(Carry, AShelfTakesTheMatchingItemsTopDownOnePerStepUntilFull) {
  using S = TypeParam;
  auto& w = this->w;
  auto* shelf = w.template MakeShelf<typename TestFixture::Shelf>("egg", 3, {5, 0, 0}, Shop<S>::shelfTag);
  // This egg goes straight into the shelf's list and never passes through the carry stack, so it
  // adds nothing to the sound count checked below.
  auto* already = w.engine().Instantiate("egg", {}, {1, 0, 0, 0})->template GetComponent<typename TestFixture::Item>();
  shelf->collectedFoods.emplace_back(already);  // two free places left
  // Pushing into the list by hand bypasses the normal placement, so the top marker has to be moved
  // up explicitly before the first step.
  shelf->MoveShelfTopTransform();
  // The milk lies between the two eggs, so the shelf has to reach past an item it does not take to
  // get the second egg.
  auto* bottomEgg = w.Carry("egg");
  auto* milk = w.Carry("milk");
  auto* topEgg = w.Carry("egg");
  const glm::vec3 slot1 = shelf->shelfPos[1]->transform().Position();
  const glm::vec3 slot2 = shelf->shelfPos[2]->transform().Position();
  // Drops what the setup logged, so the step text looked for at the end can only come from the
  // steps below.
  w.log().TakeLines();

  w.MoveTo({5, 0, 0});
  w.Tick();  // first step: the top egg
  ASSERT_EQ(shelf->Count(), 2);
  // Index 0 is the egg placed by hand, so the first delivery lands at index 1.
  EXPECT_EQ(shelf->collectedFoods[1].get(), topEgg);
  EXPECT_EQ(topEgg->transform().Parent(), &shelf->transform());
  EXPECT_TRUE(topEgg->goToCustomer);
  // The stack is listed bottom first: the top egg has gone and the order of the other two is
  // unchanged.
  EXPECT_EQ(w.Stack(), (std::vector<eng::GameObject*>{&bottomEgg->gameObject(), &milk->gameObject()}));
  // Restacked from the resting anchor: egg at 0, milk at 1, anchor at 2 above it.
  EXPECT_NEAR(this->LocalY(&bottomEgg->gameObject()), kAnchorHeight, 1e-4);
  EXPECT_NEAR(this->LocalY(&milk->gameObject()), kAnchorHeight + 1, 1e-4);
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 2, 1e-4);
  // With two items on the shelf the next free slot is index 2, and that is where the marker has to
  // wait.
  EXPECT_EQ(shelf->shelfTopTransform->transform().Position(), slot2);

  w.Tick();  // next step: the bottom egg; the shelf is full now
  // The second egg comes from below the milk, so the milk has to drop by one slot and the anchor
  // with it, from kAnchorHeight + 2 to kAnchorHeight + 1.
  EXPECT_EQ(shelf->collectedFoods.back().get(), bottomEgg);
  EXPECT_EQ(w.Stack(), (std::vector<eng::GameObject*>{&milk->gameObject()}));
  EXPECT_NEAR(this->LocalY(&milk->gameObject()), kAnchorHeight, 1e-4) << "the milk ends on the bottom slot";
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 1, 1e-4);
  // Three items would put the marker at index 3, but the last slot of a three-place shelf is index
  // 2, so it stays there.
  EXPECT_EQ(shelf->shelfTopTransform->transform().Position(), slot2) << "a full shelf keeps its top";

  // Three more steps on a full shelf must change nothing: still three items, and two sounds for
  // the two eggs that were delivered.
  w.Tick(3);
  EXPECT_EQ(shelf->Count(), 3);
  EXPECT_EQ(w.CountSound("FoodPlace"), 2);
  // The items join the shelf's list during the step but travel to their slots over time, so
  // positions are compared only after half a second.
  w.Simulate(0.5);
  EXPECT_NEAR(glm::distance(topEgg->transform().Position(), slot1), 0, 1e-4);
  EXPECT_NEAR(glm::distance(bottomEgg->transform().Position(), slot2), 0, 1e-4);

  // The two store 2 sections log their own text, plus signs included; for the other sections the
  // pointer stays null and no log line is checked.
  const char* stepLog = std::is_same_v<S, Section2A>   ? "HandleFoodPlacement+++++++++++"
                        : std::is_same_v<S, Section2B> ? "HandleFoodPlacement2+++++++++++++++++++++"
                                                       : nullptr;
  if (stepLog) {
    EXPECT_TRUE(w.log().Contains(stepLog));
  }
}

TYPED_TEST(Carry, AShelfThatFillsMidStackLeavesTheRestOfItsGoodOnTheStack) {
  auto& w = this->w;
  // Two places for three eggs: the top two go and the bottom one, kept in left, remains.
  auto* shelf = w.template MakeShelf<typename TestFixture::Shelf>("egg", 2, {5, 0, 0}, Shop<TypeParam>::shelfTag);
  auto* left = w.Carry("egg");
  w.Carry("egg");
  w.Carry("egg");
  w.MoveTo({5, 0, 0});
  // Two steps fill the shelf at one egg per step; the other two would show an egg going over
  // capacity.
  w.Tick(4);
  EXPECT_EQ(shelf->Count(), 2) << "full: never more than its capacity";
  EXPECT_EQ(w.Stack(), (std::vector<eng::GameObject*>{&left->gameObject()}));
  EXPECT_NEAR(this->LocalY(&left->gameObject()), kAnchorHeight, 1e-4);
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 1, 1e-4);
  EXPECT_EQ(w.CountSound("FoodPlace"), 2);
  EXPECT_EQ(shelf->shelfTopTransform->transform().Position(), shelf->shelfPos[1]->transform().Position());
}

TYPED_TEST(Carry, APickupStillInTheAirLandsOnTheNextFreeSlotWhateverHappensMeanwhile) {
  // A real pickup (its jump takes 0.3 s) while the shopkeeper already carries a landed egg; two
  // frames later it stands at the egg shelf or the bin.
  struct Row {
    const char* picked;
    const char* at;
    std::size_t carried;  // what is left on the stack once everything has landed
    bool flyingOnShelf;   // the item picked up ends on the shelf
  };
  // The shelf has one place. Milk over a landed egg: the egg is shelved and the milk sinks to the
  // bottom slot. Egg over egg: the top one, still in the air, is shelved and the landed one stays.
  // At the bin both go, leaving 0.
  for (const Row& row : {Row{"milk", "shelf", 1, false}, Row{"egg", "shelf", 1, true}, Row{"egg", "bin", 0, false}}) {
    SCOPED_TRACE(std::string(row.picked) + " in the air at the " + row.at);
    // A fresh floor for each row, hiding the fixture's own w, so no item or shelf carries over;
    // the templates from SetUp belong to the other floor and have to be added again.
    ShopFloor<TypeParam> w;
    w.template AddItemTemplate<typename TestFixture::Item>("egg");
    w.template AddItemTemplate<typename TestFixture::Item>("milk");
    auto* shelf = w.template MakeShelf<typename TestFixture::Shelf>("egg", 1, {5, 0, 0}, Shop<TypeParam>::shelfTag);
    w.MakeVolume("Bin", "TrashBin", {-5, 0, 5});
    // Held as a Ref because the item may be destroyed during the row; a Ref then tests false,
    // while a raw pointer would dangle.
    eng::Ref<eng::GameObject> landed(&w.Carry("egg")->gameObject());
    w.template MakePoint<typename ShopFloor<TypeParam>::Spawner>(row.picked, {0, 0, -4});
    w.MoveTo({0, 0, -4});
    w.Tick();
    ASSERT_EQ(w.Stack().size(), 2u) << "picked up";
    eng::Ref<eng::GameObject> flying(w.Stack().back());
    // The conversion to std::string makes this a comparison of text; comparing the two char
    // pointers would compare addresses.
    w.MoveTo(std::string(row.at) == "bin" ? glm::vec3(-5, 0, 5) : glm::vec3(5, 0, 0));
    w.Tick();
    // Walks away after a single step, so what is left reflects that one visit while the pickup was
    // still in its jump.
    w.MoveTo({0, 0, 8});
    w.Simulate(1);

    const auto stack = w.Stack();
    ASSERT_EQ(stack.size(), row.carried);
    // A jump that still aimed at its old slot would leave an item one unit too high here, for
    // instance the milk at kAnchorHeight + 1 after the egg below it has gone.
    for (std::size_t k = 0; k < stack.size(); ++k)
      EXPECT_NEAR(this->LocalY(stack[k]), kAnchorHeight + float(k), 1e-4) << "item " << k << " of the stack";
    EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + float(stack.size()), 1e-4) << "no gap above the stack";
    if (row.flyingOnShelf) {
      ASSERT_TRUE(flying);
      EXPECT_EQ(shelf->collectedFoods.back()->gameObject().Id(), flying->Id());
      EXPECT_NEAR(glm::distance(flying->transform().Position(), shelf->shelfPos[0]->transform().Position()), 0, 1e-4);
    }
    if (std::string(row.at) == "bin") {
      EXPECT_FALSE(flying);
      EXPECT_FALSE(landed);
    }
  }
}

TYPED_TEST(Carry, NamesMustMatchExactlyLetterCaseIncluded) {
  using S = TypeParam;
  auto& w = this->w;
  // The shelf asks for "Egg" while the item is "egg", a difference in one letter's case, so three
  // steps must leave both the stack and the anchor untouched.
  auto* shelf = w.template MakeShelf<typename TestFixture::Shelf>("Egg", 3, {5, 0, 0}, Shop<S>::shelfTag);
  w.Carry("egg");
  w.Carry("milk");
  w.MoveTo({5, 0, 0});
  w.Tick(3);
  EXPECT_EQ(shelf->Count(), 0);
  EXPECT_EQ(w.Stack().size(), 2u);
  EXPECT_EQ(w.CountSound("FoodPlace"), 0);
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 2, 1e-4);
}

TYPED_TEST(Carry, TheTrashBinTakesTheWholeStackAndAnEmptyStackOnlyResetsTheAnchor) {
  auto& w = this->w;
  // Refs rather than pointers, because the bin destroys both items and the test has to ask
  // afterwards whether they still exist.
  eng::Ref<eng::GameObject> egg(&w.Carry("egg")->gameObject());
  eng::Ref<eng::GameObject> milk(&w.Carry("milk")->gameObject());
  eng::GameObject* bin = w.MakeVolume("Bin", "TrashBin", {-5, 0, 5});
  w.MoveTo({-5, 0, 5});
  w.Tick();
  // The stack empties and the anchor drops within the step itself; the objects are checked half a
  // second later, when they have had time to go.
  EXPECT_TRUE(w.Stack().empty());
  EXPECT_EQ(w.CountSound("FoodPlace"), 2);
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight, 1e-4);
  w.Simulate(0.5);
  EXPECT_FALSE(egg);
  EXPECT_FALSE(milk);

  // Steps off the bin first, so that coming back is a new visit with an empty stack.
  w.MoveTo({0, 0, 0});
  w.Tick();
  // A height no stack here would give: if the bin ignored an empty stack the anchor would still be
  // at 9. The sound count staying at 2 shows that nothing was thrown.
  w.anchor().localPosition.y = 9;
  w.MoveTo(bin->transform().Position());
  w.Tick();
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight, 1e-4);
  EXPECT_EQ(w.CountSound("FoodPlace"), 2);
}

// ---- store 2: one stack, two sections -----------------------------------------------------------

TEST(Store2Stack, EachSectionsShelvesTakeOnlyTheirOwnItemsAndTheBinTakesBoth) {
  ShopFloor<Section2A> w;
  // Both templates produce food called "egg", so the name cannot tell the sections apart; the
  // item's type has to decide which shelf takes it.
  w.AddItemTemplate<Food>("egg1", false, "egg");
  w.AddItemTemplate<Food_Part2>("egg2", false, "egg");
  auto* first = w.MakeShelf<FoodPlaceManager>("egg", 5, {5, 0, 0}, "Shelf");
  auto* second = w.MakeShelf<FoodPlaceManager_Part2>("egg", 5, {-5, 0, 0}, "Shelf2");
  auto* a = w.Carry<Food>("egg1");
  auto* b = w.Carry<Food_Part2>("egg2");
  auto* c = w.Carry<Food>("egg1");

  w.MoveTo({5, 0, 0});
  // Two steps are enough for the two matching eggs; the extra ones show that the other section's
  // egg stays although its name fits and the shelf has room.
  w.Tick(4);
  ASSERT_EQ(first->Count(), 2);
  // Top-down order: c was picked up last and is shelved first, then a from beneath b.
  EXPECT_EQ(first->collectedFoods[0].get(), c);
  EXPECT_EQ(first->collectedFoods[1].get(), a);
  EXPECT_EQ(w.Stack(), (std::vector<eng::GameObject*>{&b->gameObject()}));
  w.MoveTo({-5, 0, 0});
  w.Tick();
  ASSERT_EQ(second->Count(), 1);
  EXPECT_EQ(second->collectedFoods[0].get(), b);
  EXPECT_TRUE(w.Stack().empty());

  // A mixed stack goes into the bin completely; the second carrier finds it empty.
  std::vector<eng::Ref<eng::GameObject>> thrown;
  thrown.emplace_back(&w.Carry<Food>("egg1")->gameObject());
  thrown.emplace_back(&w.Carry<Food_Part2>("egg2")->gameObject());
  thrown.emplace_back(&w.Carry<Food>("egg1")->gameObject());
  // Earlier deliveries have already played this sound, so the bin is measured by the difference:
  // three items, three sounds. An item handled by both carriers would raise it.
  const int placedSounds = w.CountSound("FoodPlace");
  w.MakeVolume("Bin", "TrashBin", {0, 0, 8});
  w.MoveTo({0, 0, 8});
  w.Tick();
  EXPECT_TRUE(w.Stack().empty());
  EXPECT_EQ(w.CountSound("FoodPlace") - placedSounds, 3);
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight, 1e-4);
  w.Simulate(0.5);
  for (auto& item : thrown) EXPECT_FALSE(item);
}

TEST(Store2Stack, MissingPartnersAreReported) {
  ShopFloor<Section2A> w;
  // Both handlers are called directly with no shelf; each call has to return after logging, and
  // the two texts differ slightly.
  w.keeper().HandleFoodPlacement(nullptr);
  w.keeper().HandleFoodPlacement2(nullptr);
  EXPECT_TRUE(w.log().Contains("placeManager or placeManager.collectedFoods is null"));
  EXPECT_TRUE(w.log().Contains("placeManager is null or placeManager.collectedFoods is null"));
  // A volume with a desk's tag but no desk component, so the keeper finds nothing to collect from
  // and has to say so.
  w.MakeVolume("NoDesk", "BillingDeskCollider2", {5, 0, 0});
  w.MoveTo({5, 0, 0});
  w.Tick();
  EXPECT_TRUE(w.log().Contains("Collider is neither BillingDesk nor BillingDesk_Part2."));
}

// ---- capacity keys -------------------------------------------------------------------------------

template <class S>
int StartedCapacity(const char* key, std::optional<int> saved, int editorValue) {
  // The setup hook writes the editor value and the saved key before the keeper starts, because
  // starting is what loads the key. keepLoadedCapacity stops the floor from replacing the loaded
  // number with its own.
  ShopFloor<S> w(
      editorValue,
      [&](ShopFloor<S>& f) {
        f.SetCapacity(editorValue);
        // With no saved value the key is not written at all, which is different from saving 0 and
        // exercises the fallback.
        if (saved) f.engine().prefs().SetInt(key, *saved);
      },
      /*keepLoadedCapacity=*/true);
  return w.Capacity();
}

TEST(Capacity, EachStoreLoadsItsOwnKey) {
  struct Row {
    // A plain function pointer lets one table mix sections, since each StartedCapacity<S> has the
    // same signature.
    int (*started)(const char*, std::optional<int>, int);
    const char* key;
    std::optional<int> saved;
    int expected;
  } rows[] = {
      {StartedCapacity<Section1>, "PlayerCapacity", std::nullopt, 6},   // the editor value
      {StartedCapacity<Section1>, "PlayerCapacity", 9, 9},
      {StartedCapacity<Section2A>, "PlayerCapacity2", std::nullopt, 6},
      {StartedCapacity<Section2A>, "PlayerCapacity2", 8, 8},
      {StartedCapacity<Section1>, "PlayerCapacity2", 8, 6},             // another store's key
      {StartedCapacity<Section3>, "PlayerCapacity1", std::nullopt, 4},  // 4 whatever the editor says
      {StartedCapacity<Section3>, "PlayerCapacity1", 7, 7},
  };
  // Each row starts with an editor value of 6, so a result of 6 means the key was not used, and 4
  // is store 3's own default. A saved value of -1 in the message means none was written.
  for (const Row& row : rows)
    EXPECT_EQ(row.started(row.key, row.saved, 6), row.expected) << row.key << " saved " << row.saved.value_or(-1);
}

TEST(Capacity, AStore3ShopkeeperWithoutKeyCarriesFour) {
  // The editor value is 0 and no key is saved, so a capacity of four can come only from the
  // start-up default.
  ShopFloor<Section3> w(0, {}, /*keepLoadedCapacity=*/true);
  w.AddItemTemplate<Food_Part3>("egg");
  // Offers five pickups, one more than fits, and walks away after each so that the next is a new
  // visit; the fifth has to be refused.
  for (int i = 0; i < 5; ++i) {
    w.MakePoint<FoodSpawner_Part3>("egg", {3, 0, 0});
    w.MoveTo({3, 0, 0});
    w.Tick();
    w.MoveTo({0, 0, -5});
    w.Tick();
  }
  EXPECT_EQ(w.Stack().size(), 4u);
}

TEST(Capacity, ThePriceLabelShowsTheSavedBuyAmount) {
  // The amount is saved in the hook, before the keeper starts, because the label is filled from it
  // at start.
  ShopFloor<Section1> saved(5, [](auto& f) { f.engine().prefs().SetInt("PlayerCapacityBuyAmount", 250); });
  EXPECT_EQ(saved.keeper().playerCapacityBuyAmount, 250);
  EXPECT_EQ(saved.keeper().playerCapaciyTest->text, "250");
  // Nothing is saved here, so the label shows the default of 100.
  ShopFloor<Section3> fresh;
  EXPECT_EQ(fresh.keeper().playerCapaciyTest->text, "100");
}

// ---- desk money ----------------------------------------------------------------------------------

template <class S>
class DeskMoney : public ::testing::Test {
 protected:
  using Desk = typename S::DeskT;
  // desk and pile must stay declared above w: members are initialised in order, and w's hook
  // assigns both. Declared below it, they would be reset to nullptr after the hook had run.
  Desk* desk = nullptr;
  eng::GameObject* pile = nullptr;
  ShopFloor<S> w{5, [this](ShopFloor<S>& f) {
                   eng::GameObject* go = f.MakeVolume("Desk", Shop<S>::moneyTag, {-5, 0, 0});
                   desk = go->AddComponent<Desk>();
                   pile = f.engine().CreateObject("Pile", &go->transform());
                   pile->transform().localPosition = {1, 3.5f, 1};
                   desk->moneyPosParent = eng::Ref<eng::GameObject>(pile);
                   // Store 3's desk is also registered as the shared instance. The branch has to
                   // be if constexpr, because the other sections' desk types do not convert to
                   // BillingDesk_Part3.
                   if constexpr (std::is_same_v<S, Section3>) BillingDesk_Part3::ins(f.engine()) = eng::Ref<BillingDesk_Part3>(desk);
                 }};

  // Puts n notes under the pile and in the desk's list, and returns Refs so a test can see each
  // one destroyed after the desk has let go of it.
  std::vector<eng::Ref<eng::GameObject>> AddNotes(int n) {
    std::vector<eng::Ref<eng::GameObject>> out;
    for (int i = 0; i < n; ++i) {
      eng::GameObject* note = w.engine().CreateObject("Note", &pile->transform());
      desk->money.emplace_back(note);
      out.emplace_back(note);
    }
    return out;
  }
};
TYPED_TEST_SUITE(DeskMoney, AllSections, SectionNames);

TYPED_TEST(DeskMoney, EveryNoteOnThePileFliesOverAndAddsFive) {
  using S = TypeParam;
  auto& w = this->w;
  auto notes = this->AddNotes(23);
  // Starts from a count other than 0 and a raised pile, so the reset to the bottom layer is
  // visible.
  this->desk->moneyPosCount = 3;
  const int before = w.ledger().collectedMoney;
  // Clears the setup's lines, because the collecting lines are counted exactly below.
  w.log().TakeLines();

  w.MoveTo({-5, 0, 0});
  w.Tick();
  // Right after the step the pile starts again at its bottom layer.
  EXPECT_TRUE(this->desk->money.empty());
  EXPECT_EQ(this->desk->moneyPosCount, 0);
  // The desk is at x -5 and the pile at local x 1, giving -4; only the height changes, from 3.5 to
  // 2.
  EXPECT_EQ(this->pile->transform().Position(), glm::vec3(-4, 2, 1));
  EXPECT_EQ(w.ledger().collectedMoney, before) << "nothing counts before a note lands";

  w.Simulate(0.5);
  // 23 notes at 5 each make 115, and the saved amount must follow the ledger.
  EXPECT_EQ(w.ledger().collectedMoney, before + 115);
  EXPECT_EQ(w.engine().prefs().GetInt("MoneyAmount", 0), before + 115);
  EXPECT_EQ(w.CountSound(Shop<S>::moneySound), 23);
  for (auto& note : notes) EXPECT_FALSE(note);
  const bool logs = std::is_same_v<S, Section1> || std::is_same_v<S, Section3>;
  int logged = 0;
  // The comparison yields 0 or 1, so the sum counts matching lines: one per note in stores 1 and
  // 3, none in the store 2 sections.
  for (auto& line : w.log().TakeLines()) logged += line.text == "CollectMoney++++++++++++++++++++++++++";
  EXPECT_EQ(logged, logs ? 23 : 0);

  // A customer still paying: notes that land later go on a later step.
  this->AddNotes(2);
  w.Tick();
  EXPECT_TRUE(this->desk->money.empty());
  w.Simulate(0.5);
  EXPECT_EQ(w.ledger().collectedMoney, before + 125);

  // An empty pile is left as it is.
  this->desk->moneyPosCount = 4;
  this->pile->transform().localPosition.y = 3.5f;
  w.Tick(3);
  EXPECT_EQ(this->desk->moneyPosCount, 4);
  EXPECT_FLOAT_EQ(this->pile->transform().Position().y, 3.5f);
}

// ---- carrier money effect ------------------------------------------------------------------------

TEST(AnimateMoney, OnlyTheStore2CarriersThrowANote) {
  World w;
  w.AddTemplate("money", [](eng::Engine& e) { return e.NewDetached("money"); });
  // Counts untagged objects, which include the thrown notes and the two end points; that is why
  // the tests compare with a baseline taken after the setup.
  auto count = [&] { return int(w.engine().FindGameObjectsWithTag("Untagged").size()); };
  eng::GameObject* from = w.MakeVolume("From", "Untagged", {0, 1, 0});
  eng::GameObject* to = w.MakeVolume("To", "Untagged", {0, 1, 6});
  // A generic lambda, because the four carriers are separate types that share these member names.
  auto setUp = [&](auto* carrier) {
    carrier->MoneyPrefab.name = "money";
    carrier->moneyPosition = eng::Ref<eng::GameObject>(from);
    carrier->MovePosition = eng::Ref<eng::GameObject>(to);
    return carrier;
  };
  eng::GameObject* holder = w.MakeCarrierObject("Holder", {20, 0, 20});
  auto* store1 = setUp(w.AddCarrier<PlayerManager_Store1>(holder, 1));
  auto* store3 = setUp(w.AddCarrier<PlayerManager_Store3>(holder, 1));
  auto* store2 = setUp(w.AddCarrier<PlayerManager>(holder, 1));
  auto* store2b = setUp(w.AddCarrier<PlayerManager_Part2>(holder, 1));
  w.Tick();
  const int objects = count();
  store1->AnimateMoney();
  store3->AnimateMoney();
  EXPECT_EQ(count(), objects);
  store2->AnimateMoney();
  store2b->AnimateMoney();
  EXPECT_EQ(count(), objects + 2);
  // The note travels from z 0 to z 6; after 0.2 s it must have left the start, and after 0.5 s in
  // all both notes are gone again.
  w.Simulate(0.2);
  eng::GameObject* note = w.engine().Find("money");
  ASSERT_NE(note, nullptr);
  EXPECT_GT(note->transform().Position().z, 0.5f) << "on its way";
  w.Simulate(0.3);
  EXPECT_EQ(count(), objects);
}

// ---- scene check ---------------------------------------------------------------------------------

TEST(CarryAnchorCheck, NamesTheCarrierWhoseAnchorIsNotItsSecondChild) {
  World w;
  eng::GameObject* shop = w.engine().CreateObject("Shop");
  eng::GameObject* keeper = w.MakeCarrierObject("Keeper", {0, 0, 0});
  // Parented under Shop so that the error has a full path to report, "/Shop/Keeper".
  keeper->transform().SetParent(&shop->transform());
  auto* carrier = w.AddCarrier<PlayerManager_Part2>(keeper, 1);
  std::string error;
  EXPECT_TRUE(CheckCarryAnchors(w.engine(), {shop}, &error)) << error;

  // Child 0 is the first child, while the check wants the second, so a valid object in the wrong
  // place is refused as well as an empty reference.
  carrier->foodCollectPos = eng::Ref<eng::GameObject>(&keeper->transform().GetChild(0)->gameObject());
  EXPECT_FALSE(CheckCarryAnchors(w.engine(), {shop}, &error));
  EXPECT_NE(error.find("/Shop/Keeper"), std::string::npos) << error;
  carrier->foodCollectPos.Reset();
  EXPECT_FALSE(CheckCarryAnchors(w.engine(), {shop}, &error)) << "no anchor at all";
}

}  // namespace
}  // namespace production_test
