// The converter machine behaviour, its six instantiations (input section, output section, inputs)
// and the registration of the eight named machines.
#include "production/ConverterMachine.h"

#include <engine/log.h>
#include <engine/scene_source.h>

#include <functional>

#include "production/FoodFamily.h"
#include "core/AnimParams.h"

namespace game {

// Turns items from one or two input shelves into a new item at an output point, in timed steps.
// Update finds work and clears canEat, Eat takes an item from each input shelf after a delay, and
// SpawnEgg triggers the chosen output point and sets canEat again, so a machine runs one cycle at
// a time. currentFoodSpawner carries the chosen point from the first step to the last. Separately,
// CheckMachines walks the scene and stops at the first machine whose shelves or output points
// break the rules, with the reason in error.
template <class In, class Out, int Inputs>
std::vector<typename ConverterMachineT<In, Out, Inputs>::ShelfType*> ConverterMachineT<In, Out, Inputs>::InputShelves()
    const {
  std::vector<ShelfType*> out;
  // Unset shelves are left out, so the list can be shorter than Inputs.
  if (ShelfType* s = shelf.get()) out.push_back(s);
  if constexpr (Inputs == 2)
    if (ShelfType* s = shelf2.get()) out.push_back(s);
  return out;
}

template <class In, class Out, int Inputs>
bool ConverterMachineT<In, Out, Inputs>::HasInput() const {
  // Runs every frame: no list built here.
  auto stocked = [](const eng::Ref<ShelfType>& ref) {
    const ShelfType* s = ref.get();
    return s && !s->collectedFoods.empty();
  };
  // A two-input machine needs both shelves stocked: three items on one and none on the other is no
  // input.
  if constexpr (Inputs == 2) return stocked(shelf) && stocked(shelf2);
  return stocked(shelf);
}

template <class In, class Out, int Inputs>
typename ConverterMachineT<In, Out, Inputs>::SpawnerType* ConverterMachineT<In, Out, Inputs>::FirstEmptyOutput() const {
  // The order of the list is the priority: a later point is used only while the earlier ones are
  // occupied. A null result means no free point, and the machine waits.
  for (const auto& ref : foodSpawners)
    if (SpawnerType* point = ref.get(); point && IsEmpty(*point)) return point;
  return nullptr;
}

template <class In, class Out, int Inputs>
void ConverterMachineT<In, Out, Inputs>::Update() {
  if (!canEat || !HasInput()) return;
  SpawnerType* point = FirstEmptyOutput();
  if (!point) return;
  // Cleared before the wait begins, since Update runs every frame and would otherwise schedule
  // another Eat on the next one.
  canEat = false;
  // Kept in a field because SpawnEgg needs the point two delays later, when this call is long
  // over.
  currentFoodSpawner = eng::Ref<SpawnerType>(point);
  Invoke("Eat", kMachineEatDelay, [this] { Eat(); });
}

template <class In, class Out, int Inputs>
void ConverterMachineT<In, Out, Inputs>::Eat() {
  // Update saw input, but the shelves can change during the delay, so the check is made again
  // before anything is taken.
  if (!HasInput()) {
    // Someone emptied an input shelf during the wait: no output without input. The other shelf
    // keeps its item and the machine looks for work again from the next frame.
    currentFoodSpawner.Reset();
    canEat = true;
    return;
  }
  if (eng::Animator* a = anim.get()) a->SetTrigger(anim_params::Play);
  for (ShelfType* s : InputShelves()) {
    if (s->collectedFoods.empty()) continue;  // both inputs on one shelf: refused at load
    // The reference is copied out first, as pop_back destroys the shelf's own entry. An entry
    // whose object is already gone is still removed.
    eng::Ref<InputFood> top = s->collectedFoods.back();
    s->collectedFoods.pop_back();
    if (InputFood* item = top.get()) DestroyLater(*item);
  }
  MoveShelfTopTransform();
  // canEat stays false through this second wait as well; only SpawnEgg sets it back on this path.
  Invoke("SpawnEgg", kMachineSpawnDelay, [this] { SpawnEgg(); });
}

// The eaten item is off the shelf's list by now, but its object stays in the scene for a moment.
// The callback holds a reference to the object and checks it again, because the object may be gone
// before the delay ends.
template <class In, class Out, int Inputs>
void ConverterMachineT<In, Out, Inputs>::DestroyLater(InputFood& item) {
  eng::Ref<eng::GameObject> eaten(&item.gameObject());
  Invoke("DestroyEaten", kMachineEatenItemLinger, [this, eaten] {
    if (eng::GameObject* go = eaten.get()) engine().Destroy(go);
  });
}

template <class In, class Out, int Inputs>
void ConverterMachineT<In, Out, Inputs>::SpawnEgg() {
  if constexpr (Inputs == 1) eng::Log::Info("Eat");
  if (SpawnerType* point = currentFoodSpawner.get()) point->Spawn();
  // Set even when the chosen point no longer exists; otherwise the machine would stop for good.
  canEat = true;
}

template <class In, class Out, int Inputs>
void ConverterMachineT<In, Out, Inputs>::MoveShelfTopTransform() {
  for (ShelfType* s : InputShelves()) s->MoveShelfTopTransform();
}

// The member bodies live in this source file, so each combination in use has to be instantiated
// here. A new one also needs a branch in WithMachine, or CheckMachines would pass over its
// machines without a word.
template class ConverterMachineT<Section1, Section1, 1>;
template class ConverterMachineT<Section2A, Section2A, 1>;
template class ConverterMachineT<Section2B, Section2B, 2>;
template class ConverterMachineT<Section2A, Section2B, 2>;
template class ConverterMachineT<Section3, Section3, 1>;
template class ConverterMachineT<Section3, Section3, 2>;

namespace {

template <class T>
void RegisterMachine(eng::ComponentRegistry& r, const std::string& name) {
  using Base = ConverterMachineT<typename T::InSection, typename T::OutSection, T::kInputs>;
  auto type = r.Register<T>(name);
  type.Field("canEat", &Base::canEat).Field("anim", &Base::anim).Field("shelf", &Base::shelf);
  // One-input machines do not expose shelf2, so it cannot be set through the registered fields.
  if constexpr (T::kInputs == 2) type.Field("shelf2", &Base::shelf2);
  type.Field("foodSpawners", &Base::foodSpawners)
      .Field("currentFoodSpawner", &Base::currentFoodSpawner)
      .Op("Eat", &Base::Eat)
      .Op("SpawnEgg", &Base::SpawnEgg)
      .Op("MoveShelfTopTransform", &Base::MoveShelfTopTransform);
}

// ---- the load check ------------------------------------------------------------------------------

bool IsCustomerShelfTag(const std::string& tag) {
  // A new store section has to join this list, or the load check would not recognise its shelf
  // tag.
  for (const SectionInfo* info : {&Section1::info, &Section2A::info, &Section2B::info, &Section3::info})
    if (tag == info->shelfTag) return true;
  return false;
}

/// The first object at or under `go` that wears a customers' shelf tag, or nullptr.
const eng::GameObject* CustomerTagged(const eng::GameObject& go) {
  // The object itself is tested before its children, and the search goes down the whole subtree,
  // so a tagged part deep inside a shelf is found too.
  if (IsCustomerShelfTag(go.tag)) return &go;
  for (const eng::Transform* child : go.transform().Children())
    if (const eng::GameObject* hit = CustomerTagged(child->gameObject())) return hit;
  return nullptr;
}

/// Whether the item template made by `point` is a machine output (marked notSpawnAuto).
template <class Spawner>
bool MakesMachineOutput(eng::Engine& engine, const Spawner& point, std::string* error) {
  using Item = typename Spawner::FoodType;
  std::string buildError;
  // The template is built for real just to read its flag. From here the probe has to be destroyed
  // on each way out.
  eng::GameObject* probe = engine.sceneSource().BuildTemplate(point.food.name, engine, &buildError);
  if (!probe) return *error = buildError, false;
  const Item* item = probe->GetComponent<Item>();
  // Read before the probe is destroyed. Both failures then run on to the single exit below, so the
  // probe is cleaned up for them as well.
  const bool ok = item && item->notSpawnAuto;
  if (!item) *error = "template '" + point.food.name + "' holds no item of the output point's store section";
  else if (!ok) *error = "template '" + point.food.name + "' is not marked notSpawnAuto";
  engine.Destroy(probe);  // never joined: freed at the end of the frame
  return ok;
}

template <class M>
bool CheckMachine(eng::Engine& engine, const M& machine, const std::string& where, std::string* error) {
  // The comma expression stores the message and yields false, so each rule can end in one return.
  // `error` must not be null.
  auto fail = [&](const std::string& what) { return *error = where + ": " + what, false; };
  const char* shelfFields[] = {"shelf", "shelf2"};
  const eng::Ref<typename M::ShelfType>* shelves[] = {&machine.shelf, &machine.shelf2};
  // Only the inputs the machine uses are checked: with kInputs 1 the loop ends before shelf2.
  for (int i = 0; i < M::kInputs; ++i) {
    const auto* s = shelves[i]->get();
    if (!s) return fail(std::string(shelfFields[i]) + " is not set");
    if (const eng::GameObject* tagged = CustomerTagged(s->gameObject()))
      return fail(std::string(shelfFields[i]) + " '" + s->gameObject().name + "': '" + tagged->name + "' is tagged \"" +
                  tagged->tag + "\", so customers would shop at the machine's input");
  }
  // With one shelf in both fields, HasInput would count a single item twice, and Eat would take
  // that item and find nothing for the second input.
  if (M::kInputs == 2 && machine.shelf.get() == machine.shelf2.get())
    return fail("shelf and shelf2 are the same shelf");
  if (machine.foodSpawners.empty()) return fail("foodSpawners is empty");
  for (std::size_t i = 0; i < machine.foodSpawners.size(); ++i) {
    const auto* point = machine.foodSpawners[i].get();
    const std::string at = "foodSpawners entry " + std::to_string(i);
    // Stricter than the running machine, which simply skips unset entries: here one empty entry
    // fails the check.
    if (!point) return fail(at + " is not set");
    if (!point->food) return fail(at + " '" + point->gameObject().name + "' has no food template");
    std::string why;
    if (!MakesMachineOutput(engine, *point, &why)) return fail(at + " '" + point->gameObject().name + "': " + why);
  }
  return true;
}

/// The machine `c` is, of whichever sections, through `f(machine)`; false when it is none.
template <class F>
bool WithMachine(const eng::Component& c, F&& f) {
  // The comma drops whatever f returns; the result says only whether the component is a machine.
  // Callers that need more have to carry it out of f themselves.
  if (auto* a = dynamic_cast<const ConverterMachineT<Section1, Section1, 1>*>(&c)) return f(*a), true;
  if (auto* b = dynamic_cast<const ConverterMachineT<Section2A, Section2A, 1>*>(&c)) return f(*b), true;
  if (auto* d = dynamic_cast<const ConverterMachineT<Section2B, Section2B, 2>*>(&c)) return f(*d), true;
  if (auto* e = dynamic_cast<const ConverterMachineT<Section2A, Section2B, 2>*>(&c)) return f(*e), true;
  if (auto* g = dynamic_cast<const ConverterMachineT<Section3, Section3, 1>*>(&c)) return f(*g), true;
  if (auto* h = dynamic_cast<const ConverterMachineT<Section3, Section3, 2>*>(&c)) return f(*h), true;
  return false;
}

}  // namespace

bool CheckMachines(eng::Engine& engine, const eng::SceneTree& scene, std::string* error) {
  // The empty callback turns WithMachine into a plain type test.
  const auto isMachine = [](const eng::Component& c) { return WithMachine(c, [](const auto&) {}); };
  for (const eng::Component* c : scene.Where(isMachine)) {
    bool ok = true;
    WithMachine(*c, [&](const auto& machine) {
      // The check's verdict leaves the callback through `ok`, and the message names the machine by
      // its scene path and type.
      ok = CheckMachine(engine, machine, scene.PathOf(c->gameObject()) + "/" + c->TypeName(), error);
    });
    // Stops at the first bad machine, so `error` describes that one and later machines are not
    // looked at.
    if (!ok) return false;
  }
  return true;
}

void RegisterMachines(eng::ComponentRegistry& r) {
  // Another named machine on a combination already in use needs only its line here, as the
  // behaviour comes from the shared template.
  RegisterMachine<Chicken>(r, "Chicken");
  RegisterMachine<Chicken_Store2>(r, "Chicken_Store2");
  RegisterMachine<Orange>(r, "Orange");
  RegisterMachine<WheatMill_Store3>(r, "WheatMill_Store3");
  RegisterMachine<Machine_Blender_Store3>(r, "Machine_Blender_Store3");
  RegisterMachine<Pizza>(r, "Pizza");
  RegisterMachine<AppleAndCarrot>(r, "AppleAndCarrot");
  RegisterMachine<CoffeeAndMilk>(r, "CoffeeAndMilk");
}

}  // namespace game
