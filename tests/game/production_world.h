#pragma once
// A small shop floor built in code for the production and carrying tests: an engine with
// in-memory saves, silent sound, tweens and physics; item templates made in code; a shopkeeper of
// one store section (tag "Player", layer 7, a character mover as in the store scenes, its carry
// anchor as child index 1); production points, shelves, a desk with a money pile and a trash bin
// on request.
// Tick() runs one 0.02 s frame, which holds exactly one physics step.
#include <gtest/gtest.h>

#include <engine/audio.h>
#include <engine/hud.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/navigation.h>
#include <engine/physics.h>
#include <engine/prefs.h>
#include <engine/scene_source.h>
#include <engine/tween.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AudioManager.h"
#include "core/Device.h"
#include "core/GameManager.h"
#include "customers/CustomerFamily.h"
#include "player/CarrierFamily.h"
#include "player/Shopkeeper.h"
#include "player/Store_2/Store2Stack.h"
#include "production/FoodFamily.h"

namespace production_test {

using namespace game;

/// Templates made by functions instead of files.
class CodeTemplates : public eng::SceneSource {
 public:
  using Builder = std::function<eng::GameObject*(eng::Engine&)>;
  std::map<std::string, Builder> builders;

  std::shared_ptr<const eng::SceneData> Read(const std::string&, std::string* error) const override {
    *error = "scenes are built in code here";
    return nullptr;
  }
  bool Build(const eng::SceneData&, eng::Engine&, std::vector<eng::GameObject*>&, std::string* error) const override {
    *error = "scenes are built in code here";
    return false;
  }
  eng::GameObject* BuildTemplate(const std::string& name, eng::Engine& engine, std::string* error) const override {
    auto it = builders.find(name);
    if (it == builders.end()) {
      *error = "no template named '" + name + "'";
      return nullptr;
    }
    return it->second(engine);
  }
};

/// The shopkeeper component of each section, and what the shop's design gives each section: the
/// tag of its customer shelves, the tag of the desk volume where its money is collected and the
/// sound of each collected note (written out here, not read from the code's own tables).
template <class S>
struct Shop;
template <>
struct Shop<Section1> {
  using Keeper = Player_Store1;
  static constexpr const char* name = "Store1";
  static constexpr const char* shelfTag = "Shelf";
  static constexpr const char* moneyTag = "BillingDeskCollider";
  static constexpr const char* moneySound = "MoneyCollect";
};
template <>
struct Shop<Section2A> {
  using Keeper = Player;
  static constexpr const char* name = "Store2First";
  static constexpr const char* shelfTag = "Shelf";
  static constexpr const char* moneyTag = "BillingDeskCollider1";
  static constexpr const char* moneySound = "MoneyCollect";
};
template <>
struct Shop<Section2B> {
  using Keeper = Player;
  static constexpr const char* name = "Store2Second";
  static constexpr const char* shelfTag = "Shelf2";
  static constexpr const char* moneyTag = "BillingDeskCollider2";
  static constexpr const char* moneySound = "MoneyCollect1";
};
template <>
struct Shop<Section3> {
  using Keeper = Player_Store3;
  static constexpr const char* name = "Store3";
  static constexpr const char* shelfTag = "Shelf3";
  static constexpr const char* moneyTag = "BillingDeskCollider3";
  static constexpr const char* moneySound = "MoneyCollect";
};

struct SectionNames {
  template <class S>
  static std::string GetName(int) {
    return Shop<S>::name;
  }
};

using AllSections = ::testing::Types<Section1, Section2A, Section2B, Section3>;

inline constexpr float kStep = 0.02f;  // one frame holding one physics step
inline constexpr float kAnchorHeight = 2;

class World {
 public:
  World() {
    engine_.SetPrefs(std::make_unique<eng::MemoryPrefs>());
    engine_.SetAudio(std::make_unique<eng::SilentAudio>());
    auto source = std::make_unique<CodeTemplates>();
    templates_ = source.get();
    engine_.SetSceneSource(std::move(source));
    engine_.AddSystem(std::make_shared<eng::TweenSystem>());

    eng::GameObject* sound = engine_.CreateObject("AudioManager");
    auto* source2 = sound->AddComponent<eng::AudioSource>();
    auto* manager = sound->AddComponent<AudioManager>();
    manager->audioClips = {"FoodCollect", "FoodPlace", "MoneyCollect", "MoneyCollect1"};
    manager->soundAudioSource = eng::Ref<eng::AudioSource>(source2);
    ledger_ = engine_.CreateObject("GameManager")->AddComponent<GameManager>();
  }

  eng::Engine& engine() { return engine_; }
  eng::LogCapture& log() { return log_; }
  GameManager& ledger() { return *ledger_; }
  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_.Tick(kStep);
  }
  void Simulate(double seconds) { Tick(int(seconds / kStep + 0.5)); }

  /// Every clip played so far, in order.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (auto& p : static_cast<eng::SilentAudio&>(engine_.audio()).History()) out.push_back(p.clip);
    return out;
  }
  int CountSound(const std::string& clip) {
    auto s = Sounds();
    return int(std::count(s.begin(), s.end(), clip));
  }

  /// Registers an item template of class Item named `name` (its foodName too unless given).
  template <class Item>
  void AddItemTemplate(const std::string& name, bool notSpawnAuto = false, std::string foodName = "") {
    if (foodName.empty()) foodName = name;
    templates_->builders[name] = [name, foodName, notSpawnAuto](eng::Engine& e) {
      eng::GameObject* go = e.NewDetached(name);
      auto* volume = go->AddComponent<eng::Collider>();
      volume->isTrigger = true;
      volume->size = glm::vec3(0.5f);
      auto* item = go->AddComponent<Item>();
      item->foodName = foodName;
      item->speed = 0.3f;
      item->jumpPower = 2;
      item->notSpawnAuto = notSpawnAuto;
      return go;
    };
  }
  void AddTemplate(const std::string& name, CodeTemplates::Builder builder) { templates_->builders[name] = std::move(builder); }

  /// A production point; it makes its first item now unless it waits for spawnAtStart.
  template <class Spawner>
  Spawner* MakePoint(const std::string& templateName, glm::vec3 at, bool spawnAtStart = false, bool makeNow = true) {
    eng::GameObject* go = engine_.NewDetached("Point_" + templateName);
    go->transform().SetPosition(at);
    auto* point = go->AddComponent<Spawner>();
    point->food.name = templateName;
    point->spawnAtStart = spawnAtStart;
    engine_.Join(go);
    if (makeNow && !spawnAtStart) point->Spawn();
    return point;
  }

  /// A shelf of `capacity` slots one unit apart along z, its top on slot 0, its volume 2 wide.
  template <class Shelf>
  Shelf* MakeShelf(const std::string& foodName, int capacity, glm::vec3 at, const std::string& tag = "Shelf") {
    eng::GameObject* go = engine_.CreateObject("Shelf_" + foodName);
    go->tag = tag;
    go->transform().SetPosition(at);
    auto* volume = go->AddComponent<eng::Collider>();
    volume->isTrigger = true;
    volume->size = glm::vec3(2.0f);
    auto* shelf = go->AddComponent<Shelf>();
    shelf->shelfFoodName = foodName;
    shelf->collectFoodCapacity = capacity;
    for (int i = 0; i < capacity; ++i) {
      eng::GameObject* slot = engine_.CreateObject("slot" + std::to_string(i), &go->transform());
      slot->transform().localPosition = {0, 1, float(i)};
      shelf->shelfPos.emplace_back(slot);
    }
    eng::GameObject* top = engine_.CreateObject("Top", &go->transform());
    top->transform().localPosition = {0, 1, 0};
    shelf->shelfTopTransform = eng::Ref<eng::GameObject>(top);
    return shelf;
  }

  /// A volume with a tag (trash bin, desk money area).
  eng::GameObject* MakeVolume(const std::string& name, const std::string& tag, glm::vec3 at) {
    eng::GameObject* go = engine_.CreateObject(name);
    go->tag = tag;
    go->transform().SetPosition(at);
    auto* volume = go->AddComponent<eng::Collider>();
    volume->isTrigger = true;
    volume->size = glm::vec3(2.0f);
    return go;
  }

  /// A carrier object as the store scenes build the shopkeeper: tag "Player", a character mover
  /// as its body and only collider (1 x 2 x 1, standing on its origin), child 0 a body part,
  /// child 1 the anchor.
  eng::GameObject* MakeCarrierObject(const std::string& name, glm::vec3 at, int layer = 7) {
    eng::GameObject* go = engine_.CreateObject(name);
    go->tag = "Player";
    go->layer = layer;
    go->transform().SetPosition(at);
    auto* mover = go->AddComponent<eng::CharacterMover>();
    mover->center = {0, 1, 0};
    mover->size = {1, 2, 1};
    engine_.CreateObject("Body", &go->transform());
    engine_.CreateObject("Anchor", &go->transform())->transform().localPosition = {0, kAnchorHeight, 0};
    return go;
  }
  template <class Carrier>
  Carrier* AddCarrier(eng::GameObject* go, int capacity) {
    auto* carrier = go->AddComponent<Carrier>();
    carrier->foodCollectPos = eng::Ref<eng::GameObject>(&go->transform().GetChild(1)->gameObject());
    carrier->maxFoodPlayerCarry = capacity;
    return carrier;
  }

 private:
  eng::Engine engine_;
  eng::LogCapture log_;
  CodeTemplates* templates_ = nullptr;
  GameManager* ledger_ = nullptr;
};

/// A world with the shopkeeper of section S, standing at the origin, started.
template <class S>
class ShopFloor : public World {
 public:
  using Item = typename S::FoodT;
  using Spawner = typename S::FoodSpawnerT;
  using Shelf = typename S::ShelfT;
  using Carrier = typename S::CarrierT;
  using Desk = typename S::DeskT;
  using Keeper = typename Shop<S>::Keeper;

  /// `setup` runs before the start-up steps (saved keys, partners found at start);
  /// `keepLoadedCapacity` leaves the capacity the shopkeeper loaded at start.
  explicit ShopFloor(int capacity = 5, std::function<void(ShopFloor&)> setup = {}, bool keepLoadedCapacity = false) {
    Vibration::count = 0;
    keeperObject_ = MakeCarrierObject("Shopkeeper", {0, 0, 0});
    if constexpr (kStore2Section<S>) {
      auto* first = AddCarrier<PlayerManager>(keeperObject_, 0);
      auto* second = AddCarrier<PlayerManager_Part2>(keeperObject_, 0);
      keeper_ = keeperObject_->AddComponent<Player>();
      keeper_->_PlayerManager = eng::Ref<PlayerManager>(first);
      keeper_->_PlayerManager2 = eng::Ref<PlayerManager_Part2>(second);
      keeper_->maxFoodPlayerCarry = capacity;
    } else {
      auto* carrier = AddCarrier<Carrier>(keeperObject_, capacity);
      keeper_ = keeperObject_->AddComponent<Keeper>();
      keeper_->_PlayerManager = eng::Ref<Carrier>(carrier);
    }
    auto* label = engine().CreateObject("CapacityLabel")->template AddComponent<eng::Text>();
    keeper_->playerCapaciyTest = eng::Ref<eng::Text>(label);
    keeper_->playerCapacityBuyAmount = 100;
    if (setup) setup(*this);
    Tick();  // start-up steps
    if (!keepLoadedCapacity) SetCapacity(capacity);  // store 3 reads 4 without a saved key
  }

  Keeper& keeper() { return *keeper_; }
  eng::GameObject& keeperObject() { return *keeperObject_; }
  eng::Transform& anchor() { return *keeperObject_->transform().GetChild(1); }
  Carrier& carrier() { return *keeperObject_->GetComponent<Carrier>(); }
  void SetCapacity(int n) { *keeper_->CapacityField() = n; }
  int Capacity() { return *keeper_->CapacityField(); }
  void MoveTo(glm::vec3 p) { keeperObject_->transform().SetPosition(p); }

  /// The shopkeeper's carry stack as objects, bottom first.
  std::vector<eng::GameObject*> Stack() {
    std::vector<eng::GameObject*> out;
    if constexpr (kStore2Section<S>) {
      for (auto& e : keeper_->collectedFood) out.push_back(e.get());
    } else {
      for (auto& e : carrier().collectedFood) out.push_back(e ? &e->gameObject() : nullptr);
    }
    return out;
  }

  /// Puts a made item on the stack at rest, as a landed pickup leaves it (store 2 takes either
  /// section's item).
  template <class It = Item>
  It* Carry(const std::string& templateName) {
    eng::GameObject* go = engine().Instantiate(templateName, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    auto* item = go->GetComponent<It>();
    go->transform().SetParent(&keeperObject_->transform(), false);
    go->transform().localPosition = anchor().localPosition;
    anchor().localPosition.y += 1;
    item->foodCollectPos = eng::Ref<eng::GameObject>(&anchor().gameObject());
    item->goToPlayer = false;
    if constexpr (kStore2Section<S>) keeper_->collectedFood.emplace_back(go);
    else carrier().collectedFood.emplace_back(item);
    return item;
  }

 private:
  eng::GameObject* keeperObject_ = nullptr;
  Keeper* keeper_ = nullptr;
};

}  // namespace production_test
