// The Engine: objects and tags, routines and delayed calls, the frame's steps, destruction and
// scene loads. Kept as one file (a little over 700 lines) because every part walks the same
// private lists in the one frame order written here; split, that order would be read across files.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <set>
#include <unordered_set>

#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/scene_source.h"
#include "engine/testing/worker_delay.h"

namespace eng {

// Clocks compare with a little slack so that "wait 60 s" is due at the frame whose accumulated
// time reads 59.99999999 after 3600 steps of 1/60.
constexpr double kTimeSlack = 1e-7;
// Beyond this a frame would run thousands of fixed steps; the game only ever pauses or plays.
constexpr float kMaxTimeScale = 100;

namespace {
// Destroys finished routine frames after they left the list: a frame's locals may start or stop
// routines as they go, which must not happen while the list is being rearranged.
template <class Entries, class Pred>
void DropRoutines(Entries& routines, Pred drop) {
  std::vector<Routine::Handle> dead;
  auto it = std::stable_partition(routines.begin(), routines.end(), [&](const auto& r) { return !drop(*r); });
  for (auto i = it; i != routines.end(); ++i) dead.push_back((*i)->handle);
  routines.erase(it, routines.end());
  for (Routine::Handle h : dead) h.destroy();
}
}  // namespace

struct Engine::RoutineEntry {
  Ref<Component> owner;
  Routine::Handle handle;
  RoutineId id;
  bool stopped = false;
  bool running = false;
};

struct Engine::DelayedCall {
  Ref<Component> owner;
  std::string name;
  double due = 0;
  double period = -1;  // < 0: once
  std::uint64_t afterFrame = 0;
  std::function<void()> call;
  bool cancelled = false;
};

struct Engine::PendingAsync {
  std::shared_ptr<AsyncSceneLoad> op;
  std::future<std::pair<std::shared_ptr<const SceneData>, std::string>> future;
  std::shared_ptr<const SceneData> data;
  bool prepared = false;
};

void detail::WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  auto& p = h.promise();
  const Time& t = p.engine->time();
  p.wait.kind = kind;
  p.wait.afterFrame = t.frameCount;
  p.wait.until = (kind == WaitCondition::Kind::Realtime ? t.unscaledTime : t.time) + seconds;
}

Engine::Engine()
    : prefs_(std::make_unique<MemoryPrefs>()),
      clock_(std::make_unique<SystemLocalClock>()),
      audio_(std::make_unique<SilentAudio>()),
      registry_(std::make_unique<ComponentRegistry>()),
      physics_(std::make_unique<PhysicsWorld>()) {
  RegisterEngineComponents(*registry_);
}

Engine::~Engine() {
  // Tear everything down without lifecycle calls into a half-destroyed engine.
  auto routines = std::move(routines_);
  routines_.clear();
  for (auto& r : routines)
    if (r->handle) r->handle.destroy();
  delayed_.clear();
  systems_.clear();
  for (GameObject* go : objects_) go->registered_ = false;
  owned_.clear();
  objects_.clear();
  tagIndex_.clear();
  services_.Clear();  // after the objects: a component's teardown may still read its service
  MarkStepListsStale();
  ++destroyedCount_;
}

void Engine::SetPrefs(std::unique_ptr<Prefs> prefs) { prefs_ = std::move(prefs); }
std::unique_ptr<LocalClock> Engine::SetClock(std::unique_ptr<LocalClock> clock) {
  return std::exchange(clock_, std::move(clock));
}
void Engine::SetAudio(std::unique_ptr<AudioBackend> audio) { audio_ = std::move(audio); }
void Engine::SetSceneSource(std::unique_ptr<SceneSource> source) {
  // A scene being read in the background still uses the old source: let it finish first.
  if (async_ && async_->future.valid()) async_->future.wait();
  sceneSource_ = std::move(source);
}
void Engine::AddSystem(std::shared_ptr<EngineSystem> system) { systems_.push_back(std::move(system)); }

namespace {
void CollectTree(GameObject* g, std::vector<GameObject*>& out) {
  out.push_back(g);
  for (Transform* c : g->transform().Children()) CollectTree(&c->gameObject(), out);
}

/// An object and all its descendants, depth first, each parent before its children.
std::vector<GameObject*> TreeOf(GameObject* root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  return tree;
}
}  // namespace

// ---- objects ---------------------------------------------------------------------------------

namespace {
constexpr std::string_view kUntagged = "Untagged";
}  // namespace

void Engine::AddToScene(GameObject* go) {
  go->order_ = nextObjectOrder_++;
  objects_.push_back(go);
  MarkStepListsStale();
  if (go->tag != kUntagged) tagIndex_[go->tag].push_back(go);  // the newest: last in creation order
}

void Engine::Retag(GameObject& go, const std::string& from, const std::string& to) {
  if (from != kUntagged)
    if (auto it = tagIndex_.find(from); it != tagIndex_.end()) std::erase(it->second, &go);
  if (to == kUntagged) return;
  std::vector<GameObject*>& list = tagIndex_[to];
  list.insert(std::upper_bound(list.begin(), list.end(), &go,
                               [](const GameObject* l, const GameObject* r) { return l->order_ < r->order_; }),
              &go);
}

const std::vector<GameObject*>* Engine::Tagged(std::string_view tag) const {
  if (tag == kUntagged) return nullptr;
  static const std::vector<GameObject*> none;
  const auto it = tagIndex_.find(tag);
  return it == tagIndex_.end() ? &none : &it->second;
}

void Engine::Register(GameObject* go) {
  // Joins a detached tree: every object first, then the wake-up pass, so that every creation and
  // enable step of the tree runs before anything else sees it half-built.
  const std::vector<GameObject*> tree = TreeOf(go);
  for (GameObject* g : tree) {
    if (g->registered_) continue;
    g->registered_ = true;
    g->sceneHandle_ = sceneHandle_;
    AddToScene(g);
  }
  go->RefreshActiveInHierarchy(true);
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* go = owned.get();
  owned_.push_back(std::move(owned));
  if (parent) go->transform().SetParent(parent, false);
  Register(go);
  return go;
}

GameObject* Engine::NewDetached(std::string name) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* go = owned.get();
  owned_.push_back(std::move(owned));
  return go;
}

void Engine::Join(GameObject* root) { Register(root); }

GameObject* Engine::Instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                Transform* parent) {
  if (!sceneSource_) {
    Log::Error("Instantiate(" + templateName + "): no scene source");
    return nullptr;
  }
  std::string error;
  GameObject* go = sceneSource_->BuildTemplate(templateName, *this, &error);
  if (!go) {
    Log::Error("Instantiate(" + templateName + "): " + error);
    return nullptr;
  }
  if (parent) go->transform().SetParent(parent, false);
  go->transform().SetPosition(position);
  go->transform().SetRotation(rotation);
  Register(go);
  return go;
}

void Engine::Destroy(GameObject* object) {
  if (!object || object->destroyMarked_) return;
  for (GameObject* g : TreeOf(object)) g->destroyMarked_ = true;
  destroyQueue_.push_back(Ref<GameObject>(object));
}

void Engine::Destroy(Component* component) {
  if (component) componentDestroyQueue_.push_back(Ref<Component>(component));
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Only a root survives; a child goes with its root, as it would anywhere else.
  GameObject* root = object;
  while (root->transform().Parent()) root = &root->transform().Parent()->gameObject();
  for (GameObject* g : TreeOf(root)) g->survivesLoad_ = true;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  const std::vector<GameObject*>* tagged = Tagged(tag);
  for (GameObject* go : tagged ? *tagged : objects_)
    if (go->ActiveInHierarchy() && go->tag == tag) return go;
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  const std::vector<GameObject*>* tagged = Tagged(tag);
  for (GameObject* go : tagged ? *tagged : objects_)
    if (go->ActiveInHierarchy() && go->tag == tag) out.push_back(go);
  return out;
}

GameObject* Engine::Find(std::string_view name) const {
  for (GameObject* go : objects_)
    if (go->ActiveInHierarchy() && go->name == name) return go;
  return nullptr;
}

GameObject* Engine::FindIncludingInactive(std::string_view name) const {
  for (GameObject* go : objects_)
    if (go->registered_ && go->name == name) return go;  // not one a scene swap is destroying
  return nullptr;
}

void Engine::ObjectDeactivated(GameObject& go) {
  for (auto& c : go.Components()) {
    StopRoutinesOf(*c);
    // Its volumes are forgotten at once, so coming back inside gives a fresh enter even when
    // no fixed step ran in between.
    if (auto* collider = dynamic_cast<Collider*>(c.get())) physics_->Forget(*collider);
  }
}

// ---- routines and delayed calls ----------------------------------------------------------------

RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!owner.gameObject().ActiveInHierarchy()) {
    Log::Warning("Coroutine couldn't be started because the game object '" + owner.gameObject().name +
                 "' is inactive!");
    h.destroy();
    return {};
  }
  h.promise().engine = this;
  auto entry = std::make_unique<RoutineEntry>();
  entry->owner = Ref<Component>(&owner);
  entry->handle = h;
  entry->id = RoutineId{nextRoutineId_++};
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  // The first pass runs inside the start call, up to the first wait.
  e->running = true;
  h.resume();
  e->running = false;
  if (h.done()) e->stopped = true;
  return e->id;
}

void Engine::StopRoutine(Component& owner, RoutineId id) {
  for (auto& r : routines_)
    if (r->id == id && r->owner.get() == &owner) r->stopped = true;
}

void Engine::StopRoutinesOf(const Component& owner) {
  for (auto& r : routines_)
    if (r->owner.get() == &owner) r->stopped = true;
}

void Engine::RunRoutines() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry* r = routines_[i].get();
    if (r->stopped) continue;
    if (!r->owner) {
      r->stopped = true;
      continue;
    }
    if (r->owner->gameObject().IsMarkedForDestroy()) continue;  // dies with it at the end of the frame
    const WaitCondition& w = r->handle.promise().wait;
    if (time_.frameCount <= w.afterFrame) continue;
    if (w.kind == WaitCondition::Kind::Scaled && time_.time + kTimeSlack < w.until) continue;
    if (w.kind == WaitCondition::Kind::Realtime && time_.unscaledTime + kTimeSlack < w.until) continue;
    r->running = true;
    r->handle.resume();
    r->running = false;
    if (r->handle.done()) r->stopped = true;
  }
  // Drop finished and stopped routines (never one that is running further up the stack).
  DropRoutines(routines_, [](const RoutineEntry& r) { return r.stopped && !r.running; });
}

void Engine::AddDelayedCall(Component& owner, const std::string& name, double delay, double period,
                            std::function<void()> call) {
  auto d = std::make_unique<DelayedCall>();
  d->owner = Ref<Component>(&owner);
  d->name = name;
  d->due = time_.time + std::max(0.0, delay);
  d->period = period;
  d->afterFrame = time_.frameCount;
  d->call = std::move(call);
  delayed_.push_back(std::move(d));
}

void Engine::CancelDelayedCalls(const Component& owner, const std::string* name) {
  for (auto& d : delayed_)
    if (d->owner.get() == &owner && (!name || d->name == *name)) d->cancelled = true;
}

bool Engine::HasDelayedCall(const Component& owner, const std::string& name) const {
  for (auto& d : delayed_)
    if (!d->cancelled && d->owner.get() == &owner && d->name == name) return true;
  return false;
}

void Engine::RunDelayedCalls() {
  const std::size_t count = delayed_.size();
  for (std::size_t i = 0; i < count; ++i) {
    DelayedCall* d = delayed_[i].get();
    if (d->cancelled) continue;
    if (!d->owner) {
      d->cancelled = true;
      continue;
    }
    if (d->owner->gameObject().IsMarkedForDestroy()) continue;
    if (time_.frameCount <= d->afterFrame || time_.time + kTimeSlack < d->due) continue;
    if (d->period >= 0 && time_.timeScale == 0) continue;  // repeating calls never run while paused
    if (d->period < 0) d->cancelled = true;
    auto call = d->call;  // the call may add delayed calls and grow the list
    call();
    d = delayed_[i].get();
    if (d->period >= 0 && !d->cancelled) {
      d->due += d->period;
      if (d->period <= 0) d->afterFrame = time_.frameCount;  // at most once a frame
    }
  }
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [](const std::unique_ptr<DelayedCall>& d) { return d->cancelled; }),
                 delayed_.end());
}

// ---- the frame -------------------------------------------------------------------------------

void Engine::RunPendingStarts() {
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i].get();
    if (!c || c->started_ || !c->IsActiveAndEnabled() || c->gameObject().IsMarkedForDestroy()) continue;
    c->started_ = true;
    c->Start();
  }
  pendingStart_.clear();
}

void Engine::RunStep(void (Component::*step)()) {
  // Objects made during the walk wait for the next one; an object switched off or marked for
  // destruction by a callback gets no further steps this walk.
  const std::uint8_t skip = step == &Component::FixedUpdate ? Component::kNoFixedStep
                           : step == &Component::Update    ? Component::kNoUpdateStep
                                                           : Component::kNoLateStep;
  // Components with an update order step before (negative) or after (positive) the walk in
  // object order, lowest first. Taken now: a step may add more, which start later anyway.
  std::vector<std::pair<int, Component*>>& ordered = orderedScratch_;
  ordered.clear();
  if (!ordered_.empty()) {
    std::erase_if(ordered_, [](const auto& entry) { return !entry.second; });
    for (const auto& [order, ref] : ordered_) ordered.emplace_back(order, ref.get());
  }
  auto runOrdered = [&](bool before) {
    for (const auto& [order, c] : ordered) {
      if ((order < 0) != before) continue;
      const GameObject* go = c->owner_;
      if (go->ActiveInHierarchy() && !go->destroyMarked_ && c->enabled_ && c->started_) (c->*step)();
    }
  };
  runOrdered(true);
  const int list = skip == Component::kNoFixedStep ? 0 : skip == Component::kNoUpdateStep ? 1 : 2;
  std::vector<GameObject*>& walk = stepObjects_[list];
  if (stepObjectsStale_[list]) {
    // Only the objects active now: a scene may hold many switched-off ones (parts not
    // yet enabled, closed panels) whose components would otherwise be looked at in every walk.
    walk.clear();
    for (GameObject* go : objects_)
      if ((go->noStep_ & skip) == 0 && go->ActiveInHierarchy()) walk.push_back(go);
    stepObjectsStale_[list] = false;
  }
  const std::uint64_t destroyedBefore = destroyedCount_;
  const std::size_t objectsBefore = objects_.size();
  // Steps one object's components.
  auto visit = [&](GameObject* go) {
    if ((go->noStep_ & skip) != 0 || !go->ActiveInHierarchy() || go->destroyMarked_) return;
    bool none = true;  // no component of it takes this step
    for (std::size_t k = 0; k < go->components_.size(); ++k) {
      Component* c = go->components_[k].get();
      if (c->enabled_ && c->started_ && c->updateOrder_ == 0 && (c->noStep_ & skip) == 0) (c->*step)();
      // An ordered component steps in its own walk above, so it does not hold the object here.
      none = none && ((c->noStep_ & skip) != 0 || c->updateOrder_ != 0);
      if (!go->ActiveInHierarchy() || go->destroyMarked_) break;
    }
    if (none) {
      go->noStep_ |= skip;  // until a component is added
      stepObjectsStale_[list] = true;
    }
  };
  activatedInWalk_ = false;
  walking_ = true;
  std::size_t i = 0;
  for (const std::size_t count = walk.size(); i < count && destroyedCount_ == destroyedBefore; ++i) {
    visit(walk[i]);
    if (activatedInWalk_) break;
  }
  if (activatedInWalk_ && destroyedCount_ == destroyedBefore) {
    // An object switched on by a step is not in the list, yet it still takes this walk's step
    // when it comes later in the scene's order: go on over every object from here, in order.
    // (Objects made during the walk, at the end of the list, wait for the next one.)
    GameObject* last = walk[i];
    auto from = std::lower_bound(objects_.begin(), objects_.begin() + std::ptrdiff_t(objectsBefore), last,
                                 [](const GameObject* l, const GameObject* r) { return l->order_ < r->order_; });
    for (std::size_t k = std::size_t(from - objects_.begin()) + 1; k < objectsBefore && destroyedCount_ == destroyedBefore; ++k)
      visit(objects_[k]);
  }
  walking_ = false;
  runOrdered(false);
}

void Engine::AddOrdered(Component& component) {
  const int order = component.updateOrder_;
  auto at = std::upper_bound(ordered_.begin(), ordered_.end(), order,
                             [](int o, const std::pair<int, Ref<Component>>& entry) { return o < entry.first; });
  ordered_.emplace(at, order, Ref<Component>(&component));
}

void Engine::RunFixedStep() {
  const float frameDelta = time_.deltaTime;
  time_.deltaTime = time_.fixedDeltaTime;
  time_.inFixedStep = true;
  RunStep(&Component::FixedUpdate);
  for (auto& s : systems_) s->FixedStep(*this);
  physics_->Step(*this);
  time_.inFixedStep = false;
  time_.deltaTime = frameDelta;
}

void Engine::Tick(float realDelta) {
  LoopDelayForTests(time_.frameCount);
  // A broken frame clock must not run the game backwards or into an endless catch-up.
  if (!(realDelta >= 0)) realDelta = 0;  // negative or NaN
  if (!std::isfinite(realDelta)) realDelta = time_.maximumDeltaTime;
  if (!(time_.timeScale >= 0) || time_.timeScale > kMaxTimeScale) {
    const float fixed = time_.timeScale > kMaxTimeScale ? kMaxTimeScale : 0.0f;
    Log::Warning("Time scale " + std::to_string(time_.timeScale) + " is out of range; using " + std::to_string(fixed));
    time_.timeScale = fixed;
  }
  ++time_.frameCount;
  time_.unscaledDeltaTime = realDelta;
  time_.unscaledTime += realDelta;
  time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;

  // 1. scene loads
  ApplySceneLoad();
  // 2. starts
  RunPendingStarts();
  // 3. fixed steps for every 0.02 s boundary crossed
  if (time_.timeScale > 0) {
    while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + kTimeSlack) {
      time_.fixedTime += time_.fixedDeltaTime;
      RunFixedStep();
    }
  }
  // 4. work handed over by other threads, then the per-frame step
  mainThread_->Drain();
  RunStep(&Component::Update);
  // 5. routines, then delayed calls
  RunRoutines();
  RunDelayedCalls();
  // 6. tweens, agents
  for (auto& s : systems_) s->FrameStep(*this);
  // 7. late step, after starting what this frame made
  RunPendingStarts();
  RunStep(&Component::LateUpdate);
  // 8. render, destroy, commit
  if (render_) render_();
  DestroyMarked();
  prefs_->EndFrame();
  input_.EndFrame();
}

void Engine::DestroyNow(GameObject* root) { DestroyNow(std::vector<GameObject*>{root}); }

// Each tree runs its disable and destroy steps in turn, as if destroyed one by one; the lists
// are then swept once for all of them, which keeps a scene swap linear in its object count.
void Engine::DestroyNow(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> all;
  for (GameObject* root : roots) {
    const std::vector<GameObject*> tree = TreeOf(root);
    for (GameObject* g : tree) {
      for (auto& c : g->components_) {
        if (c->enableCalled_) c->CallDisable();
      }
    }
    for (GameObject* g : tree) {
      for (auto& c : g->components_) {
        StopRoutinesOf(*c);
        CancelDelayedCalls(*c, nullptr);
        if (c->awake_) c->OnDestroy();
      }
      g->activeInHierarchy_ = false;
      g->registered_ = false;
    }
    if (root->transform().Parent()) {
      auto& siblings = root->transform().Parent()->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), &root->transform()), siblings.end());
      root->transform().parent_ = nullptr;
    }
    all.insert(all.end(), tree.begin(), tree.end());
    ++destroyedCount_;
  }
  if (all.empty()) return;
  std::unordered_set<GameObject*> gone(all.begin(), all.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [&](GameObject* g) { return gone.count(g) > 0; }),
                 objects_.end());
  std::set<std::string_view> tags;
  for (GameObject* g : all)
    if (g->tag != kUntagged) tags.insert(g->tag);
  for (std::string_view tag : tags)
    if (auto it = tagIndex_.find(tag); it != tagIndex_.end())
      std::erase_if(it->second, [&](GameObject* t) { return gone.count(t) > 0; });
  MarkStepListsStale();
  // Routines of the destroyed components must not outlive their frames.
  DropRoutines(routines_, [](const RoutineEntry& r) { return r.stopped && !r.running; });
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                              [&](const std::unique_ptr<GameObject>& g) { return gone.count(g.get()) > 0; }),
               owned_.end());
}

void Engine::DestroyMarked() {
  while (!componentDestroyQueue_.empty()) {
    auto queue = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (const Ref<Component>& ref : queue) {
      Component* c = ref.get();
      if (!c) continue;  // gone with its object already, or queued twice
      if (c->enableCalled_) c->CallDisable();
      StopRoutinesOf(*c);
      CancelDelayedCalls(*c, nullptr);
      if (c->awake_) c->OnDestroy();
      if (auto* collider = dynamic_cast<Collider*>(c)) physics_->Forget(*collider);
      GameObject* owner = c->owner_;
      auto& list = owner->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      owner->lookups_.clear();
      if (it != list.end()) list.erase(it);
      owner->NotifyHierarchyChanged();  // a body may have gone
    }
  }
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (const Ref<GameObject>& ref : queue) {
      GameObject* go = ref.get();
      if (!go) continue;  // went with its parent
      if (go->registered_) DestroyNow(go);
      else {
        // A detached copy that never joined (a failed build): free it with its children.
        const std::vector<GameObject*> tree = TreeOf(go);
        if (go->transform().Parent()) {
          auto& siblings = go->transform().Parent()->children_;
          siblings.erase(std::remove(siblings.begin(), siblings.end(), &go->transform()), siblings.end());
          go->transform().parent_ = nullptr;
        }
        std::unordered_set<GameObject*> gone(tree.begin(), tree.end());
        owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [&](auto& p) { return gone.count(p.get()) > 0; }),
                     owned_.end());
      }
    }
  }
}

// ---- scenes ----------------------------------------------------------------------------------

int Engine::BuildIndexOf(const std::string& sceneName) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == sceneName) return int(i);
  return -1;
}

void Engine::LoadScene(const std::string& sceneName) {
  if (sceneName.empty()) {
    Log::Error("Scene '' could not be loaded: '' is not a scene name");
    return;
  }
  requestedScene_ = sceneName;
}

void Engine::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    Log::Error("LoadScene: no scene at build index " + std::to_string(buildIndex));
    return;
  }
  requestedScene_ = buildList_[std::size_t(buildIndex)];
}

std::shared_ptr<AsyncSceneLoad> Engine::LoadSceneAsync(const std::string& sceneName) {
  auto op = std::make_shared<AsyncSceneLoad>();
  op->sceneName = sceneName;
  auto pending = std::make_unique<PendingAsync>();
  pending->op = op;
  const SceneSource* source = sceneSource_.get();
#if defined(__EMSCRIPTEN__)
  // No threads in the browser: the scene is read on the loop, at the first scene-load step after
  // this call (a deferred future runs when it is asked for), so the frames go as they do here.
  constexpr std::launch kPrepare = std::launch::deferred;
#else
  constexpr std::launch kPrepare = std::launch::async;
#endif
  pending->future = std::async(kPrepare, [source, sceneName]() {
    WorkerDelayForTests();
    std::string error;
    std::shared_ptr<const SceneData> data;
    if (source) data = source->Read(sceneName, &error);
    else error = "no scene source";
    return std::make_pair(data, error);
  });
  async_ = std::move(pending);
  return op;
}

bool Engine::LoadSceneImmediate(const std::string& sceneName, std::string* error) {
  std::string err;
  std::shared_ptr<const SceneData> data = sceneSource_ ? sceneSource_->Read(sceneName, &err) : nullptr;
  if (!sceneSource_) err = "no scene source";
  if (!data || !SwapToScene(sceneName, data, &err)) {
    lastLoadError_ = err;
    if (error) *error = err;
    return false;
  }
  return true;
}

void Engine::ApplySceneLoad() {
  if (async_) {
    // Once activation is allowed the loop waits for the preparation to finish, so that a
    // headless run swaps scenes on the same frame whatever the worker thread's speed. A repeatable
    // run does not look earlier either: a scene that fails to read is reported at that frame too.
    if (!async_->prepared && (async_->op->allowSceneActivation ||
                              (!repeatable_ && async_->future.wait_for(std::chrono::seconds(0)) != std::future_status::timeout))) {
      auto [data, error] = async_->future.get();
      async_->prepared = true;
      async_->data = data;
      if (!data) {
        Log::Error("Scene '" + async_->op->sceneName + "' could not be loaded: " + error);
        lastLoadError_ = error;
        async_->op->isDone = true;
        async_->op->progress = 1;
        async_.reset();
        return;
      }
      async_->op->progress = 0.9f;
    }
    if (async_ && async_->prepared && async_->op->allowSceneActivation) {
      auto pending = std::move(async_);
      std::string error;
      if (!SwapToScene(pending->op->sceneName, pending->data, &error)) {
        Log::Error("Scene '" + pending->op->sceneName + "' could not be built: " + error);
        lastLoadError_ = error;
      }
      pending->op->progress = 1;
      pending->op->isDone = true;
      requestedScene_.clear();
      return;
    }
  }
  if (requestedScene_.empty()) return;
  const std::string name = std::exchange(requestedScene_, {});
  std::string error;
  std::shared_ptr<const SceneData> data = sceneSource_ ? sceneSource_->Read(name, &error) : nullptr;
  if (!data || !SwapToScene(name, data, &error)) {
    Log::Error("Scene '" + name + "' could not be loaded: " + error);
    lastLoadError_ = error;
  }
}

bool Engine::SwapToScene(const std::string& sceneName, std::shared_ptr<const SceneData> data, std::string* error) {
  // The new scene is built (detached, asleep) before the old one goes, so that a scene that
  // fails its checks leaves the running one as it was.
  std::vector<GameObject*> newRoots;
  std::string err;
  if (!sceneSource_->Build(*data, *this, newRoots, &err)) {
    if (error) *error = err;
    return false;
  }
  for (auto& s : systems_) s->BeforeSceneUnload(*this);
  // Everything that does not survive goes now, with its disable and destroy steps.
  std::vector<GameObject*> roots;
  for (GameObject* go : objects_)
    if (!go->transform().Parent() && !go->survivesLoad_) roots.push_back(go);
  DestroyNow(roots);
  ++sceneHandle_;
  activeScene_ = sceneName;
  // All creation and enable steps of the scene run before any start step.
  for (GameObject* root : newRoots) {
    const std::vector<GameObject*> tree = TreeOf(root);
    for (GameObject* g : tree) {
      g->registered_ = true;
      g->sceneHandle_ = sceneHandle_;
      AddToScene(g);
    }
  }
  for (GameObject* root : newRoots) root->RefreshActiveInHierarchy(true);
  for (auto& s : systems_) s->AfterSceneLoad(*this);
  lastLoadError_.clear();
  return true;
}

}  // namespace eng
