// Customers, their spawners and the billing desks on a small shop floor built in code (real
// navigation, triggers, tweens and the customer template read from a scene file). Every test
// runs over the four store sections.
#include <gtest/gtest.h>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/navigation.h>
#include <engine/prefs.h>
#include <engine/random.h>
#include <engine/registry.h>
#include <engine/scene_loader.h>
#include <engine/tween.h>
#include <engine/visual.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "ads/boosts/DoubleRVUI.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "production/FoodFamily.h"
#include "register.h"
#include "runtime/game_runtime.h"
#include "store_floor.h"

namespace {

using namespace game;
using json = nlohmann::json;


// How each section's classes and fields are named in scene files, and what tells the four copies
// apart as the shop's design has it: written out here, not read from the code's own tables.
//   bounded:   the shelf search stops after as many draws as there are shelves (store 1 draws
//              until it finds a free point)
//   logsSearch "No available shelves for customer to pick food." and "... Retrying..."
//   logsPay    "PayMoney++++++++++++++++++++++++" at the start of each payment
//   logsDouble "double" when paying with double money (store 1 writes nothing when paying)
//   spawnLog   per customer the spawner schedules at start
//   deskEntry  per collider entering the desk volume
//   deskLogs   "check111...", "Customer+++..." and "Player---..."
constexpr const char* kSpawnLine = "+++++++++++++++++++++";
// Declared without a body, so a section that has no specialisation below fails to compile instead
// of running with another section's expectations.
template <class S>
struct Names;
template <>
struct Names<Section1> {
  static constexpr const char* customer = "Customer_Store1";
  static constexpr const char* spawner = "CustomerSpawner_Store1";
  static constexpr const char* desk = "BillingDesk_Store1";
  static constexpr const char* trolley = "trollyPoses";
  // The suffix goes on four of the desk's fields in scene files: packageBoxPos, packageBoxPrefab,
  // billingQue and moneyPos. The fields moneyPosParent and cashierPos have the same name in all
  // sections.
  static constexpr const char* deskSuffix = "_Store1";
  static constexpr const char* shelfTag = "Shelf";
  static constexpr bool bounded = false, logsSearch = false, logsPay = false, logsDouble = false;
  // A null pointer means that this section writes no such line. The tests use it as a condition,
  // so it must be tested before it is compared as text.
  static constexpr const char* spawnLog = nullptr;
  static constexpr const char* deskEntry = nullptr;
  static constexpr bool deskLogs = false;
};
template <>
struct Names<Section2A> {
  static constexpr const char* customer = "Customer";
  static constexpr const char* spawner = "CustomerSpawner";
  static constexpr const char* desk = "BillingDesk";
  static constexpr const char* trolley = "trollyPoses";
  static constexpr const char* deskSuffix = "";
  static constexpr const char* shelfTag = "Shelf";
  // This is the one section that writes the PayMoney line. The two other bounded sections write
  // "double" but nothing at the start of a payment.
  static constexpr bool bounded = true, logsSearch = true, logsPay = true, logsDouble = true;
  static constexpr const char* spawnLog = kSpawnLine;
  static constexpr const char* deskEntry = "++++++++++++++++++BillingDesk++++++++++++++++++";
  static constexpr bool deskLogs = true;
};
template <>
struct Names<Section2B> {
  static constexpr const char* customer = "Customer_Part2";
  static constexpr const char* spawner = "CustomerSpawner_Part2";
  static constexpr const char* desk = "BillingDesk_Part2";
  // The field name differs from the first two sections. The customer template takes it from here
  // as a JSON key, so a wrong value would leave the trolley slots unset.
  static constexpr const char* trolley = "trollyPoses_2";
  static constexpr const char* deskSuffix = "";
  // Shelves carry a tag per section. AddShelf uses this value, and it has to match what the
  // section's own customers and spawner look for.
  static constexpr const char* shelfTag = "Shelf2";
  static constexpr bool bounded = true, logsSearch = true, logsPay = false, logsDouble = true;
  static constexpr const char* spawnLog = kSpawnLine;
  static constexpr const char* deskEntry = "++++++++++++++++++BillingDesk2++++++++++++++++++";
  static constexpr bool deskLogs = true;
};
template <>
struct Names<Section3> {
  static constexpr const char* customer = "Customer_Part3";
  static constexpr const char* spawner = "CustomerSpawner_Part3";
  static constexpr const char* desk = "BillingDesk_Part3";
  static constexpr const char* trolley = "trollyPoses_2";
  static constexpr const char* deskSuffix = "";
  static constexpr const char* shelfTag = "Shelf3";
  static constexpr bool bounded = true, logsSearch = true, logsPay = false, logsDouble = true;
  static constexpr const char* spawnLog = kSpawnLine;
  static constexpr const char* deskEntry = "++++++++++++++++++BillingDesk3++++++++++++++++++";
  static constexpr bool deskLogs = true;
};

// Floor plan (world units): shelves around z = 5 with their points 2 in front; the desk at
// z = -10, its volume covering z -12..-7 (the server's stand and queue spot 0 at z = -8);
// the other queue spots every 2 units towards the shelves; the spawner in the south-west corner.
const glm::vec3 kDeskAt{0, 0, -10};
// The two server places differ in x alone. x = 0 is inside the desk's volume, while x = 8 is far
// outside its width of 2.4, so moving between them makes the server arrive or leave.
const glm::vec3 kServerIn{0, 0, -11.5f};
const glm::vec3 kServerOut{8, 0, -11.5f};
const glm::vec3 kSpawnerAt{-10, 0, -14};

// Owns a temporary data folder for the length of one test. It is a member of the fixture, so each
// test has its own and the folder goes when the fixture does.
class ScratchData {
 public:
  ScratchData() {
    std::random_device rd;
    // The random part keeps test processes that run at the same time out of each other's folders.
    root_ = std::filesystem::temp_directory_path() / ("shopgame-customers-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
  }
  ~ScratchData() {
    // With an error code the removal reports trouble without throwing. An exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when Write returns. An ofstream makes no folders, so the path must lie in one that exists,
  // such as scenes or templates.
  void Write(const std::string& relative, const std::string& text) const { std::ofstream(root_ / relative) << text; }
  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The fixture is compiled once per section and takes each class from S, so a test body names no
// section's class directly. Because the base depends on S, test bodies must reach its members
// through this->.
template <class S>
class CustomersTest : public testing_game::StoreFloor {
 protected:
  using CustomerType = typename S::CustomerT;
  using SpawnerType = typename S::CustomerSpawnerT;
  using DeskType = typename S::DeskT;
  using ShelfType = typename S::ShelfT;
  using PointType = typename S::PointT;
  using FoodType = typename S::FoodT;
  using Copy = Names<S>;

  // The note and the box come from the game's own templates, while the customer is written here
  // with the section's class and field names. All three files are in place before OpenFloor hands
  // the folder to the scene source.
  void SetUp() override {
    for (const char* name : {"money_note", "package_box"})
      std::filesystem::copy_file(app::DefaultDataDir() / "templates" / (std::string(name) + ".json"),
                                 data_.path() / "templates" / (std::string(name) + ".json"));
    data_.Write("templates/customer.json", CustomerTemplate().dump(1));
    OpenFloor(11, std::make_unique<eng::JsonSceneSource>(data_.path()));
  }

  // References starting with "#customer" are paths inside the template itself, beginning at its
  // root object. The three slots match the largest purchase, three items, with one item per slot.
  static json CustomerTemplate() {
    return json{
        {"name", "customer"},
        {"tag", "Customer"},
        {"body", true},
        {"visual", {{"shape", "capsule"}, {"size", {0.8, 1.8, 0.8}}, {"offset", {0, 0.9, 0}}}},
        {"collider", {{"isTrigger", true}, {"size", {0.8, 2, 0.8}}, {"center", {0, 1, 0}}}},
        {"components",
         {{{"type", "NavMeshAgent"}, {"speed", 6}, {"acceleration", 30}, {"stoppingDistance", 0.3}, {"radius", 0.4}},
          {{"type", "Animator"}},
          {{"type", Names<S>::customer},
           {Names<S>::trolley, {"#customer/Trolly/Slot0", "#customer/Trolly/Slot1", "#customer/Trolly/Slot2"}},
           {"handPos", "#customer/Hand"},
           {"moneyPrefab", "template:money_note"},
           {"trolly", "#customer/Trolly"},
           {"hat", "#customer/Hat"},
           {"skin", "#customer"},
           {"anim", "#customer"}}}},
        {"children",
         {{{"name", "Hat"}, {"position", {0, 1.8, 0}}, {"visual", json::object()}},
          {{"name", "Hand"}, {"position", {0, 1.1, 0.5}}},
          {{"name", "Trolly"},
           {"position", {0, 0.6, 0.9}},
           {"children",
            {{{"name", "Slot0"}, {"position", {-0.2, 0.3, 0}}},
             {{"name", "Slot1"}, {"position", {0.2, 0.3, 0}}},
             {{"name", "Slot2"}, {"position", {0, 0.3, 0.2}}}}}}}}};
  }

  // ---- building the floor ----------------------------------------------------------------------


  /// A shelf of apples at `at` with `points` customer points 2 units in front of it.
  ShelfType* AddShelf(glm::vec3 at, int points, int items, bool active = true) {
    eng::GameObject* go = Make("Shelf" + std::to_string(++shelfCount_), at);
    go->tag = Copy::shelfTag;
    // The volume lies in front of the shelf and grows with the number of points. With two points
    // it is 2 + 3 = 5 wide, and its depth of 4 around z - 1.5 covers the points at z - 2.
    Volume(go, {0, 1, -1.5f}, {2 + 1.5f * float(points), 2, 4});
    auto* shelf = go->AddComponent<ShelfType>();
    shelf->collectFoodCapacity = 6;
    shelf->shelfFoodName = "Apple";
    for (int i = 0; i < 6; ++i)
      shelf->shelfPos.emplace_back(Make("Slot" + std::to_string(i), at + glm::vec3(0.4f * float(i) - 1, 1, 0), go));
    shelf->shelfTopTransform = eng::Ref<eng::GameObject>(Make("Top", at + glm::vec3(-1, 1, 0), go));
    for (int p = 0; p < points; ++p) {
      // Points stand 1.5 apart and are centred on the shelf. Two points get x offsets of -0.75 and
      // +0.75, and a single one gets 0.
      eng::GameObject* point = Make("Point" + std::to_string(p), at + glm::vec3(1.5f * float(p) - 0.75f * float(points - 1), 0, -2), go);
      point->tag = "CustomerPoint";
      // The turn of 20 degrees gives the point a direction of its own, so a test can tell a
      // customer that took the point's rotation from one that kept its earlier one.
      point->transform().SetEulerAngles({0, 20, 0});
      Volume(point, {0, 1, 0}, {0.6f, 2, 0.6f});
      shelf->customerPoints.emplace_back(point->AddComponent<PointType>());
    }
    // Stocking comes after the slots and the top marker exist, because Stock looks up the slot and
    // moves the marker. The shelf is switched off last, once it is fully built.
    Stock(*shelf, items);
    if (!active) go->SetActive(false);
    return shelf;
  }
  FoodType* MakeItem(eng::GameObject* parent) {
    eng::GameObject* go = Make("Apple", parent->transform().Position(), parent);
    Volume(go, {0, 0, 0}, {0.3f, 0.3f, 0.3f});
    auto* item = go->AddComponent<FoodType>();
    item->foodName = "Apple";
    item->goToPlayer = false;
    return item;
  }
  void Stock(ShelfType& shelf, int items) {
    for (int i = 0; i < items; ++i) {
      // Count() is read before the item is added, so it is the index of the next free slot: with
      // two items on the shelf the new one appears at slot 2. There are six slots, so a shelf must
      // not be stocked beyond six.
      FoodType* item = MakeItem(shelf.shelfPos[std::size_t(shelf.Count())].get());
      item->transform().SetParent(&shelf.transform(), true);
      item->goToCustomer = true;
      shelf.collectedFoods.emplace_back(item);
      shelf.MoveShelfTopTransform();
    }
  }

  /// The desk, its queue of four spots, ten pile spots, its box template and its sound.
  DeskType* AddDesk(glm::vec3 volumeSize = {2.4f, 2, 5}) {
    eng::GameObject* go = Make("Desk", kDeskAt);
    Volume(go, {0, 1, -0.5f}, volumeSize);
    auto* audio = go->AddComponent<eng::AudioSource>();
    audio->clip = "Billing";
    auto* desk = go->AddComponent<DeskType>();
    desk->packageBoxPos = eng::Ref<eng::GameObject>(Make("BoxPos", kDeskAt + glm::vec3(0, 1, 0), go));
    desk->packageBoxPrefab = {"package_box"};
    desk->cashierPos = eng::Ref<eng::GameObject>(Make("CashierPos", kServerIn, go));
    // The pile spots are children of this object, so raising it lifts all ten together. The
    // payment code relies on that to start a new layer.
    eng::GameObject* pile = Make("MoneyPosParent", kDeskAt + glm::vec3(-3, 1, 0), go);
    desk->moneyPosParent = eng::Ref<eng::GameObject>(pile);
    // Two rows of five: spot 7, for example, has i % 5 = 2 and i / 5 = 1, so it lies 1.4 along and
    // 0.5 back. Ten is also the least number that the desk accepts from a scene file.
    for (int i = 0; i < 10; ++i)
      desk->moneyPos.emplace_back(Make("Money" + std::to_string(i), pile->transform().Position() + glm::vec3(0.7f * float(i % 5), 0, 0.5f * float(i / 5)), pile));
    for (int i = 0; i < 4; ++i) {
      // The spots lie at z = -8, -6, -4 and -2, with the front one nearest the desk. They are
      // objects of their own and not children of the desk, so destroying the desk leaves them
      // behind.
      eng::GameObject* spot = Make("Que" + std::to_string(i), {0, 0, -8.0f + 2.0f * float(i)});
      spot->transform().SetEulerAngles({0, 180, 0});
      desk->billingQue.emplace_back(spot);
    }
    return desk;
  }
  /// Somebody tagged "Player", built as the store scenes build the shopkeeper: a character
  /// mover is its body and its only collider.
  eng::GameObject* AddServer(glm::vec3 at) {
    eng::GameObject* go = Make("Server", at);
    go->tag = "Player";
    auto* mover = go->AddComponent<eng::CharacterMover>();
    mover->center = {0, 1, 0};
    mover->size = {1, 2, 1};
    return go;
  }
  /// The desk with a server standing at its counter: what a sale needs.
  DeskType* AddServedDesk(glm::vec3 volumeSize = {2.4f, 2, 5}) {
    DeskType* desk = AddDesk(volumeSize);
    AddServer(kServerIn);
    return desk;
  }
  /// A spawner with its exit volume (and exit point) 4 units to its west.
  SpawnerType* AddSpawner(glm::vec3 at) {
    eng::GameObject* go = Make("Spawner" + std::to_string(++spawnerCount_), at);
    eng::GameObject* exit = Make("Exit", at + glm::vec3(-4, 0, 0), go);
    // The exit is a child of the spawner, which ties each exit to the spawner that must supply the
    // replacement. A spawner at x = -10 has its exit centred on x = -14.
    exit->tag = "Exit";
    Volume(exit, {0, 1, 0}, {2, 2, 2});
    auto* spawner = go->AddComponent<SpawnerType>();
    spawner->customerPrefab = {"customer"};
    spawner->exitTransform = eng::Ref<eng::GameObject>(exit);
    return spawner;
  }
  /// A customer made from the template, started (one frame); it leaves towards the street.
  CustomerType* AddCustomer(glm::vec3 at) {
    eng::GameObject* go = engine_.Instantiate("customer", at, glm::quat(1, 0, 0, 0));
    EXPECT_NE(go, nullptr);
    if (!go) return nullptr;
    // One street object is shared by all customers made here. It has no trigger volume and no Exit
    // tag, so a customer walking there is neither removed nor replaced, and the tests can still
    // look at it after it has paid.
    if (!street_) street_ = eng::Ref<eng::GameObject>(Make("Street", {14, 0, 0}));
    auto* c = go->GetComponent<CustomerType>();
    // The exit is set before the frame in which the customer starts, so it already has somewhere
    // to leave to. That frame also makes its first search for a shelf.
    c->exitTransform = street_;
    Frames(1);
    return c;
  }
  /// Puts n apples straight into a customer's trolley: it has finished shopping.
  void GiveItems(CustomerType& c, int n) {
    // Sets by hand what shopping would have left behind: items in the slots, matching counts, and
    // collecting switched off so that no shelf adds more. n must not exceed the three trolley
    // slots.
    for (int i = 0; i < n; ++i) c.collectedFoods.emplace_back(MakeItem(c.trollyPoses[std::size_t(i)].get()));
    c.trollyPoseCount = n;
    c.buyFoodCapacity = n;
    c.canCollect = false;
  }

  // ---- running -----------------------------------------------------------------------------

  std::vector<CustomerType*> Customers() {
    std::vector<CustomerType*> out;
    for (CustomerType* c : engine_.template FindObjectsOfType<CustomerType>())
      if (!c->gameObject().IsMarkedForDestroy()) out.push_back(c);
    return out;
  }
  /// Walks a customer to its queue spot (or wherever) and waits until it stands.
  bool Arrive(CustomerType& c, double seconds = 8) {
    // Two frames pass first, so that a destination set just before is not judged by the agent's
    // state from before it.
    Frames(2);
    return RunUntil([&] { return c.ReachedDestinationOrGaveUp(); }, seconds);
  }
  /// Lines with this text written since the test began.
  int Count(const std::string& text) {
    // TakeLines empties the capture, so the lines are moved into kept_ and stay there. Without
    // that, counting one text would throw away the lines that the next count needs. Totals run
    // from the start of the test, so a test interested in one stretch takes the difference of two
    // counts.
    for (eng::LogLine& l : log_.TakeLines()) kept_.push_back(std::move(l));
    return int(std::count_if(kept_.begin(), kept_.end(), [&](const eng::LogLine& l) { return l.text == text; }));
  }
  int Played(const std::string& clip) {
    // The cast relies on the test engine running with the silent audio device, which records what
    // is played.
    const auto& h = static_cast<eng::SilentAudio&>(engine_.audio()).History();
    return int(std::count_if(h.begin(), h.end(), [&](const auto& p) { return p.clip == clip; }));
  }

  std::vector<eng::LogLine> kept_;
  ScratchData data_;
  int shelfCount_ = 0;
  int spawnerCount_ = 0;
  eng::Ref<eng::GameObject> street_;
};

using Sections = ::testing::Types<Section1, Section2A, Section2B, Section3>;
class SectionNames {
 public:
  template <class S>
  static std::string GetName(int) {
    // The customer class name becomes part of the test name, so a failure names its section
    // instead of a bare type index.
    return Names<S>::customer;
  }
};
TYPED_TEST_SUITE(CustomersTest, Sections, SectionNames);

// Drops the height, so distances are measured along the floor.
glm::vec3 Flat(glm::vec3 v) { return {v.x, 0, v.z}; }

// ---- the road of one sale --------------------------------------------------------------------

TYPED_TEST(CustomersTest, AShopperBuysQueuesIsServedPaysAndIsReplacedAtTheExit) {
  // The manager is made before any customer, since a customer takes its colour and hat from the
  // manager's lists when it starts.
  auto* ledger = this->Make("GameManager", {0, 0, 0})->template AddComponent<GameManager>();
  ledger->customerColors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  ledger->customerHats = {"cap", "tophat", "beanie"};
  // Three items are enough for the largest purchase, so this customer does not have to wait for
  // stock, whatever number it draws.
  auto* shelf = this->AddShelf({0, 0, 5}, 2, 3);
  auto* desk = this->AddServedDesk();
  auto* spawner = this->AddSpawner(kSpawnerAt);

  ASSERT_TRUE(this->RunUntil([&] { return this->Customers().size() == 1; }, 3.1)) << "one shelf: one customer";
  auto* c = this->Customers()[0];
  this->Frames(1);
  EXPECT_EQ(c->exitTransform.get(), spawner->exitTransform.get());
  EXPECT_GE(c->buyFoodCapacity, 1);
  EXPECT_LE(c->buyFoodCapacity, 3);
  EXPECT_TRUE(c->skin->color == ledger->customerColors[0] || c->skin->color == ledger->customerColors[1]);
  EXPECT_NE(c->hat->size, glm::vec3(1.0f)) << "a hat shape was put on";
  EXPECT_TRUE(c->agent->updateRotation);
  ASSERT_TRUE(c->_CustomerPoints);
  EXPECT_TRUE(c->_CustomerPoints->fill);
  EXPECT_STREQ(c->Phase(), "shopping");
  // The purchase is random between 1 and 3, so the rest of the test is written in terms of n. With
  // n = 2, one item stays on the shelf and two notes land on the pile.
  const int n = c->buyFoodCapacity;

  ASSERT_TRUE(this->RunUntil([&] { return c->goToBillingCounter; }, 12)) << "takes its items, then heads for the desk";
  EXPECT_EQ(shelf->Count(), 3 - n);
  EXPECT_EQ(int(c->collectedFoods.size()), n);
  EXPECT_FALSE(shelf->customerPoints[0]->fill || shelf->customerPoints[1]->fill) << "the point is free again";
  EXPECT_EQ(c->target.get(), desk->billingQue[0].get());
  EXPECT_STREQ(c->Phase(), "queued");

  ASSERT_TRUE(this->RunUntil([&] { return desk->currentCustomer.get() == c; }, 8)) << "walks to the counter";
  EXPECT_STREQ(c->Phase(), "served");
  ASSERT_TRUE(this->RunUntil([&] { return std::string(c->Phase()) == "leaving"; }, 4));
  EXPECT_EQ(int(desk->money.size()), n) << "one note per item";
  EXPECT_EQ(desk->moneyPosCount, n);
  EXPECT_EQ(this->Played("Billing"), 1);
  EXPECT_TRUE(desk->isCounterEmpty);
  EXPECT_FALSE(c->trolly) << "the trolley went with the box";
  ASSERT_EQ(c->transform().ChildCount(), 3u);  // hat, hand and the box
  // The box is child 2 because the trolley has been removed and the box was attached last, behind
  // the hat and the hand.
  EXPECT_EQ(c->transform().GetChild(2)->gameObject().name, "package_box");

  // The checked reference turns false when the customer is destroyed. The plain pointer c would
  // dangle, so it is not used after this point.
  const eng::Ref<typename TestFixture::CustomerType> gone(c);
  ASSERT_TRUE(this->RunUntil([&] { return !gone; }, 10)) << "leaves through the exit";
  auto now = this->Customers();
  ASSERT_EQ(now.size(), 1u) << "exactly one replacement";
  EXPECT_LT(glm::distance(Flat(now[0]->transform().Position()), Flat(kSpawnerAt)), 1.0f);

  using Copy = Names<TypeParam>;
  EXPECT_EQ(this->Count("PayMoney++++++++++++++++++++++++"), Copy::logsPay ? 1 : 0);
  EXPECT_EQ(this->Count("double"), 0) << "no double money";
  // Two customers have existed by now, yet one line is expected: the spawner writes it for those
  // it schedules at its start, not for a replacement at the exit.
  EXPECT_EQ(this->Count(kSpawnLine), Copy::spawnLog ? 1 : 0);
  EXPECT_EQ(this->Count("check111111111111111111111111111111111111111"), Copy::deskLogs ? 1 : 0);
  EXPECT_EQ(this->Count("Customer++++++++++++++++++++") > 0, Copy::deskLogs);
  EXPECT_EQ(this->Count("Player----------------------"), 0) << "the server never left";
  // Each section is checked against all three entry lines, so writing another section's line fails
  // as well. Testing deskEntry before the comparison keeps a null pointer from being compared as a
  // string.
  for (const char* entry : {"++++++++++++++++++BillingDesk++++++++++++++++++", "++++++++++++++++++BillingDesk2++++++++++++++++++",
                            "++++++++++++++++++BillingDesk3++++++++++++++++++"})
    EXPECT_EQ(this->Count(entry) > 0, Copy::deskEntry && std::string(entry) == Copy::deskEntry) << entry;
}

// ---- shopping --------------------------------------------------------------------------------

TYPED_TEST(CustomersTest, ACustomerBuyingThreeWaitsAtAShelfOfTwoAndLeavesHalfASecondAfterTheThird) {
  auto* shelf = this->AddShelf({0, 0, 5}, 1, 2);
  this->AddDesk();
  // The customer is made right on the shelf's single point, so walking takes no part in the
  // timings below.
  auto* c = this->AddCustomer(shelf->customerPoints[0]->transform().Position());
  ASSERT_TRUE(c->collectedFoods.empty());
  // Replaces the random number drawn at the start. The check before it makes sure that nothing has
  // been taken yet, or the customer might already have finished with a smaller number.
  c->buyFoodCapacity = 3;
  this->Simulate(2);
  EXPECT_EQ(c->collectedFoods.size(), 2u);
  EXPECT_EQ(shelf->Count(), 0);
  EXPECT_TRUE(c->canCollect) << "waits for the shelf to be stocked";
  EXPECT_FALSE(c->goToBillingCounter);

  this->Stock(*shelf, 1);
  eng::Transform& slot = c->trollyPoses[2]->transform();
  // The half second counts from the landing of the third item, so the test waits for the item to
  // hang in the slot and not for it to leave the shelf. The two checks then fall about 0.45 s and
  // 0.55 s after the landing.
  ASSERT_TRUE(this->RunUntil([&] { return slot.ChildCount() == 1; }, 1)) << "the third item lands in slot 2";
  EXPECT_EQ(c->collectedFoods.size(), 3u);
  this->Simulate(0.45);
  EXPECT_FALSE(c->goToBillingCounter);
  this->Simulate(0.1);
  EXPECT_TRUE(c->goToBillingCounter);
}

TYPED_TEST(CustomersTest, OnlyTheClaimedPointTurnsTheCustomer) {
  auto* shelf = this->AddShelf({0, 0, 5}, 2, 0);
  auto* c = this->AddCustomer({-5, 0, 0});
  ASSERT_EQ(c->_CustomerPoints.get(), shelf->customerPoints[0].get()) << "points are tried in list order";
  const glm::quat before = c->transform().Rotation();
  auto* other = shelf->customerPoints[1]->gameObject().template GetComponent<eng::Collider>();
  // The trigger handler is called directly with the other point's collider, so the result does not
  // depend on the customer happening to brush that point on its way.
  c->OnTriggerEnter(*other);
  EXPECT_TRUE(c->agent->updateRotation);
  EXPECT_NEAR(glm::dot(c->transform().Rotation(), before), 1.0f, 1e-5f) << "another customer's point is ignored";

  auto* own = shelf->customerPoints[0]->gameObject().template GetComponent<eng::Collider>();
  c->OnTriggerEnter(*own);
  EXPECT_FALSE(c->agent->updateRotation);
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(c->transform().Rotation(), own->transform().Rotation())), 1.0f, 1e-5f);
}

TYPED_TEST(CustomersTest, CustomersWithoutAFreePointLookAgainEveryTwoSeconds) {
  auto* shelf = this->AddShelf({0, 0, 5}, 2, 0);
  // Three customers meet two free points, so the third finds none. The shelf has no items, which
  // keeps the first two standing on their claims.
  auto* a = this->AddCustomer(kSpawnerAt);
  auto* b = this->AddCustomer(kSpawnerAt);
  auto* stranded = this->AddCustomer(kSpawnerAt);
  EXPECT_NE(a->_CustomerPoints.get(), b->_CustomerPoints.get()) << "two customers, two points";
  EXPECT_TRUE(stranded->Stranded());
  EXPECT_FALSE(stranded->_CustomerPoints);
  EXPECT_FALSE(stranded->agent->HasPath()) << "no destination";
  // Used as a factor: sections that write the lines expect 1 and later 3 of them, and store 1
  // expects 0 both times.
  const int lines = Names<TypeParam>::logsSearch ? 1 : 0;
  EXPECT_EQ(this->Count("No available shelves for customer to pick food."), lines);
  EXPECT_EQ(this->Count("No available shelf found for customer. Retrying..."), lines);

  // 4.1 s holds the retries at 2 s and 4 s, which with the first look makes three searches.
  this->Simulate(4.1);
  EXPECT_TRUE(stranded->Stranded());
  EXPECT_EQ(this->Count("No available shelves for customer to pick food."), 3 * lines) << "looked twice more";
  EXPECT_EQ(this->Count("No available shelf found for customer. Retrying..."), 3 * lines);

  a->GoToBillingCounter();  // no desk: it waits where it is, but its point is free again
  // The next look comes 2 s after the last one, so the wait of 2.05 s is just long enough for one
  // retry.
  ASSERT_TRUE(this->RunUntil([&] { return !stranded->Stranded(); }, 2.05));
  EXPECT_EQ(stranded->_CustomerPoints.get(), a->_CustomerPoints.get());
  EXPECT_TRUE(stranded->_CustomerPoints->fill);
  this->Frames(3);
  EXPECT_TRUE(stranded->agent->HasPath() || stranded->agent->PathPending()) << "walks to the point";
  (void)shelf;
}

TYPED_TEST(CustomersTest, AmongFullShelvesStoreOneAlwaysFindsTheLastFreePointTheOthersGiveUpAtTimes) {
  std::vector<typename TestFixture::ShelfType*> shelves;
  for (int i = 0; i < 3; ++i) shelves.push_back(this->AddShelf({-8.0f + 8.0f * float(i), 0, 5}, 2, 0));
  for (auto* shelf : shelves)
    for (auto& point : shelf->customerPoints) point->fill = true;
  auto* last = shelves[1]->customerPoints[1].get();
  last->fill = false;  // one free point in the store, on the middle shelf
  auto* c = this->AddCustomer(kSpawnerAt);
  int found = 0, missed = 0;
  for (int look = 0; look < 40; ++look) {
    // A successful look fills the point and stores the claim. Both are undone before each look, or
    // every look after the first success would find a full store.
    last->fill = false;
    c->_CustomerPoints.Reset();
    // FindShelf reports through two channels: it returns the point's position and stores the claim
    // in the customer. On failure the position is zero and the claim stays empty.
    const glm::vec3 at = c->FindShelf();
    if (c->_CustomerPoints) {
      ++found;
      EXPECT_EQ(c->_CustomerPoints.get(), last);
      EXPECT_TRUE(last->fill);
      EXPECT_EQ(at, last->transform().Position());
    } else {
      ++missed;
      EXPECT_EQ(at, glm::vec3(0.0f));
    }
  }
  if (Names<TypeParam>::bounded) {
    // One draw in three hits the right shelf, so three draws miss with a chance of (2/3)^3 = 8/27,
    // about 30%. Forty looks without a single miss would happen less than once in a million runs.
    EXPECT_GT(missed, 0) << "three draws miss the one open shelf about a third of the time";
  } else {
    EXPECT_EQ(found, 40) << "store 1 draws until it meets the shelf with the free point";
  }

  // A search that draws until it finds something would hang here. It has to notice that no point
  // is free before it starts drawing.
  last->fill = true;  // no point free anywhere: even store 1 stops and the customer waits
  c->_CustomerPoints.Reset();
  EXPECT_EQ(c->FindShelf(), glm::vec3(0.0f));
  EXPECT_FALSE(c->_CustomerPoints);
}

// ---- paying ----------------------------------------------------------------------------------

TYPED_TEST(CustomersTest, ThreeItemsPayThreeNotesOrSixWithDoubleMoney) {
  struct Row {
    bool doubleMoney;
    int notes;
  };
  for (const Row row : {Row{false, 3}, Row{true, 6}}) {
    SCOPED_TRACE(row.doubleMoney ? "double money" : "plain");
    auto* desk = this->AddDesk();
    // The boost object decides the number of notes: three items give three notes, or six while
    // IsDoubleMoney is set.
    this->Make("Boost", {0, 0, 0})->template AddComponent<DoubleRVUI>()->IsDoubleMoney = row.doubleMoney;
    auto* c = this->AddCustomer({3, 0, -9});
    c->buyFoodCapacity = 3;
    // Both rows run in the same test and Count covers all of it, so the second row must subtract
    // what the first one wrote.
    const int doubles = this->Count("double");
    const int payLines = this->Count("PayMoney++++++++++++++++++++++++");
    c->PayMoney();
    EXPECT_TRUE(desk->money.empty()) << "notes join the pile when they land";
    // The notes fly for 0.4 s, so 0.45 s is enough for all of them to have landed.
    this->Simulate(0.45);
    EXPECT_EQ(c->paynum, row.notes);
    EXPECT_EQ(int(desk->money.size()), row.notes);
    EXPECT_EQ(this->Count("double") - doubles, row.doubleMoney && Names<TypeParam>::logsDouble ? 1 : 0);
    EXPECT_EQ(this->Count("PayMoney++++++++++++++++++++++++") - payLines, Names<TypeParam>::logsPay ? 1 : 0);
    // Clears the floor so that the second row does not find the first desk or boost. The queue
    // spots are destroyed separately because they are not children of the desk, and the desk can
    // still be read here since it goes at the end of the next frame.
    for (auto* go : {&desk->gameObject(), &c->gameObject(), this->engine_.Find("Boost")}) this->engine_.Destroy(go);
    for (auto& s : desk->billingQue) this->engine_.Destroy(s.get());
    this->Frames(1);
  }
}

TYPED_TEST(CustomersTest, TheEleventhNoteOfALayerLandsOnSpotZeroOneHigher) {
  auto* desk = this->AddDesk();
  auto* c = this->AddCustomer({3, 0, -9});
  c->buyFoodCapacity = 3;
  // With eight spots used, three notes go to spots 8 and 9 and then wrap round to spot 0 of the
  // next layer, which leaves the count at 1.
  desk->moneyPosCount = 8;
  // The spots are read before paying, since they hang under the pile object and rise with it. The
  // first two notes must land at these old heights although the pile goes up during the same
  // payment.
  const glm::vec3 spot8 = desk->moneyPos[8]->transform().Position();
  const glm::vec3 spot9 = desk->moneyPos[9]->transform().Position();
  const glm::vec3 spot0 = desk->moneyPos[0]->transform().Position();
  const float base = desk->moneyPosParent->transform().Position().y;
  c->PayMoney();
  // The count and the pile's height change inside PayMoney itself, before any note has landed. A
  // second payment made meanwhile would thus start at the right spot.
  EXPECT_EQ(desk->moneyPosCount, 1);
  EXPECT_FLOAT_EQ(desk->moneyPosParent->transform().Position().y, base + 1);
  this->Simulate(0.45);
  ASSERT_EQ(desk->money.size(), 3u);
  const glm::vec3 expected[] = {spot8, spot9, spot0 + glm::vec3(0, 1, 0)};
  for (int i = 0; i < 3; ++i) EXPECT_LT(glm::distance(desk->money[std::size_t(i)]->transform().Position(), expected[i]), 1e-4f) << i;
}

// ---- spawning --------------------------------------------------------------------------------

TYPED_TEST(CustomersTest, FourOpenShelvesBringFourCustomersWithinThreeSeconds) {
  for (int i = 0; i < 4; ++i) this->AddShelf({-9.0f + 6.0f * float(i), 0, 5}, 2, 0);
  this->AddShelf({0, 0, 12}, 2, 0, /*active=*/false);  // still locked: not counted
  this->AddSpawner(kSpawnerAt);
  // Nobody has come at 0.95 s, all four are there at 3.05 s, and at 6.05 s there are still four.
  // The last check shows that the spawner stops at one customer per open shelf.
  this->Simulate(0.95);
  EXPECT_EQ(this->Customers().size(), 0u) << "the first comes after a second";
  this->Simulate(2.1);
  EXPECT_EQ(this->Customers().size(), 4u);
  this->Simulate(3);
  EXPECT_EQ(this->Customers().size(), 4u);
  EXPECT_EQ(this->Count(kSpawnLine), Names<TypeParam>::spawnLog ? 4 : 0);
}

TYPED_TEST(CustomersTest, NoOpenShelfBringsNoCustomer) {
  this->AddShelf({0, 0, 5}, 2, 0, /*active=*/false);
  this->AddSpawner(kSpawnerAt);
  // Five seconds is well past the three in which customers come when shelves are open, so an empty
  // floor here means that none was scheduled.
  this->Simulate(5);
  EXPECT_TRUE(this->Customers().empty());
}

TYPED_TEST(CustomersTest, ACustomerWithNoPlaceInTheCrowdWaitsAtTheDoorAndComesInLater) {
  // Off the floor the crowd has no place for a new agent: the customer is not let in half-made.
  auto* spawner = this->AddSpawner({0, 0, 80});
  // There is no shelf, so the spawner schedules nobody by itself and the two waiting customers
  // come from these two calls.
  spawner->SpawnCustomer();
  spawner->SpawnCustomer();
  this->Simulate(3.5);
  EXPECT_TRUE(this->Customers().empty());
  EXPECT_EQ(spawner->Waiting(), 2);
  EXPECT_EQ(this->Count("Customer spawner 'Spawner1': no place in the crowd for a new customer; it waits at the door "
                        "and tries again."), 1)
      << "said once for the whole wait, not once a try";
  spawner->transform().SetPosition(kSpawnerAt);
  // Both come in within a single interval of one second, so one try lets in everyone who waits,
  // not one customer per try. The log line with the number 2 confirms it.
  ASSERT_TRUE(this->RunUntil([&] { return this->Customers().size() == 2; }, 1.1)) << "one try a second";
  EXPECT_EQ(spawner->Waiting(), 0);
  for (auto* c : this->Customers()) EXPECT_TRUE(c->agent && c->agent->IsOnNavMesh());
  EXPECT_EQ(this->Count("Customer spawner 'Spawner1': 2 waiting customer(s) came in."), 1);
}

TYPED_TEST(CustomersTest, LeavingThroughAnExitMakesOneCustomerAtTheSpawnerThatOwnsIt) {
  this->AddSpawner(kSpawnerAt);
  auto* east = this->AddSpawner({10, 0, -14});  // no shelves: neither makes anyone by itself
  // This customer is heading for the street and stands in the west exit by chance. If touching the
  // volume were enough, it would vanish and a replacement would appear.
  auto* passer = this->AddCustomer(kSpawnerAt + glm::vec3(-4, 0, 0));  // made inside the west exit
  this->Simulate(1);
  EXPECT_TRUE(passer && !passer->gameObject().IsMarkedForDestroy()) << "only a customer sent to the exit leaves";
  EXPECT_EQ(this->Customers().size(), 1u);

  auto* c = this->AddCustomer({4, 0, -14});
  // The east exit lies at x = 6, because the spawner stands at x = 10 and its exit is 4 units to
  // the west. The customer starts at x = 4 and is close to it.
  c->exitTransform = east->exitTransform;
  c->GoToExit();
  EXPECT_STREQ(c->Phase(), "leaving");
  const eng::Ref<typename TestFixture::CustomerType> gone(c);
  ASSERT_TRUE(this->RunUntil([&] { return !gone; }, 6));
  auto now = this->Customers();
  // The two are the untouched passer and the replacement. The count at the east spawner then shows
  // that the right spawner made the new one, and that it did so once.
  ASSERT_EQ(now.size(), 2u);
  const int atEast = int(std::count_if(now.begin(), now.end(), [&](typename TestFixture::CustomerType* x) {
    return glm::distance(Flat(x->transform().Position()), glm::vec3(10, 0, -14)) < 1.0f;
  }));
  EXPECT_EQ(atEast, 1);
  EXPECT_EQ(this->Customers().back()->exitTransform.get(), east->exitTransform.get());
}

// ---- the desk --------------------------------------------------------------------------------

TYPED_TEST(CustomersTest, TheDeskWaitsForAServerThenPacksAtOnce) {
  auto* desk = this->AddDesk();
  auto* server = this->AddServer(kServerOut);
  auto* c = this->AddCustomer({3, 0, -8});
  this->GiveItems(*c, 2);
  c->GoToBillingCounter();
  ASSERT_TRUE(this->Arrive(*c));
  EXPECT_EQ(desk->currentCustomer.get(), c);
  EXPECT_TRUE(desk->customer);
  EXPECT_FALSE(desk->isCounterEmpty);
  this->Simulate(2);
  EXPECT_EQ(c->collectedFoods.size(), 2u) << "nobody serves: nothing happens";
  EXPECT_FALSE(desk->packageBox);

  // The server appears inside the volume while the customer is already waiting there, so service
  // must be able to start on the server's arrival as well as on the customer's.
  server->transform().SetPosition(kServerIn);
  this->Frames(2);
  EXPECT_TRUE(desk->player);
  EXPECT_EQ(c->collectedFoods.size(), 1u) << "the first item flies at once";
  ASSERT_TRUE(desk->packageBox);
  EXPECT_LT(glm::distance(desk->packageBox->transform().Position(), desk->packageBoxPos->transform().Position()), 1e-4f);

  server->transform().SetPosition(kServerOut);
  this->Frames(2);
  EXPECT_FALSE(desk->player) << "the server stepped away";
}

TYPED_TEST(CustomersTest, EachStepOfAServiceTakesItsTimeToTheFrame) {
  // At 60 frames a second: an item into the box every 0.4 s (24 frames); the box closes as the
  // last one lands and is handed over 0.6 s (36) later; its jump into the hand takes 0.3 s (18),
  // then the customer pays; the notes fly 0.4 s (24); 0.4 s (24) after the box landed the
  // customer is sent to the exit and the counter is free. A jump started before the frame's
  // tween pass (in a physics step or a delayed call) makes its first move that same frame, so it
  // lands one frame sooner than one started from another jump's landing.
  auto* desk = this->AddServedDesk();
  auto* c = this->AddCustomer({3, 0, -8});
  this->GiveItems(*c, 2);
  c->GoToBillingCounter();
  ASSERT_TRUE(this->RunUntil([&] { return desk->Servicing(); }, 8));
  ASSERT_EQ(c->collectedFoods.size(), 1u) << "the first item flies in the frame service starts";
  auto* box = desk->packageBox.get();
  ASSERT_NE(box, nullptr);
  auto* lid = box->template GetComponent<eng::Animator>();
  // Counts the frames until the condition holds and stops at 120, so a step that does not happen
  // fails its comparison instead of hanging. Each call goes on from where the previous one ended,
  // so the checks below must keep their order.
  auto framesUntil = [&](const std::function<bool()>& done) {
    int n = 0;
    for (; !done() && n < 120; ++n) this->Frames(1);
    return n;
  };
  // The first jump began in a physics step and made its first move in the frame that RunUntil has
  // already run, which leaves 23 of the 24.
  EXPECT_EQ(framesUntil([&] { return c->collectedFoods.empty(); }), 24 - 1) << "the first lands, the second flies";
  // The second jump starts from the landing of the first, too late to move in that frame, so all
  // 24 frames are counted.
  EXPECT_EQ(framesUntil([&] { return lid->TriggerCount("StartProduction") == 1; }), 24) << "the second lands: box closed";
  EXPECT_EQ(framesUntil([&] { return !c->trolly; }), 36) << "handed over: the trolley goes, the box flies";
  // The handover is a delayed call, which runs before the tween pass, so one of the jump's 18
  // frames is already spent.
  EXPECT_EQ(framesUntil([&] { return this->Played("Billing") == 1; }), 18 - 1) << "the box is in the hand";
  EXPECT_EQ(&box->transform().Parent()->gameObject(), &c->gameObject());
  EXPECT_EQ(c->paynum, 2) << "paid as the box landed";
  EXPECT_TRUE(desk->money.empty()) << "the notes are in the air";
  EXPECT_FALSE(desk->isCounterEmpty);
  const eng::Ref<eng::GameObject> boxRef(box);
  // Both events are due in the same frame, so one loop watches for both. Waiting for them one
  // after the other would count the second from the wrong start. The value -1 means not seen yet,
  // and the loop gives up after 30 frames.
  int notes = -1, exit = -1;
  for (int f = 1; f <= 30 && (notes < 0 || exit < 0); ++f) {
    this->Frames(1);
    if (notes < 0 && desk->money.size() == 2u) notes = f;
    if (exit < 0 && std::string(c->Phase()) == "leaving") exit = f;
  }
  EXPECT_EQ(notes, 24) << "the notes land on the pile";
  EXPECT_EQ(exit, 24) << "sent to the exit";
  EXPECT_TRUE(desk->isCounterEmpty);
}

TYPED_TEST(CustomersTest, AServerLeavingAndComingBackMidPackingGetsOneServiceAndOnePayment) {
  auto* desk = this->AddDesk();
  auto* server = this->AddServer(kServerIn);
  auto* c = this->AddCustomer({3, 0, -8});
  this->GiveItems(*c, 3);
  c->GoToBillingCounter();
  ASSERT_TRUE(this->RunUntil([&] { return desk->Servicing(); }, 8));
  eng::GameObject* box = desk->packageBox.get();
  ASSERT_NE(box, nullptr);
  server->transform().SetPosition(kServerOut);
  // The first item flies for 0.4 s. The server is back after 0.3 s and the check comes two frames
  // later, at about 0.33 s, so exactly one item has left the trolley. A second packing chain would
  // have taken another.
  this->Simulate(0.3);
  EXPECT_FALSE(desk->player);
  server->transform().SetPosition(kServerIn);  // back while the first item is still in the air
  this->Frames(2);
  EXPECT_TRUE(desk->player);
  EXPECT_EQ(c->collectedFoods.size(), 2u) << "one item in the air at a time: no second packing chain";
  this->Simulate(0.3);
  server->transform().SetPosition(kServerOut);

  ASSERT_TRUE(this->RunUntil([&] { return std::string(c->Phase()) == "leaving"; }, 4)) << "packing completes without the server";
  this->Simulate(0.5);
  // Three items give three notes. Two services running side by side would have paid twice and left
  // six.
  EXPECT_EQ(desk->money.size(), 3u) << "paid once";
  EXPECT_EQ(box->template GetComponent<eng::Animator>()->TriggerCount("StartProduction"), 1);
  EXPECT_EQ(&box->transform().Parent()->gameObject(), &c->gameObject()) << "the box is in the customer's hands";
  EXPECT_EQ(this->Played("Billing"), 1);
}

// With nothing to pack the desk notes who stands there but starts no service, even though a server
// is present. The counter must stay free, since no later step would release it.
TYPED_TEST(CustomersTest, AnEmptyTrolleyMakesTheCurrentCustomerWithoutClaimingTheCounter) {
  auto* desk = this->AddServedDesk();
  auto* c = this->AddCustomer({3, 0, -8});
  c->GoToBillingCounter();
  ASSERT_TRUE(this->Arrive(*c));
  EXPECT_EQ(desk->currentCustomer.get(), c);
  EXPECT_TRUE(desk->isCounterEmpty);
  EXPECT_FALSE(desk->customer);
  EXPECT_FALSE(desk->packageBox);
}

TYPED_TEST(CustomersTest, TheFifthOfFiveWaitsThenWalksToSpotThreeWhenTheQueueMovesUp) {
  auto* desk = this->AddDesk();
  std::vector<typename TestFixture::CustomerType*> queue;
  for (int i = 0; i < 5; ++i) queue.push_back(this->AddCustomer({-8.0f + 3.0f * float(i), 0, 0}));
  // All have started before anyone queues, and the order of these calls gives the places. The
  // fifth joins the queue but gets no target, because there are four spots.
  for (auto* c : queue) c->GoToBillingCounter();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(queue[std::size_t(i)]->target.get(), desk->billingQue[std::size_t(i)].get()) << i;
  EXPECT_FALSE(queue[4]->target);
  this->Simulate(1);
  EXPECT_FALSE(queue[4]->agent->HasPath()) << "keeps standing where it was";

  queue[0]->GoToExit();  // what the desk does after a payment
  EXPECT_EQ(desk->customersForBilling.size(), 4u);
  // Each customer moves one spot forward as soon as the front one leaves, inside the same call.
  // The fifth, who had no target, gets spot 3.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(queue[std::size_t(i)]->target.get(), desk->billingQue[std::size_t(i - 1)].get()) << i;
  ASSERT_TRUE(this->Arrive(*queue[4]));
  const eng::Transform& spot3 = desk->billingQue[3]->transform();
  EXPECT_LT(glm::distance(Flat(queue[4]->transform().Position()), Flat(spot3.Position())), 0.5f);
  this->Frames(2);
  EXPECT_NEAR(std::abs(glm::dot(queue[4]->transform().Rotation(), spot3.Rotation())), 1.0f, 1e-4f) << "faces the desk";
}

TYPED_TEST(CustomersTest, AnotherCustomerLeavingTheVolumeDoesNotBlockTheCurrentOne) {
  auto* desk = this->AddDesk();
  auto* server = this->AddServer(kServerOut);
  auto* c = this->AddCustomer({3, 0, -8});
  this->GiveItems(*c, 1);
  c->GoToBillingCounter();
  ASSERT_TRUE(this->Arrive(*c));
  ASSERT_TRUE(desk->customer);

  // The passer has no items and is not in the queue, yet its leaving reaches the desk while
  // another customer holds the claim. The desk has to compare who left with the current customer.
  auto* passer = this->AddCustomer({1, 0, -10});  // walks in and out of the volume
  passer->agent->SetDestination({6, 0, -10});
  ASSERT_TRUE(this->Arrive(*passer));
  EXPECT_TRUE(desk->customer) << "only the current customer's leaving clears the claim";

  // Warp moves the agent at once, and two frames let the physics step report the change. The claim
  // must follow the current customer out and back in, or the service below would not start.
  c->agent->Warp({4, 0, -8});  // pushed out of the volume, then back in
  this->Frames(2);
  EXPECT_FALSE(desk->customer);
  c->agent->Warp({0, 0, -8});
  this->Frames(2);
  EXPECT_TRUE(desk->customer) << "coming back restores it";

  server->transform().SetPosition(kServerIn);
  ASSERT_TRUE(this->RunUntil([&] { return std::string(c->Phase()) == "leaving"; }, 3)) << "served";
}

TYPED_TEST(CustomersTest, OnlyTheFrontOfTheQueueClaimsTheCounter) {
  // Customers with items brush the volume while the counter is free and nobody serves: one
  // queued behind on its way to spot 1, one still shopping. Taking either as the current
  // customer held the counter for somebody who walked on, and the front customer standing at the
  // counter was never served.
  auto* desk = this->AddDesk();
  auto* server = this->AddServer(kServerOut);
  auto* first = this->AddCustomer({3, 0, -2});
  auto* second = this->AddCustomer({4, 0, -4});
  auto* shopper = this->AddCustomer({5, 0, -4});
  for (auto* c : {first, second, shopper}) this->GiveItems(*c, 1);
  first->GoToBillingCounter();
  second->GoToBillingCounter();
  // Each one is put into the volume and taken out again while the server is away, so a wrong claim
  // cannot be hidden by a quick service. The front customer has not arrived yet, and the counter
  // must stay free for it.
  for (auto* c : {second, shopper}) {
    const glm::vec3 back = c->transform().Position();
    c->agent->Warp({0, 0, -10});  // inside the volume
    this->Frames(2);
    c->agent->Warp(back);
    this->Frames(2);
    EXPECT_NE(desk->currentCustomer.get(), c);
    EXPECT_TRUE(desk->isCounterEmpty);
  }
  ASSERT_TRUE(this->Arrive(*first));
  EXPECT_EQ(desk->currentCustomer.get(), first);
  EXPECT_TRUE(desk->customer);

  server->transform().SetPosition(kServerIn);
  ASSERT_TRUE(this->RunUntil([&] { return std::string(first->Phase()) == "leaving"; }, 5)) << "the front is served";
  ASSERT_TRUE(this->RunUntil([&] { return std::string(second->Phase()) == "leaving"; }, 8)) << "then the next";
}

TYPED_TEST(CustomersTest, AQueuedCustomerAlreadyInsideTheVolumeIsServedWhenTheCounterFrees) {
  // The volume is centred on z = -10.5, so a depth of 10 reaches to z = -5.5, past spot 1 at z =
  // -6. The second customer is then inside before its turn and may cause no new entry when the
  // counter frees. The desk has to consider those who are already there.
  auto* desk = this->AddServedDesk({2.4f, 2, 10});  // reaches queue spot 1 too
  auto* first = this->AddCustomer({3, 0, -8});
  auto* second = this->AddCustomer({3, 0, -5});
  this->GiveItems(*first, 1);
  this->GiveItems(*second, 1);
  first->GoToBillingCounter();
  second->GoToBillingCounter();
  ASSERT_TRUE(this->RunUntil([&] { return std::string(first->Phase()) == "leaving"; }, 8));
  ASSERT_TRUE(this->RunUntil([&] { return std::string(second->Phase()) == "leaving"; }, 8))
      << "entered the volume while the counter was busy, and is served all the same";
  this->Simulate(0.5);
  EXPECT_EQ(desk->money.size(), 2u);
}

TYPED_TEST(CustomersTest, AServiceWithoutABoxTemplateOrWhoseCustomerVanishedStillFreesTheCounter) {
  auto* desk = this->AddServedDesk();
  // Without a template there is no box to fly into the hand, and that flight normally leads to the
  // payment. The sale must still run to its end and bring two notes.
  desk->packageBoxPrefab = {};
  auto* c = this->AddCustomer({3, 0, -8});
  this->GiveItems(*c, 2);
  c->GoToBillingCounter();
  ASSERT_TRUE(this->RunUntil([&] { return std::string(c->Phase()) == "leaving"; }, 8)) << "packed without a box";
  this->Simulate(0.5);
  EXPECT_EQ(desk->money.size(), 2u);
  EXPECT_GT(this->Count("Billing desk 'Desk' has no packageBoxPrefab: it packs without a box."), 0);

  auto* next = this->AddCustomer({3, 0, -6});
  this->GiveItems(*next, 1);
  desk->packageBoxPrefab = {"package_box"};
  // Switching the object off ends the overlap without a leave event, so the desk cannot rely on
  // events alone to know that the server is gone.
  this->engine_.Find("Server")->SetActive(false);  // switched off inside the volume: no leave is reported
  this->Frames(2);
  EXPECT_FALSE(desk->player);
  next->GoToBillingCounter();
  // The customer is destroyed after it has claimed the counter and before anyone serves it. No
  // event tells the desk that it went, so the desk must find the lost customer itself and free the
  // counter.
  ASSERT_TRUE(this->RunUntil([&] { return desk->customer; }, 8));
  this->engine_.Destroy(&next->gameObject());
  // Gone at the end of the first frame; a 50 Hz fixed step comes within the next two frames.
  this->Frames(3);
  EXPECT_TRUE(desk->isCounterEmpty);
  EXPECT_FALSE(desk->customer);
}

// ---- scene files -----------------------------------------------------------------------------

TYPED_TEST(CustomersTest, SceneFilesUseTheSectionsFieldNamesAndNeedTenPileSpots) {
  // Builds a shop scene with a chosen number of pile spots, so the failing and the working scene
  // differ in that number alone.
  auto scene = [](int pileSpots) {
    json spots = json::array();
    json children = json::array({{{"name", "Box"}}, {{"name", "Pile"}}, {{"name", "Cashier"}}, {{"name", "Que0"}}});
    for (int i = 0; i < pileSpots; ++i) {
      children.push_back({{"name", "M" + std::to_string(i)}});
      spots.push_back("#Desk/M" + std::to_string(i));
    }
    // The suffix is added to the field names that differ by section, so store 1 reads
    // moneyPos_Store1 while the others read moneyPos.
    const std::string s = Names<TypeParam>::deskSuffix;
    json desk = {{"type", Names<TypeParam>::desk},
                 {"packageBoxPos" + s, "#Desk/Box"},
                 {"moneyPosParent", "#Desk/Pile"},
                 {"cashierPos", "#Desk/Cashier"},
                 {"packageBoxPrefab" + s, "template:package_box"},
                 {"billingQue" + s, {"#Desk/Que0"}},
                 {"moneyPos" + s, spots}};
    json spawner = {{"type", Names<TypeParam>::spawner}, {"customerPrefab", "template:customer"}, {"exitTransform", "#Spawner/Exit"}};
    return json{{"objects",
                 {{{"name", "Desk"}, {"components", {desk}}, {"children", children}},
                  {{"name", "Spawner"}, {"components", {spawner}}, {"children", {{{"name", "Exit"}, {"tag", "Exit"}}}}}}}};
  };
  this->data_.Write("scenes/Short.json", scene(4).dump());
  this->data_.Write("scenes/Shop.json", scene(10).dump());
  std::string error;
  // Four spots must make the whole load fail with a message that names the field. The payment code
  // places notes on ten spots per layer, so a shorter list cannot be accepted.
  EXPECT_FALSE(this->engine_.LoadSceneImmediate("Short", &error));
  EXPECT_NE(error.find(std::string("moneyPos") + Names<TypeParam>::deskSuffix + ": expected at least 10 entries, found 4"),
            std::string::npos)
      << error;
  ASSERT_TRUE(this->engine_.LoadSceneImmediate("Shop", &error)) << error;
  this->Frames(1);
  auto* desk = this->engine_.template FindObjectOfType<typename TestFixture::DeskType>();
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(desk->packageBoxPrefab.name, "package_box");
  EXPECT_EQ(desk->moneyPos.size(), 10u);
  EXPECT_EQ(desk->billingQue.size(), 1u);
  EXPECT_EQ(this->engine_.time().targetFrameRate, 60);
  // This section's desk is also reached through a lookup by engine, which must give the desk that
  // the scene just made.
  if constexpr (std::is_same_v<TypeParam, Section3>) {
    EXPECT_EQ(BillingDesk_Part3::ins(this->engine_).get(), desk);
  }
  auto* spawner = this->engine_.template FindObjectOfType<typename TestFixture::SpawnerType>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->exitTransform->name, "Exit");
  // The box and the note are made once from the game's real template files. The box needs its
  // animator, because the desk triggers the closing of the lid on it.
  eng::GameObject* box = this->engine_.Instantiate("package_box", {0, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->template GetComponent<eng::Animator>(), nullptr);
  EXPECT_NE(this->engine_.Instantiate("money_note", {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
}

// ---- looks -----------------------------------------------------------------------------------

TEST(CustomerHats, EachHatNameHasItsOwnShapeAndUnknownNamesAreRefused) {
  // HatLookOf reports an unknown name through its return value and fills the look for a known one,
  // so the caller can keep the hat that it has.
  HatLook cap{}, tophat{}, beanie{}, other{};
  ASSERT_TRUE(HatLookOf("cap", cap));
  ASSERT_TRUE(HatLookOf("tophat", tophat));
  ASSERT_TRUE(HatLookOf("beanie", beanie));
  EXPECT_GT(tophat.size.y, cap.size.y);
  EXPECT_NE(beanie.shape, cap.shape);
  // Each wears the shopkeeper's hat model of its kind.
  EXPECT_STREQ(cap.model, "models/hat_cap.glb");
  EXPECT_STREQ(tophat.model, "models/hat_tophat.glb");
  EXPECT_STREQ(beanie.model, "models/hat_beanie.glb");
  EXPECT_FALSE(HatLookOf("Cap", other)) << "names are matched exactly";
  EXPECT_FALSE(HatLookOf("sombrero", other));
}

TYPED_TEST(CustomersTest, AnUnknownHatNameIsLoggedAndTheTemplateHatKept) {
  auto* ledger = this->Make("GameManager", {0, 0, 0})->template AddComponent<GameManager>();
  // The list holds just the unknown name, so the random choice is bound to meet it. In the same
  // way the single colour makes the skin check exact.
  ledger->customerHats = {"sombrero"};
  ledger->customerColors = {{0.2f, 0.3f, 0.4f, 1}};
  // The manager gets a frame to start before the customer reads its lists.
  this->Frames(1);
  auto* c = this->AddCustomer(kSpawnerAt);
  // The template's hat gives no size, so it stays at one in each direction. The colour is still
  // applied, which shows that a bad hat name does not stop the rest of the customer's setup.
  EXPECT_EQ(c->hat->size, glm::vec3(1.0f));
  EXPECT_EQ(c->skin->color, glm::vec4(0.2f, 0.3f, 0.4f, 1));
  EXPECT_EQ(this->Count("Unknown customer hat 'sombrero': the customer keeps its template's hat."), 1);
}

}  // namespace
