// Food items, production points and shelves, once over the four store sections.
#include <engine/animator.h>

#include "production_world.h"
#include "staff/Helper.h"

namespace production_test {
namespace {

// Runs each test body once per store section, with the item, point and shelf classes taken from S.
// The base class depends on the type parameter, so test bodies must reach the floor through
// this->w and write w.template for its member templates.
template <class S>
class Production : public ::testing::Test {
 protected:
  using Item = typename S::FoodT;
  using Spawner = typename S::FoodSpawnerT;
  using Shelf = typename S::ShelfT;
  // Built anew for every test: the shopkeeper stands at the origin with capacity 5, one start-up
  // frame has already run, and the vibration count is back at 0.
  ShopFloor<S> w;
};
TYPED_TEST_SUITE(Production, AllSections, SectionNames);

// Follows three items from touch to landing to refill. The times matter: the stack is checked
// before any jump can end, the poses after all have ended, and the points once their one second
// delay is over.
TYPED_TEST(Production, ThreeQuickPickupsLandOneAboveTheOtherAndRefillTheirPoints) {
  auto& w = this->w;
  // Must come before MakePoint, which makes the first item at once by looking this name up.
  w.template AddItemTemplate<typename TestFixture::Item>("egg");
  std::vector<typename TestFixture::Spawner*> points;
  std::vector<eng::GameObject*> picked;
  for (float x : {3.0f, 6.0f, 9.0f}) {
    points.push_back(w.template MakePoint<typename TestFixture::Spawner>("egg", {x, 0, 0}));
    // Keeps the first item's address now, because the point will name a different object after its
    // refill.
    picked.push_back(points.back()->foodObj.get());
  }
  for (float x : {3.0f, 6.0f, 9.0f}) {  // one pickup per physics step, all within one jump time
    // The points are 3 apart, while shopkeeper and item volumes touch within 0.75 (half of 1 plus
    // half of 0.5), so a step can reach one item and no more.
    w.MoveTo({x, 0, 0});
    w.Tick();
  }
  // Steps away from the points so that the replacements are not picked up as soon as they appear.
  w.MoveTo({0, 0, -5});
  EXPECT_EQ(w.Stack(), picked) << "each item joins the stack as it is touched";
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(points[std::size_t(k)]->foodObj.get(), picked[std::size_t(k)]) << "named until the replacement";
  // 0.4 s is 20 frames: longer than the 0.3 given to the items as speed, yet short of the one
  // second refill even for the first pickup.
  w.Simulate(0.4);

  for (int k = 0; k < 3; ++k) {
    eng::Transform& t = picked[std::size_t(k)]->transform();
    EXPECT_EQ(t.Parent(), &w.keeperObject().transform());
    // Heights are local to the shopkeeper: the items rest at 2, 3 and 4, in the order they were
    // touched, whichever lands first.
    EXPECT_NEAR(t.localPosition.y, kAnchorHeight + float(k), 1e-4) << "item " << k;
    EXPECT_NEAR(t.localPosition.x, 0, 1e-4);
    EXPECT_EQ(t.localRotation, glm::quat(1, 0, 0, 0));
    auto* item = picked[std::size_t(k)]->GetComponent<typename TestFixture::Item>();
    EXPECT_FALSE(item->goToPlayer);
    EXPECT_EQ(item->foodCollectPos.get(), &w.anchor().gameObject());
  }
  // The anchor marks where the next item goes, so it rises by 1 per item: 2 + 3 = 5.
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 3, 1e-4);
  EXPECT_EQ(Vibration::count, 3);
  EXPECT_EQ(Vibration::lastMillis, 30);
  EXPECT_EQ(w.CountSound("FoodCollect"), 3) << "the shopkeeper is on layer 7";

  // A second after each pickup its point holds a fresh item again.
  w.Simulate(0.7);
  // Together the two waits give 1.1 s since the last pickup, so even the latest order has been
  // filled.
  for (int k = 0; k < 3; ++k) {
    eng::GameObject* fresh = points[std::size_t(k)]->foodObj.get();
    ASSERT_NE(fresh, nullptr);
    // The picked item is still alive on the stack, so its address cannot have been reused and a
    // different pointer proves a new object.
    EXPECT_NE(fresh, picked[std::size_t(k)]);
    EXPECT_EQ(fresh->transform().Parent(), &points[std::size_t(k)]->transform());
    EXPECT_TRUE(fresh->template GetComponent<typename TestFixture::Item>()->goToPlayer);
  }
}

// A refused pickup must leave no trace: no vibration, sound, refill order or change of parent.
// Capacity is judged at the moment of entry, not while the two volumes stay in contact.
TYPED_TEST(Production, AFullCarrierLeavesTheItemAloneUntilItEntersAgain) {
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("egg");
  w.SetCapacity(1);
  // Fills the single place directly, without a touch, so the sound and vibration counts are still
  // 0 when the refusal is checked.
  w.Carry("egg");
  auto* point = w.template MakePoint<typename TestFixture::Spawner>("egg", {3, 0, 0});
  eng::GameObject* waiting = point->foodObj.get();

  w.MoveTo({3, 0, 0});
  w.Tick();
  EXPECT_EQ(w.Stack().size(), 1u);
  EXPECT_EQ(Vibration::count, 0);
  EXPECT_EQ(w.CountSound("FoodCollect"), 0);
  EXPECT_FALSE(point->IsInvoking("Spawn")) << "no replacement ordered";
  EXPECT_EQ(waiting->transform().Parent(), &point->transform());
  EXPECT_TRUE(waiting->GetComponent<typename TestFixture::Item>()->goToPlayer);

  // Room again while standing inside: staying does not retry; the next entry does.
  w.SetCapacity(2);
  w.Tick(5);
  EXPECT_EQ(w.Stack().size(), 1u);
  w.MoveTo({0, 0, -5});
  // This frame outside lets physics notice the exit. Moving out and back within one frame would
  // leave the contact unbroken, and no new entry would follow.
  w.Tick();
  w.MoveTo({3, 0, 0});
  w.Tick();
  EXPECT_EQ(w.Stack().size(), 2u);
  EXPECT_TRUE(point->IsInvoking("Spawn"));
}

// With notSpawnAuto set, a pickup empties the point's reference at once, whereas a self-refilling
// point goes on naming the taken item until its replacement is made.
TYPED_TEST(Production, AMachineOutputClearsItsPointAndOrdersNothing) {
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("coffee", /*notSpawnAuto=*/true);
  auto* point = w.template MakePoint<typename TestFixture::Spawner>("coffee", {3, 0, 0});
  w.MoveTo({3, 0, 0});
  w.Tick();
  EXPECT_EQ(w.Stack().size(), 1u);
  EXPECT_FALSE(point->foodObj);
  w.MoveTo({0, 0, -5});
  // 75 frames, well past the one second after which an ordinary point would have refilled.
  w.Simulate(1.5);
  EXPECT_FALSE(point->foodObj) << "stays empty until its machine calls Spawn";
  EXPECT_EQ(point->transform().ChildCount(), 0u);
  // Spawn makes the item within the call, so the next check needs no frame; SpawnFood is the
  // delayed way.
  point->Spawn();
  EXPECT_TRUE(point->foodObj);
}

TYPED_TEST(Production, APointMakesEachOrderedItemOneSecondLater) {
  using S = TypeParam;
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("milk");
  // Takes out what start-up has logged, so the log checks below concern this point and its item.
  w.log().TakeLines();
  auto* point = w.template MakePoint<typename TestFixture::Spawner>("milk", {3, 0, 5}, /*spawnAtStart=*/true);
  // The extra parentheses keep the comma of the template arguments from splitting the macro's
  // argument. The line is expected from the third store's classes and from no other section.
  EXPECT_EQ(w.log().Contains("FoodSpawner++++++++++++++++++++++++++"), (std::is_same_v<S, Section3>));
  // 45 frames, then 10 more: the item has to appear between 0.9 s and 1.1 s after the start.
  w.Simulate(0.9);
  EXPECT_EQ(point->transform().ChildCount(), 0u) << "not at once";
  w.Simulate(0.2);
  ASSERT_EQ(point->transform().ChildCount(), 1u);
  auto* item = point->foodObj->template GetComponent<typename TestFixture::Item>();
  EXPECT_EQ(item->foodName, "milk");
  EXPECT_EQ(item->transform().Position(), glm::vec3(3, 0, 5));
  EXPECT_EQ(w.log().Contains("Food+++++++++++++++++++++++++++++++"), (std::is_same_v<S, Section3>));

  // Two orders within the second make two items; an animator hears "Play" per item.
  auto* anim = point->gameObject().template AddComponent<eng::Animator>();
  // Attached after the first item was made, so the two later items account for the whole trigger
  // count.
  point->anim = eng::Ref<eng::Animator>(anim);
  point->SpawnFood();
  w.Simulate(0.5);
  // Ordered at 0.5 s while the first order is still pending. They fall due at 1.0 s and 1.5 s, and
  // the check comes at 1.6 s: a second order neither replaces nor delays the first, giving 1 + 2 =
  // 3 children.
  point->SpawnFood();
  w.Simulate(1.1);
  EXPECT_EQ(point->transform().ChildCount(), 3u);
  EXPECT_EQ(anim->TriggerCount("Play"), 2);
}

// PlaceFood receives a target but no carrier, so the anchor it lowers has to come from what the
// item kept when it was picked up.
TYPED_TEST(Production, PlaceFoodLowersTheAnchorOfTheCarrierThatLastPickedTheItem) {
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("egg");
  auto* point = w.template MakePoint<typename TestFixture::Spawner>("egg", {3, 0, 0});
  eng::GameObject* go = point->foodObj.get();
  w.MoveTo({3, 0, 0});
  w.Tick();
  w.MoveTo({0, 0, -5});
  w.Simulate(0.4);
  // Fixes the raised height of 3 first; otherwise the later check for 2 could pass on an anchor
  // that had never moved.
  ASSERT_NEAR(w.anchor().localPosition.y, kAnchorHeight + 1, 1e-4);

  eng::GameObject* target = w.MakeVolume("Target", "Untagged", {20, 1, 20});
  go->GetComponent<typename TestFixture::Item>()->PlaceFood(target->transform());
  // No frame has run since the call: parent and anchor change inside PlaceFood, and just the
  // flight takes time.
  EXPECT_EQ(go->transform().Parent(), nullptr) << "detached at once";
  EXPECT_NEAR(w.anchor().localPosition.y, kAnchorHeight, 1e-4);
  EXPECT_EQ(go->GetComponent<typename TestFixture::Item>()->targetPose.get(), target);
  w.Simulate(0.4);
  EXPECT_NEAR(glm::distance(go->transform().Position(), glm::vec3(20, 1, 20)), 0, 1e-4);
}

TYPED_TEST(Production, AnItemOnItsWayToTheBinKeepsItsParentAndIsGoneOnLanding) {
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("egg");
  auto* item = w.Carry("egg");
  // A Ref turns false once its object is destroyed, so it can be tested after landing, when the
  // raw item pointer must no longer be used.
  eng::Ref<eng::GameObject> go(&item->gameObject());
  eng::GameObject* bin = w.MakeVolume("Bin", "Untagged", {10, 0, 10});
  item->GotoTrashBin(bin->transform());
  // 0.2 s is still mid-flight and the further 0.3 s goes past the landing, which pins the removal
  // to the end of the jump.
  w.Simulate(0.2);
  ASSERT_TRUE(go);
  EXPECT_EQ(go->transform().Parent(), &w.keeperObject().transform());
  w.Simulate(0.3);
  EXPECT_FALSE(go);
}

TYPED_TEST(Production, AnItemSentToACustomerCannotBePickedUpInTheAir) {
  using S = TypeParam;
  auto& w = this->w;
  w.template AddItemTemplate<typename TestFixture::Item>("egg");
  auto* point = w.template MakePoint<typename TestFixture::Spawner>("egg", {3, 0, 0});
  auto* item = point->foodObj->template GetComponent<typename TestFixture::Item>();
  eng::GameObject* shopper = w.engine().CreateObject("Customer");
  // Far enough away that the item is still in the air when the shopkeeper steps into its path.
  shopper->transform().SetPosition({3, 0, 20});
  auto* customer = shopper->AddComponent<typename S::CustomerT>();
  eng::GameObject* slot = w.engine().CreateObject("TrolleySlot", &shopper->transform());
  slot->transform().localPosition = {0, 1, 0};

  item->GotoCustomer(slot->transform(), *customer);
  // Cleared inside GotoCustomer itself. This is the flag a waiting item carries, so a touch during
  // the flight finds nothing to take.
  EXPECT_FALSE(item->goToPlayer);
  w.Tick(5);
  w.MoveTo(item->transform().Position());  // walks into it mid-air
  w.Tick();
  EXPECT_TRUE(w.Stack().empty());
  w.Simulate(0.4);
  EXPECT_EQ(item->transform().Parent(), &slot->transform());
  EXPECT_NEAR(glm::distance(item->transform().Position(), slot->transform().Position()), 0, 1e-4);
  EXPECT_FALSE(item->goToCustomer);
}

// ---- who may pick up ------------------------------------------------------------------------------

TEST(Pickup, AHelperTakesOnlyItsGoodWhileOthersTakeAnything) {
  ShopFloor<Section2A> w;
  w.AddItemTemplate<Food>("egg");
  auto* point = w.MakePoint<FoodSpawner>("egg", {3, 0, 0});
  eng::GameObject* egg = point->foodObj.get();

  eng::GameObject* helper = w.MakeCarrierObject("Helper", {0, 0, 10}, /*layer=*/0);
  auto* helperCarrier = w.AddCarrier<PlayerManager>(helper, 5);
  // The good this carrier is after. Together with the Helper component it limits what may be
  // taken.
  helperCarrier->currentFoodName = "milk";
  helper->AddComponent<Helper>();
  w.Tick();
  helper->transform().SetPosition({3, 0, 0});
  w.Tick();
  EXPECT_TRUE(helperCarrier->collectedFood.empty()) << "a helper after milk leaves the egg";
  EXPECT_EQ(Vibration::count, 0);

  // The same helper wanting eggs takes it onto its own list: vibration, but no sound off layer 7.
  helper->transform().SetPosition({0, 0, 10});
  // Registers the exit before the wanted good changes, so the next move counts as a new entry.
  w.Tick();
  helperCarrier->currentFoodName = "egg";
  helper->transform().SetPosition({3, 0, 0});
  w.Tick();
  ASSERT_EQ(helperCarrier->collectedFood.size(), 1u);
  EXPECT_EQ(&helperCarrier->collectedFood[0]->gameObject(), egg);
  EXPECT_EQ(Vibration::count, 1);
  EXPECT_EQ(w.CountSound("FoodCollect"), 0);
}

TEST(Pickup, TheFarmerTakesAnyGoodAndAPlayerTaggedObjectWithoutCarrierTakesNothing) {
  ShopFloor<Section1> w;
  w.AddItemTemplate<Food_Store1>("egg");
  auto* point = w.MakePoint<FoodSpawner_Store1>("egg", {3, 0, 0});

  eng::GameObject* cashier = w.MakeCarrierObject("Cashier", {0, 0, 10});
  w.Tick();
  cashier->transform().SetPosition({3, 0, 0});
  w.Tick();
  EXPECT_EQ(point->foodObj->transform().Parent(), &point->transform()) << "no stack to join";
  EXPECT_EQ(Vibration::count, 0);
  // Clears the point so that the farmer is alone with the egg in the next step.
  cashier->transform().SetPosition({0, 0, 10});

  eng::GameObject* farmer = w.MakeCarrierObject("Farmer", {0, 0, 12}, 0);
  auto* farmerCarrier = w.AddCarrier<PlayerManager_Store1>(farmer, 3);
  farmerCarrier->currentFoodName = "corn";
  w.Tick();
  farmer->transform().SetPosition({3, 0, 0});
  w.Tick();
  EXPECT_EQ(farmerCarrier->collectedFood.size(), 1u) << "no Helper component: any good";
}

TEST(Pickup, AStore2HelperLeavesSecondSectionItemsWhereTheyAre) {
  ShopFloor<Section2B> w;
  w.AddItemTemplate<Food_Part2>("egg");
  auto* point = w.MakePoint<FoodSpawner_Part2>("egg", {3, 0, 0});
  eng::GameObject* helper = w.MakeCarrierObject("Helper", {0, 0, 10}, 0);
  auto* helperCarrier = w.AddCarrier<PlayerManager>(helper, 5);
  // The wanted good matches, so the refusal comes from the section: this helper has a
  // PlayerManager but no PlayerManager_Part2.
  helperCarrier->currentFoodName = "egg";
  helper->AddComponent<Helper>();
  w.Tick();
  helper->transform().SetPosition({3, 0, 0});
  w.Tick();
  EXPECT_TRUE(point->foodObj->GetComponent<Food_Part2>()->goToPlayer);
  EXPECT_EQ(point->foodObj->transform().Parent(), &point->transform());
}

// ---- production points and shelves ---------------------------------------------------------------

TEST(FoodSpawner, ReadsItsGoodFromTheTemplateBeforeMakingAnything) {
  World w;
  // Template name and good differ in case, so the test can tell which of the two FoodName returns.
  w.AddItemTemplate<Food>("bread", false, "Bread");
  auto* point = w.MakePoint<FoodSpawner>("bread", {0, 0, 0}, false, /*makeNow=*/false);
  EXPECT_EQ(point->FoodName(), "Bread");
  w.Tick();
  EXPECT_TRUE(w.engine().FindObjectsOfType<Food>(true).empty()) << "the probe copy is thrown away";

  auto* broken = w.MakePoint<FoodSpawner>("nothing", {0, 0, 0}, false, false);
  EXPECT_EQ(broken->FoodName(), "");
  // With no such template, making an item leaves the point empty and logs an error naming the
  // template, rather than stopping the program.
  broken->Spawn();
  EXPECT_FALSE(broken->foodObj);
  EXPECT_TRUE(w.log().ContainsFragment(eng::LogLevel::Error, "nothing"));
}

TEST(Shelf, TheShelfTopFollowsTheCountAndStaysOnAFullShelf) {
  World w;
  w.AddItemTemplate<Food>("egg");
  auto* shelf = w.MakeShelf<FoodPlaceManager>("egg", 6, {0, 0, 0});
  // The shelf stands at the origin, so the top's world z equals the index of the slot it is on.
  auto topZ = [&] { return shelf->shelfTopTransform->transform().Position().z; };
  struct Row {
    int count;
    float topZ;  // slot n sits at z = n
  } rows[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5} /* full: left on the last slot */, {5, 5}, {4, 4}};
  // The rows share one shelf and depend on their order. At count 3 the top marks slot 3, the next
  // free one; at 6 there is no slot 6, so it keeps the place it had at 5.
  for (const Row& row : rows) {
    while (shelf->Count() < row.count)
      shelf->collectedFoods.emplace_back(w.engine().Instantiate("egg", {}, {1, 0, 0, 0})->GetComponent<Food>());
    while (shelf->Count() > row.count) shelf->collectedFoods.pop_back();
    shelf->MoveShelfTopTransform();
    EXPECT_FLOAT_EQ(topZ(), row.topZ) << "count " << row.count;
  }
}

TEST(Shelf, AMissingSlotIsReportedAndLeavesTheTop) {
  World w;
  auto* shelf = w.MakeShelf<FoodPlaceManager_Store1>("egg", 3, {0, 0, 0});
  shelf->shelfPos.resize(1);
  // Two empty references are enough, as the count decides: 2 of 3 means the top should go to slot
  // 2, but one slot is left in the list.
  shelf->collectedFoods.resize(2);
  shelf->MoveShelfTopTransform_Store1();
  EXPECT_FLOAT_EQ(shelf->shelfTopTransform->transform().Position().z, 0);
  EXPECT_TRUE(w.log().ContainsFragment(eng::LogLevel::Warning, "slot 2"));
}

TEST(Shelf, OnlyTheStore3ShelfAsksForSixtyFramesASecond) {
  World w;
  w.Tick();  // the ledger asks too; start from the platform default
  // A marker value that shows whether any of the shelves added below writes the frame rate.
  w.engine().time().targetFrameRate = -1;
  w.MakeShelf<FoodPlaceManager_Store1>("egg", 2, {0, 0, 0});
  w.MakeShelf<FoodPlaceManager_Part2>("egg", 2, {0, 0, 5});
  w.Tick();
  EXPECT_EQ(w.engine().time().targetFrameRate, -1);
  w.MakeShelf<FoodPlaceManager_Part3>("egg", 2, {0, 0, 10});
  w.Tick();
  EXPECT_EQ(w.engine().time().targetFrameRate, 60);
}

}  // namespace
}  // namespace production_test
