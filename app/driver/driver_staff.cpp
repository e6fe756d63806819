#include "driver/driver_staff.h"
#include "driver/driver_json.h"

#include <engine/animator.h>

#include "core/AnimParams.h"
#include "customers/CashierFamily.h"
#include "fixtures/Doors.h"

namespace app {

namespace {

template <class T>
void AddCashiers(eng::Engine& engine, nlohmann::json& list) {
  for (T* c : engine.FindObjectsOfType<T>()) {
    const eng::Animator* anim = c->anim.get();
    list.push_back({{"name", c->gameObject().name},
                    {"type", c->TypeName()},
                    {"position", Vec(c->transform().Position())},
                    {"atDesk", c->AtDesk()},
                    {"running", anim && anim->GetBool(game::anim_params::Run)}});
  }
}
}  // namespace

void AddCashiersAndDoorsState(eng::Engine& engine, nlohmann::json& state) {
  nlohmann::json cashiers = nlohmann::json::array();
  AddCashiers<game::Cashier_Store1>(engine, cashiers);
  AddCashiers<game::Cashier>(engine, cashiers);
  AddCashiers<game::Cashier_Shopwick_Part2>(engine, cashiers);
  AddCashiers<game::Cashier_Shopwick_Part3>(engine, cashiers);
  state["cashiers"] = std::move(cashiers);

  nlohmann::json doors = nlohmann::json::array();
  for (game::DoorSliding* d : engine.FindObjectsOfType<game::DoorSliding>()) {
    const eng::GameObject* right = d->doorR.get();
    doors.push_back({{"name", d->gameObject().name},
                     {"kind", "sliding"},
                     {"position", Vec(d->transform().Position())},
                     {"open", d->IsOpen()},
                     {"rightLeafX", right ? nlohmann::json(right->transform().localPosition.x) : nlohmann::json(nullptr)},
                     {"closedX", d->initialXPos}});
  }
  for (game::FridgeDoorAnimation* f : engine.FindObjectsOfType<game::FridgeDoorAnimation>()) {
    const eng::Animator* anim = f->anim.get();
    doors.push_back({{"name", f->gameObject().name},
                     {"kind", "fridge"},
                     {"position", Vec(f->transform().Position())},
                     {"open", anim && anim->GetBool(game::anim_params::Open)}});
  }
  state["doors"] = std::move(doors);
}

}  // namespace app
