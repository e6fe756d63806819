// The cashiers of the four store sections, the sliding doors, the fridge doors and the event hub,
// and their registration with the names the scene files use.
//
// Choices the shop relies on, beyond the plain steps:
//   - A cashier that has not arrived after kCashierWalkLimitSeconds (its spot is walled off, or
//     the crowd keeps it from the last step) is put on its spot, so the desk gets its server
//     instead of a figure that runs for ever. Arrival also needs the cashier to be near the spot
//     itself: a path that ends short of an unreachable spot is not an arrival.
//   - Once at the desk the cashier's work is done: its component stays on the object, inert, so
//     the driver can still list it.
//   - The doors start one opening move when somebody is first seen inside and one closing move
//     when somebody leaves; a stay while already open keeps the running move (restarting it on
//     every physics step would only slow it down, never reaching the open position).
//   - Doors and fridge doors also close when nobody tagged stayed inside during the last physics
//     step: a customer destroyed at an exit inside the volume reports no leave, and the doors would
//     otherwise stay open for good.
#include "customers/CashierFamily.h"

#include <engine/log.h>
#include <engine/tween.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "customers/CustomerFamily.h"
#include "core/AnimParams.h"

namespace game {

namespace {
bool IsPersonTag(const std::string& tag) { return tag == "Customer" || tag == "Player"; }
constexpr float kSpotSlack = 0.5f;  // beyond the stopping distance, how far from the spot still counts
}  // namespace

// ---- CashierT ------------------------------------------------------------------------------------

template <class S>
float CashierT<S>::FinalFacing() {
  return std::is_same_v<S, Section3> ? 100.0f : 0.0f;
}

template <class S>
void CashierT<S>::Start() {
  agent = eng::Ref<eng::NavMeshAgent>(gameObject().template GetComponent<eng::NavMeshAgent>());
  DeskType* desk = engine().template FindObjectOfType<DeskType>();
  if (desk) cashierPos = desk->cashierPos;
  if (!cashierPos) {
    eng::Log::Warning("Cashier '" + gameObject().name + "' found no desk with a cashierPos: it stays where it is.");
    return;
  }
  if (auto* a = agent.get(); a && !a->SetDestination(cashierPos->transform().Position()))
    eng::Log::Warning("Cashier '" + gameObject().name + "' has no way to its desk: it will be put there.");
}

template <class S>
bool CashierT<S>::ReachedDestination() const {
  const eng::NavMeshAgent* a = agent.get();
  if (!a) return true;
  if (a->PathPending()) return false;
  if (a->RemainingDistance() > a->stoppingDistance) return false;
  if (a->HasPath() && a->Velocity() != glm::vec3(0.0f)) return false;
  return true;
}

template <class S>
void CashierT<S>::Update() {
  if (atDesk_) return;
  eng::GameObject* spot = cashierPos.get();
  eng::NavMeshAgent* a = agent.get();
  if (spot) {
    walked_ += engine().time().deltaTime;
    glm::vec3 d = spot->transform().Position() - transform().Position();
    d.y = 0;
    const float near = (a ? a->stoppingDistance : 0.0f) + kSpotSlack;
    if (ReachedDestination() && glm::dot(d, d) <= near * near) {
      Settle();
    } else if (walked_ >= kCashierWalkLimitSeconds) {
      eng::Log::Warning("Cashier '" + gameObject().name + "' could not reach its desk: it is put there.");
      if (a) {
        a->ResetPath();
        a->SetEnabled(false);  // out of the crowd, which would push it back to where it got stuck
      }
      transform().SetPosition(spot->transform().Position());
      Settle();
    }
  }
  if (auto* an = anim.get()) {
    const bool run = !atDesk_ && a && a->IsActiveAndEnabled() && !(a->RemainingDistance() <= a->stoppingDistance);
    an->SetBool(anim_params::Run, run);
  }
}

template <class S>
void CashierT<S>::Settle() {
  atDesk_ = true;
  if (auto* a = agent.get()) a->updateRotation = false;
  transform().SetEulerAngles({0, FinalFacing(), 0});
  if (auto* an = anim.get()) an->SetBool(anim_params::Run, false);
}

template class CashierT<Section1>;
template class CashierT<Section2A>;
template class CashierT<Section2B>;
template class CashierT<Section3>;

// ---- DoorSliding ---------------------------------------------------------------------------------

void DoorSliding::Start() {
  if (auto* r = doorR.get()) initialXPos = r->transform().localPosition.x;
  else eng::Log::Warning("Sliding door '" + gameObject().name + "' has no doorR: it does not move.");
}

void DoorSliding::MoveLeaves(float rightX) {
  const float d = std::max(duration, 0.0f);
  if (auto* r = doorR.get()) {
    eng::tween::Kill(r->transform());
    eng::tween::LocalMoveAxis(r->transform(), 0, rightX, d);
  }
  if (auto* l = doorL.get()) {
    eng::tween::Kill(l->transform());
    eng::tween::LocalMoveAxis(l->transform(), 0, -rightX, d);
  }
}

void DoorSliding::FixedUpdate() {
  if (open_ && !seen_) {
    open_ = false;
    MoveLeaves(initialXPos);
  }
  seen_ = false;
}

void DoorSliding::OnTriggerStay(eng::Collider& other) {
  if (!IsPersonTag(other.gameObject().tag)) return;
  seen_ = true;
  if (open_) return;
  open_ = true;
  MoveLeaves(2 * initialXPos);
}

void DoorSliding::OnTriggerExit(eng::Collider& other) {
  if (!IsPersonTag(other.gameObject().tag)) return;
  open_ = false;
  MoveLeaves(initialXPos);
}

// ---- FridgeDoorAnimation -------------------------------------------------------------------------

void FridgeDoorAnimation::FixedUpdate() {
  if (!seen_)
    if (auto* a = anim.get(); a && a->GetBool(anim_params::Open)) a->SetBool(anim_params::Open, false);
  seen_ = false;
}

void FridgeDoorAnimation::OnTriggerStay(eng::Collider& other) {
  if (!IsPersonTag(other.gameObject().tag)) return;
  seen_ = true;
  if (auto* a = anim.get()) a->SetBool(anim_params::Open, true);
}

void FridgeDoorAnimation::OnTriggerExit(eng::Collider& other) {
  if (!IsPersonTag(other.gameObject().tag)) return;
  if (auto* a = anim.get()) a->SetBool(anim_params::Open, false);
}

// ---- DoorSwing ----------------------------------------------------------------------------------

void DoorSwing::Start() { closed_ = transform().localRotation; }

void DoorSwing::Update() {
  const auto* a = anim.get();
  const float goal = a && a->GetBool(parameter) ? openYaw : 0.0f;
  const float step = degreesPerSecond * engine().time().deltaTime;
  if (yaw_ == goal) return;
  yaw_ = goal > yaw_ ? std::min(goal, yaw_ + step) : std::max(goal, yaw_ - step);
  transform().localRotation = closed_ * glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0));
}

// ---- GameEvents ----------------------------------------------------------------------------------

GameEvents* GameEvents::current = nullptr;

void GameEvents::Awake() { current = this; }

void GameEvents::OnDestroy() {
  if (current == this) current = nullptr;
}

GameEvents::HandlerId GameEvents::SubscribeFoodDelivered(Handler handler) {
  const HandlerId id = next_++;
  onFoodDelivered_.emplace_back(id, std::move(handler));
  return id;
}

void GameEvents::UnsubscribeFoodDelivered(HandlerId id) {
  onFoodDelivered_.erase(std::remove_if(onFoodDelivered_.begin(), onFoodDelivered_.end(),
                                        [id](const auto& h) { return h.first == id; }),
                         onFoodDelivered_.end());
}

void GameEvents::FoodDelivered() {
  const auto handlers = onFoodDelivered_;  // a handler may unsubscribe itself
  for (const auto& h : handlers)
    if (h.second) h.second();
}

// ---- the scene check -----------------------------------------------------------------------------

namespace {
bool CheckFixtureTree(const eng::GameObject& go, const std::string& path, std::string* error) {
  for (const auto& c : go.Components()) {
    const std::string where = path + "/" + c->TypeName() + ": ";
    const bool cashier = dynamic_cast<const CashierT<Section1>*>(c.get()) || dynamic_cast<const CashierT<Section2A>*>(c.get()) ||
                         dynamic_cast<const CashierT<Section2B>*>(c.get()) || dynamic_cast<const CashierT<Section3>*>(c.get());
    if (cashier) {
      if (go.tag != "Player")
        return *error = where + "a cashier's object must be tagged \"Player\" to serve at its desk (it is \"" + go.tag + "\")", false;
      if (!go.GetComponent<eng::NavMeshAgent>()) return *error = where + "a cashier needs a NavMeshAgent on its object", false;
    }
    if (const auto* door = dynamic_cast<const DoorSliding*>(c.get())) {
      if (!door->doorR || !door->doorL) return *error = where + "doorR and doorL must both be set", false;
      if (door->doorR.get() == door->doorL.get()) return *error = where + "doorR and doorL are the same object", false;
    }
  }
  for (const eng::Transform* child : go.transform().Children())
    if (!CheckFixtureTree(child->gameObject(), path + "/" + child->gameObject().name, error)) return false;
  return true;
}
}  // namespace

bool CheckCashiersAndDoors(eng::Engine&, const std::vector<eng::GameObject*>& roots, std::string* error) {
  for (const eng::GameObject* root : roots)
    if (root && !CheckFixtureTree(*root, "/" + root->name, error)) return false;
  return true;
}

// ---- registration --------------------------------------------------------------------------------

namespace {
template <class T, class S = typename T::SectionType>
eng::TypeBuilder<T> RegisterCashierType(eng::ComponentRegistry& r, const std::string& name) {
  auto b = r.Register<T>(name);
  b.Field("anim", &CashierT<S>::anim);
  return b;
}
}  // namespace

void RegisterCashiers(eng::ComponentRegistry& r) {
  RegisterCashierType<Cashier_Store1>(r, "Cashier_Store1");
  RegisterCashierType<Cashier>(r, "Cashier");
  RegisterCashierType<Cashier_Shopwick_Part2>(r, "Cashier_Shopwick_Part2");
  RegisterCashierType<Cashier_Shopwick_Part3>(r, "Cashier_Shopwick_Part3");
  r.Register<DoorSliding>("DoorSliding")
      .Field("doorR", &DoorSliding::doorR)
      .Field("doorL", &DoorSliding::doorL)
      .Field("duration", &DoorSliding::duration);
  r.Register<FridgeDoorAnimation>("FridgeDoorAnimation").Field("anim", &FridgeDoorAnimation::anim);
  r.Register<DoorSwing>("DoorSwing")
      .Field("anim", &DoorSwing::anim)
      .Field("parameter", &DoorSwing::parameter)
      .Field("openYaw", &DoorSwing::openYaw)
      .Field("degreesPerSecond", &DoorSwing::degreesPerSecond);
  r.Register<GameEvents>("GameEvents");
}

}  // namespace game
