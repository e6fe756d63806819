// The cashiers of the four store sections and their registration with the names the scene files
// use.
//
// Choices the shop relies on, beyond the plain steps:
//   - A cashier that has not arrived after kCashierWalkLimitSeconds (its spot is walled off, or
//     the crowd keeps it from the last step) is put on its spot, so the desk gets its server
//     instead of a figure that runs for ever. Arrival also needs the cashier to be near the spot
//     itself: a path that ends short of an unreachable spot is not an arrival.
//   - Once at the desk the cashier's work is done: its component stays on the object, inert, so
//     the driver can still list it.
#include "customers/CashierFamily.h"

#include <engine/log.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "customers/CustomerFamily.h"
#include "core/AnimParams.h"
#include "core/Tags.h"

namespace game {

namespace {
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
  if (!a->WithinStoppingDistance()) return false;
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
    const bool run = !atDesk_ && a && a->IsActiveAndEnabled() && !a->WithinStoppingDistance();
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


// ---- the scene check -----------------------------------------------------------------------------

bool CheckCashiers(eng::Engine&, const eng::SceneTree& scene, std::string* error) {
  const auto isCashier = [](const eng::Component& c) {
    return dynamic_cast<const CashierT<Section1>*>(&c) || dynamic_cast<const CashierT<Section2A>*>(&c) ||
           dynamic_cast<const CashierT<Section2B>*>(&c) || dynamic_cast<const CashierT<Section3>*>(&c);
  };
  for (const eng::Component* c : scene.Where(isCashier)) {
    const eng::GameObject& go = c->gameObject();
    const auto where = [&] { return scene.PathOf(go) + "/" + c->TypeName() + ": "; };
    if (go.tag != tags::kPlayer)
      return *error = where() + "a cashier's object must be tagged \"Player\" to serve at its desk (it is \"" + go.tag + "\")", false;
    if (!go.GetComponent<eng::NavMeshAgent>()) return *error = where() + "a cashier needs a NavMeshAgent on its object", false;
  }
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
}

}  // namespace game
