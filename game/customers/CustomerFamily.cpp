// Customers, their spawners and the billing desks of the four store sections, and their
// registration with the names the scene files use.
//
// Choices the shop relies on, beyond the plain steps of each operation:
//   - A customer that finds no free customer point stands where it was made and looks again every
//     2 s. Store 1's search draws until it meets a shelf with a free point, so there this happens
//     only when no point of any shelf is free; the other copies give up after as many draws as
//     there are shelves.
//   - A customer leaves through an exit volume only once it was sent there (GoToExit): a spawner
//     whose exit volume covers its own spawn point would otherwise swallow every new customer.
//   - The desk's `customer` flag is cleared only by the current customer leaving the volume; the
//     current customer stepping back in before service restores it. A customer that is queued
//     with items and stands in the volume while the counter is free is claimed as on entry, so
//     a queue spot inside the volume cannot leave the counter waiting for an entry that never
//     comes.
//   - Only the first customer of the queue claims the counter with its items; others passing
//     through the volume (a later one on its way to its spot, a shopper) leave it free.
//   - One service runs at a time: a server stepping out and back in mid-packing does not start a
//     second packing chain (which would hand the box over, and take payment, twice).
//   - `player` means a server stayed in the volume during the last physics step, so a server
//     switched off or destroyed inside the volume (no leave is reported then) stops counting.
//   - A service whose customer vanished, or whose box could not be made, still ends: the counter
//     frees itself instead of waiting for ever.
#include <engine/log.h>
#include <engine/random.h>
#include <engine/tween.h>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/BoostState.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "production/FoodFamily.h"
#include "core/AnimParams.h"
#include "core/Tags.h"

namespace game {

namespace detail {
template <class S>
inline constexpr bool kCustomerStore1 = std::is_same_v<S, Section1>;

inline constexpr float kNoteJumpPower = 4.0f;  // note onto the pile
inline constexpr float kNoteJumpTime = 0.4f;
inline constexpr float kBoxJumpPower = 4.0f;   // box into the customer's hand
inline constexpr float kBoxJumpTime = 0.3f;
inline constexpr double kBillingDelay = 0.5;   // last item landed -> off to the desk
// Delayed-call names that are both scheduled and tested for.
inline constexpr const char* kBillingCall = "GoToBillingCounter";
inline constexpr const char* kLetInCall = "LetWaitingIn";
inline constexpr double kDeliverDelay = 0.6;   // box closed -> handed over
inline constexpr double kExitDelay = 0.4;      // paid -> sent to the exit
inline constexpr int kPileLayerSpots = 10;     // notes per pile layer (spots 0 to 9)
inline constexpr int kTrolleySlots = 3;        // most items a customer buys
}  // namespace detail

namespace {
// One entry of a non-empty list, drawn from the engine's seeded generator so replays draw the same.
template <class T>
const T& PickOne(const std::vector<T>& list) {
  return list[std::size_t(eng::Random::Range(0, int(list.size())))];
}
}  // namespace

bool HatLookOf(const std::string& hatName, HatLook& out) {
  struct Row {
    const char* name;
    HatLook look;
  };
  static const Row kHats[] = {
      // The shopkeeper's own hat models: they fit any body with a "Head" joint.
      {"cap", {eng::Visual::Shape::Cylinder, {0.62f, 0.14f, 0.62f}, {0.85f, 0.2f, 0.2f, 1}, "models/hat_cap.glb"}},
      {"tophat", {eng::Visual::Shape::Cylinder, {0.45f, 0.6f, 0.45f}, {0.1f, 0.1f, 0.12f, 1}, "models/hat_tophat.glb"}},
      {"beanie", {eng::Visual::Shape::Sphere, {0.56f, 0.36f, 0.56f}, {0.2f, 0.4f, 0.85f, 1}, "models/hat_beanie.glb"}},
  };
  for (const Row& row : kHats)
    if (hatName == row.name) {
      out = row.look;
      return true;
    }
  return false;
}

// ---- CustomerT -----------------------------------------------------------------------------------

// The shirt and the body come from one draw below colours × bodies, the colour its remainder by
// the colours: a seeded run still draws one number here, and the same colour from it, as before
// customers had several bodies, so the shelves they go on to pick and what is measured from such
// runs (the away income table) stay as they were. A body that does not load leaves the primitive
// figure.
template <class S>
void CustomerT<S>::DrawShirtAndBody(const std::vector<glm::vec4>& colors) {
  const std::size_t shirts = colors.size(), bodies = bodyModels.size();
  if (shirts == 0 && bodies == 0) return;
  const std::uint64_t looks = std::uint64_t(std::max<std::size_t>(shirts, 1)) * std::max<std::size_t>(bodies, 1);
  if (looks > std::uint64_t(std::numeric_limits<int>::max())) {  // lists no scene needs: a draw each
    if (shirts) skin->color = PickOne(colors);
    if (bodies) skin->model = PickOne(bodyModels);
    return;
  }
  const std::size_t draw = std::size_t(eng::Random::Range(0, int(looks)));
  if (shirts) skin->color = colors[draw % shirts];
  if (bodies) skin->model = bodyModels[draw / std::max<std::size_t>(shirts, 1)];
}

template <class S>
void CustomerT<S>::Start() {
  auto* ledger = engine().template FindObjectOfType<GameManager>();
  if (skin) DrawShirtAndBody(ledger ? ledger->customerColors : std::vector<glm::vec4>{});
  if (ledger) {
    const auto& hats = ledger->customerHats;
    if (hat && !hats.empty()) {
      const std::string& name = PickOne(hats);
      HatLook look{};
      if (HatLookOf(name, look)) {
        hat->shape = look.shape;
        hat->size = look.size;
        hat->offset = {0, look.size.y / 2, 0};  // the hat object marks the top of the head
        hat->color = look.color;
        hat->model = look.model;  // drawn on the body's head when both load, else the shape above
      } else {
        eng::Log::Warning("Unknown customer hat '" + name + "': the customer keeps its template's hat.");
      }
    }
  }
  billingDesk = eng::Ref<DeskType>(engine().template FindObjectOfType<DeskType>());
  buyFoodCapacity = eng::Random::Range(1, 4);
  agent = eng::Ref<eng::NavMeshAgent>(gameObject().template GetComponent<eng::NavMeshAgent>());
  if (agent) agent->updateRotation = true;
  availableShelfs.clear();
  for (eng::GameObject* shelf : engine().FindGameObjectsWithTag(S::info.shelfTag)) availableShelfs.emplace_back(shelf);
  HeadForShelf();
}

template <class S>
glm::vec3 CustomerT<S>::FindShelf() {
  const int shelves = int(availableShelfs.size());
  auto shelfAt = [&](int i) -> ShelfType* {
    eng::GameObject* go = availableShelfs[std::size_t(i)].get();
    return go && go->ActiveInHierarchy() ? go->template GetComponent<ShelfType>() : nullptr;
  };
  auto firstFree = [](ShelfType& shelf) -> PointType* {
    for (auto& ref : shelf.customerPoints)
      if (PointType* point = ref.get(); point && !point->fill) return point;
    return nullptr;
  };
  auto claim = [&](PointType& point) {
    point.fill = true;
    _CustomerPoints = eng::Ref<PointType>(&point);
    return point.transform().Position();
  };
  if constexpr (S::info.boundedShelfSearch) {
    for (int draw = 0; draw < shelves; ++draw) {
      ShelfType* shelf = shelfAt(eng::Random::Range(0, shelves));
      if (PointType* point = shelf ? firstFree(*shelf) : nullptr) return claim(*point);
    }
  } else {
    // Store 1 draws again until a drawn shelf has a free point. Only when no point of any shelf
    // is free does it stop (the draws would never end) and the customer waits like the others.
    bool anyFree = false;
    for (int i = 0; i < shelves && !anyFree; ++i)
      if (ShelfType* shelf = shelfAt(i)) anyFree = firstFree(*shelf) != nullptr;
    while (anyFree) {
      ShelfType* shelf = shelfAt(eng::Random::Range(0, shelves));
      if (PointType* point = shelf ? firstFree(*shelf) : nullptr) return claim(*point);
    }
  }
  if (S::info.logsShelfSearch) eng::Log::Warning("No available shelves for customer to pick food.");
  return glm::vec3(0.0f);
}

template <class S>
bool CustomerT<S>::TryShelf() {
  _CustomerPoints.Reset();
  targetShelfPos = FindShelf();
  // Judged by the claim, not by a zero position: a point that happens to stand at the origin is
  // still a point, and its claim must not be left behind.
  if (!_CustomerPoints) {
    if (S::info.logsShelfSearch) eng::Log::Info("No available shelf found for customer. Retrying...");
    return false;
  }
  if (auto* a = agent.get()) a->SetDestination(targetShelfPos);
  return true;
}

template <class S>
void CustomerT<S>::HeadForShelf() {
  if (TryShelf()) return;
  stranded_ = true;
  StartCoroutine(SearchAgain());
}

template <class S>
eng::Routine CustomerT<S>::SearchAgain() {
  for (;;) {
    co_await eng::Wait(kShelfSearchRetrySeconds);
    if (goToBillingCounter || leaving_) break;  // sent on by someone else meanwhile
    // Shelves unlocked since the last look count too.
    availableShelfs.clear();
    for (eng::GameObject* shelf : engine().FindGameObjectsWithTag(S::info.shelfTag)) availableShelfs.emplace_back(shelf);
    if (TryShelf()) break;
  }
  stranded_ = false;
}

template <class S>
void CustomerT<S>::OnTriggerEnter(eng::Collider& other) {
  if (gameObject().IsMarkedForDestroy()) return;
  eng::GameObject& o = other.gameObject();
  if (o.tag == tags::kExit) {
    if (!leaving_) return;
    if (auto* spawner = o.GetComponentInParent<SpawnerType>()) {
      spawner->SpawnCustomer();
    } else {
      eng::Log::Warning("Exit volume '" + o.name + "' has no customer spawner above it: no customer replaces the one leaving.");
    }
    engine().Destroy(&gameObject());
    return;
  }
  if (o.tag == tags::kCustomerPoint && !goToBillingCounter && _CustomerPoints && &o == &_CustomerPoints->gameObject()) {
    if (auto* a = agent.get()) a->updateRotation = false;
    transform().SetRotation(o.transform().Rotation());
  }
}

template <class S>
void CustomerT<S>::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (o.tag != S::info.shelfTag || !ReachedDestinationOrGaveUp()) return;
  ShelfType* shelf = o.GetComponentInParent<ShelfType>();
  if (!shelf || shelf->collectedFoods.empty() || !canCollect) return;
  if (int(collectedFoods.size()) >= buyFoodCapacity) return;
  eng::GameObject* slot = trollyPoseCount < int(trollyPoses.size()) ? trollyPoses[std::size_t(trollyPoseCount)].get() : nullptr;
  if (!slot) {
    // Scene files are checked for three slots; a customer built without them buys what it holds.
    eng::Log::Error("Customer '" + gameObject().name + "' has no trolley slot " + std::to_string(trollyPoseCount) +
                    ": it buys the items it holds.");
    canCollect = false;
    buyFoodCapacity = int(collectedFoods.size());
    if (buyFoodCapacity > 0) Invoke(detail::kBillingCall, detail::kBillingDelay, [this] { GoToBillingCounter(); });
    return;
  }
  eng::Ref<FoodType> ref = shelf->collectedFoods.back();
  shelf->collectedFoods.pop_back();
  shelf->MoveShelfTopTransform();
  FoodType* item = ref.get();
  if (!item) return;  // an item destroyed on the shelf is dropped; the next step takes the next one
  item->GotoCustomer(slot->transform(), Self());
  collectedFoods.push_back(ref);
  canCollect = false;
  ++trollyPoseCount;
}

template <class S>
void CustomerT<S>::FoodColected() {
  if (int(collectedFoods.size()) >= buyFoodCapacity) {
    if (!goToBillingCounter && !IsInvoking("GoToBillingCounter"))
      Invoke(detail::kBillingCall, detail::kBillingDelay, [this] { GoToBillingCounter(); });
  } else {
    canCollect = true;
  }
}

template <class S>
void CustomerT<S>::GoToBillingCounter() {
  if (goToBillingCounter) return;
  goToBillingCounter = true;
  if (auto* a = agent.get()) a->updateRotation = true;
  if (auto* point = _CustomerPoints.get()) point->fill = false;
  if (auto* a = agent.get()) a->SetStopped(false);
  if (auto* desk = billingDesk.get()) {
    desk->customersForBilling.emplace_back(&Self());
    desk->ArrangeCustomersInQue();
  } else {
    eng::Log::Warning("Customer '" + gameObject().name + "' found no billing desk: it waits where it is.");
  }
}

template <class S>
void CustomerT<S>::FixedUpdate() {
  if (counterLook && ReachedDestinationOrGaveUp()) {
    if (auto* spot = target.get()) transform().SetRotation(spot->transform().Rotation());
    counterLook = false;
  }
  if (auto* a = anim.get()) {
    const eng::NavMeshAgent* nav = agent.get();
    // "Not comparable" (an unknown, infinite or NaN distance) counts as still walking.
    a->SetBool(anim_params::Run, nav && !nav->WithinStoppingDistance());
    // Hands on the trolley's handle while it goes along.
    const eng::GameObject* cart = trolly.get();
    a->SetBool(anim_params::Carry, cart && cart->ActiveInHierarchy());
  }
}

template <class S>
bool CustomerT<S>::ReachedDestinationOrGaveUp() const {
  const eng::NavMeshAgent* a = agent.get();
  if (!a) return true;  // nothing to walk with: it stands where it is
  if (a->PathPending()) return false;
  if (!a->WithinStoppingDistance()) return false;
  if (a->HasPath() && a->Velocity() != glm::vec3(0.0f)) return false;
  return true;
}

template <class S>
void CustomerT<S>::PayMoney() {
  if (S::info.logsPayMoney) eng::Log::Info("PayMoney++++++++++++++++++++++++");
  served_ = true;
  const DoubleMoneyState* boost = engine().template FindObjectOfType<DoubleMoneyState>();
  if (boost && boost->IsDoubleMoney) {
    paynum = 2 * buyFoodCapacity;
    if (S::info.logsDoubleMoney) eng::Log::Info("double");
  } else {
    paynum = buyFoodCapacity;
  }
  DeskType* desk = billingDesk.get();
  if (!desk) {
    eng::Log::Warning("Customer '" + gameObject().name + "' has no billing desk to pay at.");
    return;
  }
  if (!moneyPrefab) {
    eng::Log::Error("Customer '" + gameObject().name + "' has no moneyPrefab: its " + std::to_string(paynum) +
                    " notes are not paid.");
    return;
  }
  const eng::Ref<DeskType> deskRef(desk);
  for (int i = 0; i < paynum; ++i) {
    const int k = desk->moneyPosCount;
    eng::GameObject* spot = k >= 0 && k < int(desk->moneyPos.size()) ? desk->moneyPos[std::size_t(k)].get() : nullptr;
    const glm::vec3 end = spot ? spot->transform().Position() : desk->transform().Position();
    if (eng::GameObject* note = engine().Instantiate(moneyPrefab.name, transform().Position(), transform().Rotation())) {
      const eng::Ref<eng::GameObject> noteRef(note);
      eng::tween::Jump(note->transform(), end, detail::kNoteJumpPower, 1, detail::kNoteJumpTime).OnComplete([deskRef, noteRef] {
        if (auto* d = deskRef.get(); d && noteRef) d->money.push_back(noteRef);
      });
    }
    if (desk->moneyPosCount >= detail::kPileLayerSpots - 1 || desk->moneyPosCount < 0) {
      desk->moneyPosCount = 0;
      if (auto* parent = desk->moneyPosParent.get()) {
        glm::vec3 p = parent->transform().Position();
        p.y += 1;
        parent->transform().SetPosition(p);
      }
    } else {
      ++desk->moneyPosCount;
    }
  }
}

template <class S>
void CustomerT<S>::GoToExit() {
  leaving_ = true;
  DeskType* desk = billingDesk.get();
  if (desk) {
    auto& queue = desk->customersForBilling;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [this](const auto& c) { return c.get() == &Self(); }),
                queue.end());
  }
  if (auto* a = agent.get(); a && exitTransform) a->SetDestination(exitTransform->transform().Position());
  else eng::Log::Warning("Customer '" + gameObject().name + "' has no exit to walk to.");
  if (desk) desk->ArrangeCustomersInQue();
}

template <class S>
const char* CustomerT<S>::Phase() const {
  if (leaving_) return "leaving";
  const DeskType* desk = billingDesk.get();
  if (served_ || (goToBillingCounter && desk && desk->currentCustomer.get() == this)) return "served";
  if (goToBillingCounter) return "queued";
  return "shopping";
}

// ---- CustomerSpawnerT ----------------------------------------------------------------------------

template <class S>
void CustomerSpawnerT<S>::Start() {
  // One shopper per shelf that is open now; locked shelves are inactive and not counted.
  const std::size_t shelves = engine().FindGameObjectsWithTag(S::info.shelfTag).size();
  const char* op = detail::kCustomerStore1<S> ? "SpawnCustomer_Store1" : "SpawnCustomer";
  for (std::size_t i = 0; i < shelves; ++i) {
    const int seconds = eng::Random::Range(1, 4);
    if constexpr (S::info.customerSpawnLog != nullptr) eng::Log::Info(S::info.customerSpawnLog);
    Invoke(op, seconds, [this] { SpawnCustomer(); });
  }
}

template <class S>
void CustomerSpawnerT<S>::SpawnCustomer() {
  if (!customerPrefab) {
    eng::Log::Error("Customer spawner '" + gameObject().name + "' has no customerPrefab.");
    return;
  }
  eng::GameObject* go = engine().Instantiate(customerPrefab.name, transform().Position(), transform().Rotation());
  if (!go) return;  // the engine logged why
  // A customer without a place in the crowd would stand for ever: it waits at the door instead.
  const eng::NavigationSystem* nav = eng::Navigation(engine());
  const eng::NavMeshAgent* walker = go->GetComponent<eng::NavMeshAgent>();
  if (nav && nav->World() && walker && walker->Enabled() && !walker->IsOnNavMesh()) {
    engine().Destroy(go);
    ++waiting_;
    if (!std::exchange(waitLogged_, true))
      eng::Log::Warning("Customer spawner '" + gameObject().name +
                        "': no place in the crowd for a new customer; it waits at the door and tries again.");
    if (!IsInvoking(detail::kLetInCall)) Invoke(detail::kLetInCall, kCrowdRetrySeconds, [this] { LetWaitingIn(); });
    return;
  }
  // Set before the customer's own start-up, which runs later this frame or next.
  if (auto* c = go->GetComponent<CustomerType>()) c->exitTransform = exitTransform;
  else eng::Log::Error("Template '" + customerPrefab.name + "' has no customer of spawner '" + gameObject().name + "'.");
}

template <class S>
void CustomerSpawnerT<S>::LetWaitingIn() {
  const int waiting = std::exchange(waiting_, 0);
  for (int i = 0; i < waiting; ++i) {
    SpawnCustomer();
    if (waiting_ > 0) {  // still no room: the rest keep waiting with it
      waiting_ += waiting - i - 1;
      return;
    }
  }
  waitLogged_ = false;
  if (waiting > 0)
    eng::Log::Info("Customer spawner '" + gameObject().name + "': " + std::to_string(waiting) +
                   " waiting customer(s) came in.");
}

// ---- BillingDeskT --------------------------------------------------------------------------------

template <class S>
void BillingDeskT<S>::Start() {
  engine().time().targetFrameRate = 60;
  if (!sound) sound = eng::Ref<eng::AudioSource>(gameObject().template GetComponent<eng::AudioSource>());
}

template <class S>
void BillingDeskT<S>::FixedUpdate() {
  if (player && !serverSeen_) player = false;
  serverSeen_ = false;
  // The customer at the counter disappeared (scene change, a test): the counter frees itself.
  if (!isCounterEmpty && !currentCustomer) {
    customer = false;
    servicing_ = false;
    isCounterEmpty = true;
  }
}

template <class S>
void BillingDeskT<S>::Claim(CustomerType& c) {
  currentCustomer = eng::Ref<CustomerType>(&c);
  if (c.collectedFoods.empty()) return;
  isCounterEmpty = false;
  customer = true;
  CheckPackaging();
}

// Customers with items pass the edge of the volume on their way to a later queue spot (or
// still shopping). Taken as the current customer, such a one held the counter after it walked
// on, and the customer waiting at spot 0 was never served: the queue stood still for good.
template <class S>
bool BillingDeskT<S>::AtFrontOfQueue(const CustomerType& c) const {
  const auto front = std::find_if(customersForBilling.begin(), customersForBilling.end(),
                                  [](const eng::Ref<CustomerType>& q) { return bool(q); });
  return front != customersForBilling.end() && front->get() == &c;
}

template <class S>
void BillingDeskT<S>::OnTriggerEnter(eng::Collider& other) {
  if constexpr (S::info.deskEntryLog != nullptr) eng::Log::Info(S::info.deskEntryLog);
  eng::GameObject& o = other.gameObject();
  if (o.tag != tags::kCustomer) return;
  CustomerType* c = o.GetComponentInParent<CustomerType>();
  if (!c) return;
  if (isCounterEmpty) {
    // An empty trolley only becomes the current customer; one with items claims the counter only
    // from the front of the queue (see AtFrontOfQueue).
    if (c->collectedFoods.empty() || AtFrontOfQueue(*c)) Claim(*c);
  } else if (c == currentCustomer.get() && !customer && !servicing_ && !c->collectedFoods.empty()) {
    customer = true;  // the current customer was pushed out and came back before being served
    CheckPackaging();
  }
}

template <class S>
void BillingDeskT<S>::OnTriggerStay(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (o.tag == tags::kPlayer) {
    serverSeen_ = true;
    if (player) return;
    if (S::info.deskLogsServerAndExits) eng::Log::Info("check111111111111111111111111111111111111111");
    player = true;
    CheckPackaging();
  } else if (o.tag == tags::kCustomer && isCounterEmpty) {
    CustomerType* c = o.GetComponentInParent<CustomerType>();
    if (c && c->goToBillingCounter && !c->collectedFoods.empty() && AtFrontOfQueue(*c)) Claim(*c);
  }
}

template <class S>
void BillingDeskT<S>::OnTriggerExit(eng::Collider& other) {
  eng::GameObject& o = other.gameObject();
  if (o.tag == tags::kCustomer) {
    if (S::info.deskLogsServerAndExits) eng::Log::Info("Customer++++++++++++++++++++");
    // Only the customer at the counter takes its flag along; others passing through leave it.
    const CustomerType* c = o.GetComponentInParent<CustomerType>();
    if (!currentCustomer || c == currentCustomer.get()) customer = false;
  } else if (o.tag == tags::kPlayer) {
    if (S::info.deskLogsServerAndExits) eng::Log::Info("Player----------------------");
    player = false;
  }
}

template <class S>
void BillingDeskT<S>::CheckPackaging() {
  if (!customer || !player || servicing_) return;
  if (!packageBox) {
    const eng::Transform& at = packageBoxPos ? packageBoxPos->transform() : transform();
    if (packageBoxPrefab)
      packageBox = eng::Ref<eng::GameObject>(engine().Instantiate(packageBoxPrefab.name, at.Position(), at.Rotation()));
    else
      eng::Log::Error("Billing desk '" + gameObject().name + "' has no packageBoxPrefab: it packs without a box.");
  }
  servicing_ = true;
  CollectFoodFromCustomer();
}

template <class S>
void BillingDeskT<S>::CollectFoodFromCustomer() {
  if (!servicing_) return;  // only the items of a running service land here
  CustomerType* c = currentCustomer.get();
  if (!c) {
    servicing_ = false;
    return;
  }
  eng::Transform& into = packageBoxPos ? packageBoxPos->transform() : transform();
  while (!c->collectedFoods.empty()) {
    eng::Ref<typename S::FoodT> ref = c->collectedFoods.back();
    c->collectedFoods.pop_back();
    if (auto* item = ref.get()) {
      item->GotoBillingCounterBox(into);
      return;
    }
  }
  const char* op = detail::kCustomerStore1<S> ? "DeliverBox_Store1" : "DeliverBox";
  if (IsInvoking(op)) return;
  if (auto* box = packageBox.get())
    if (auto* a = box->GetComponent<eng::Animator>()) a->SetTrigger(anim_params::StartProduction);
  Invoke(op, detail::kDeliverDelay, [this] { DeliverBox(); });
}

template <class S>
void BillingDeskT<S>::DeliverBox() {
  CustomerType* c = currentCustomer.get();
  if (!c) return;
  if (auto* t = c->trolly.get()) engine().Destroy(t);
  eng::GameObject* box = packageBox.get();
  if (!box) {
    HandOver();  // nothing to hand over: pay and move on rather than hold the counter
    return;
  }
  const glm::vec3 end = (c->handPos ? c->handPos->transform() : c->transform()).Position();
  const eng::Ref<BillingDeskT> self(this);
  eng::tween::Jump(box->transform(), end, detail::kBoxJumpPower, 1, detail::kBoxJumpTime).OnComplete([self] {
    if (auto* desk = self.get()) desk->HandOver();
  });
}

template <class S>
void BillingDeskT<S>::HandOver() {
  CustomerType* c = currentCustomer.get();
  if (eng::GameObject* box = packageBox.get(); box && c) {
    const eng::Transform& hand = c->handPos ? c->handPos->transform() : c->transform();
    box->transform().SetPosition(hand.Position());
    box->transform().SetRotation(hand.Rotation());
    box->transform().SetParent(&c->transform(), true);
    packageBox.Reset();
  }
  if (c) c->PayMoney();
  if (auto* s = sound.get()) s->Play();
  customer = false;
  servicing_ = false;
  Invoke("GotoMyExit", detail::kExitDelay, [this] { GotoMyExit(); });
}

template <class S>
void BillingDeskT<S>::GotoMyExit() {
  if (auto* c = currentCustomer.get()) c->GoToExit();
  currentCustomer.Reset();
  isCounterEmpty = true;
}

template <class S>
void BillingDeskT<S>::ArrangeCustomersInQue() {
  // Customers that no longer exist leave the queue; the others keep their order.
  customersForBilling.erase(std::remove_if(customersForBilling.begin(), customersForBilling.end(),
                                           [](const eng::Ref<CustomerType>& c) { return !c; }),
                            customersForBilling.end());
  for (std::size_t i = 0; i < customersForBilling.size() && i < billingQue.size(); ++i) {
    CustomerType* c = customersForBilling[i].get();
    eng::GameObject* spot = billingQue[i].get();
    if (!spot || c->target.get() == spot) continue;
    if (auto* a = c->agent.get()) a->SetDestination(spot->transform().Position());
    c->target = eng::Ref<eng::GameObject>(spot);
    c->counterLook = true;
  }
}

template class CustomerT<Section1>;
template class CustomerT<Section2A>;
template class CustomerT<Section2B>;
template class CustomerT<Section3>;
template class CustomerSpawnerT<Section1>;
template class CustomerSpawnerT<Section2A>;
template class CustomerSpawnerT<Section2B>;
template class CustomerSpawnerT<Section3>;
template class BillingDeskT<Section1>;
template class BillingDeskT<Section2A>;
template class BillingDeskT<Section2B>;
template class BillingDeskT<Section3>;

// ---- registration --------------------------------------------------------------------------------

namespace {

using RefList = std::vector<eng::Ref<eng::GameObject>>;

/// A list of object references with at least `least` entries.
template <class T>
std::function<bool(T&, const nlohmann::json&, eng::LoadContext&, std::string*)> AtLeast(RefList T::*list, std::size_t least) {
  return [list, least](T& c, const nlohmann::json& j, eng::LoadContext& ctx, std::string* e) {
    if (!eng::FieldCodec<RefList>::Read(j, c.*list, ctx, e)) return false;
    if ((c.*list).size() < least) {
      *e = "expected at least " + std::to_string(least) + " entries, found " + std::to_string((c.*list).size());
      return false;
    }
    return true;
  };
}

template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterCustomerType(eng::ComponentRegistry& r, const std::string& name, const std::string& trolley) {
  using Base = CustomerT<S>;
  auto b = r.Register<T>(name);
  b.Field(trolley, AtLeast<T>(static_cast<RefList T::*>(&Base::trollyPoses), detail::kTrolleySlots))
      .Field("handPos", &Base::handPos)
      .Field("exitTransform", &Base::exitTransform)
      .Field("moneyPrefab", &Base::moneyPrefab)
      .Field("trolly", &Base::trolly)
      .Field("hat", &Base::hat)
      .Field("skin", &Base::skin)
      .Field("bodyModels", &Base::bodyModels)
      .Field("anim", &Base::anim)
      .Op("GoToBillingCounter", &Base::GoToBillingCounter);
  return b;
}

template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterSpawnerType(eng::ComponentRegistry& r, const std::string& name) {
  using Base = CustomerSpawnerT<S>;
  auto b = r.Register<T>(name);
  b.Field("customerPrefab", &Base::customerPrefab).Field("exitTransform", &Base::exitTransform);
  return b;
}

/// The desk's scene fields; store 1 names four of them with its suffix.
template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterDeskType(eng::ComponentRegistry& r, const std::string& name, const std::string& suffix) {
  using Base = BillingDeskT<S>;
  auto b = r.Register<T>(name);
  b.Field("packageBoxPos" + suffix, &Base::packageBoxPos)
      .Field("moneyPosParent", &Base::moneyPosParent)
      .Field("cashierPos", &Base::cashierPos)
      .Field("packageBoxPrefab" + suffix, &Base::packageBoxPrefab)
      .Field("billingQue" + suffix, AtLeast<T>(static_cast<RefList T::*>(&Base::billingQue), 1))
      .Field("moneyPos" + suffix, AtLeast<T>(static_cast<RefList T::*>(&Base::moneyPos), detail::kPileLayerSpots))
      .Op("GotoMyExit", &Base::GotoMyExit);
  return b;
}

template <class T, class S = typename T::SectionType>
void RegisterPlainNames(eng::TypeBuilder<T> customer, eng::TypeBuilder<typename S::CustomerSpawnerT> spawner,
                        eng::TypeBuilder<typename S::DeskT> desk) {
  customer.Op("GoToExit", &CustomerT<S>::GoToExit)
      .Op("PayMoney", &CustomerT<S>::PayMoney)
      .Op("FoodColected", &CustomerT<S>::FoodColected);
  spawner.Op("SpawnCustomer", &CustomerSpawnerT<S>::SpawnCustomer);
  desk.Op("CheckPackaging", &BillingDeskT<S>::CheckPackaging)
      .Op("CollectFoodFromCustomer", &BillingDeskT<S>::CollectFoodFromCustomer)
      .Op("DeliverBox", &BillingDeskT<S>::DeliverBox)
      .Op("ArrangeCustomersInQue", &BillingDeskT<S>::ArrangeCustomersInQue);
}

}  // namespace

void RegisterCustomers(eng::ComponentRegistry& r) {
  RegisterCustomerType<Customer_Store1>(r, "Customer_Store1", "trollyPoses")
      .Op("GoToExit_Store1", &Customer_Store1::GoToExit_Store1)
      .Op("PayMoney_Store1", &Customer_Store1::PayMoney_Store1)
      .Op("FoodColected_Store1", &Customer_Store1::FoodColected_Store1);
  RegisterSpawnerType<CustomerSpawner_Store1>(r, "CustomerSpawner_Store1")
      .Op("SpawnCustomer_Store1", &CustomerSpawner_Store1::SpawnCustomer_Store1);
  RegisterDeskType<BillingDesk_Store1>(r, "BillingDesk_Store1", "_Store1")
      .Op("CheckPackaging_Store1", &BillingDesk_Store1::CheckPackaging_Store1)
      .Op("CollectFoodFromCustomer_Store1", &BillingDesk_Store1::CollectFoodFromCustomer_Store1)
      .Op("DeliverBox_Store1", &BillingDesk_Store1::DeliverBox_Store1)
      .Op("ArrangeCustomersInQue_Store1", &BillingDesk_Store1::ArrangeCustomersInQue_Store1);

  RegisterPlainNames<Customer>(RegisterCustomerType<Customer>(r, "Customer", "trollyPoses"),
                               RegisterSpawnerType<CustomerSpawner>(r, "CustomerSpawner"),
                               RegisterDeskType<BillingDesk>(r, "BillingDesk", ""));
  RegisterPlainNames<Customer_Part2>(RegisterCustomerType<Customer_Part2>(r, "Customer_Part2", "trollyPoses_2"),
                                     RegisterSpawnerType<CustomerSpawner_Part2>(r, "CustomerSpawner_Part2"),
                                     RegisterDeskType<BillingDesk_Part2>(r, "BillingDesk_Part2", ""));
  RegisterPlainNames<Customer_Part3>(RegisterCustomerType<Customer_Part3>(r, "Customer_Part3", "trollyPoses_2"),
                                     RegisterSpawnerType<CustomerSpawner_Part3>(r, "CustomerSpawner_Part3"),
                                     RegisterDeskType<BillingDesk_Part3>(r, "BillingDesk_Part3", ""));
}

}  // namespace game
