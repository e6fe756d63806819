// Tweens keep only their parameters and the time run so far; each advance samples the closed
// forms of math/tween_math.h at that time, so a frame costs the same whatever its length.
//
// The pass walks the list by index up to the length it had when the pass began: tweens made by
// a completion land behind that mark and first advance next frame, and a push_back that moves
// the list cannot pull the running tween away (the pass holds its own shared_ptr). Kills and
// scene unloads during the pass only mark tweens finished; the list is compacted afterwards.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/log.h"
#include "engine/math/tween_math.h"
#include "engine/object.h"

namespace eng {

namespace detail {

enum class TweenKind : std::uint8_t { Move, LocalMove, LocalMoveAxis, Jump, LocalJump, PunchScale };

struct Tween {
  TweenKind kind = TweenKind::Move;
  Ref<GameObject> target;  // the Transform lives inside its GameObject
  glm::vec3 end{0.0f};     // end point; for a punch, the punch; for one axis, x holds the value
  glm::vec3 start{0.0f};   // read at the first advance
  float power = 0.0f;
  int jumps = 1;
  int axis = 0;
  PunchSegments punch;
  float duration = 0.0f;
  double elapsed = 0.0;  // double: float sums of 1/60 would drift off frame boundaries
  Ease ease = kDefaultEase;
  bool snapping = false;
  bool started = false;
  bool finished = false;  // completed, killed or dropped
  std::function<void()> onComplete;

  bool Running() const {
    if (finished) return false;
    const GameObject* go = target.get();
    return go && !go->IsMarkedForDestroy();
  }
  /// Ends the tween without completion; the callback's captures go now.
  void Drop() {
    finished = true;
    onComplete = nullptr;
  }
};

}  // namespace detail

namespace {

using detail::Tween;
using detail::TweenKind;

// Frame sums land a hair short of a duration that is a whole number of frames; the slack keeps
// such a tween from completing one frame late.
constexpr double kEndSlack = 1e-5;

float Snap(float v) { return std::nearbyint(v); }  // default rounding mode: ties to even
glm::vec3 Snap(glm::vec3 v) { return {Snap(v.x), Snap(v.y), Snap(v.z)}; }

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ReadStart(Tween& t, Transform& tr) {
  switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::Jump: t.start = tr.Position(); break;
    case TweenKind::LocalMove:
    case TweenKind::LocalJump: t.start = tr.localPosition; break;
    case TweenKind::LocalMoveAxis: t.start = glm::vec3(tr.localPosition[t.axis], 0.0f, 0.0f); break;
    case TweenKind::PunchScale: t.start = tr.localScale; break;
  }
}

/// Writes the value at the current elapsed time; `done` writes the exact end value.
void Write(const Tween& t, Transform& tr, bool done) {
  const float u = done || t.duration <= 0.0f ? 1.0f : static_cast<float>(t.elapsed / t.duration);
  switch (t.kind) {
    case TweenKind::Move:
    case TweenKind::LocalMove: {
      glm::vec3 v = done ? t.end : t.start + (t.end - t.start) * Evaluate(t.ease, u);
      if (t.snapping) v = Snap(v);
      if (t.kind == TweenKind::Move) tr.SetPosition(v);
      else tr.localPosition = v;
      break;
    }
    case TweenKind::LocalMoveAxis: {
      float v = done ? t.end.x : t.start.x + (t.end.x - t.start.x) * Evaluate(t.ease, u);
      if (t.snapping) v = Snap(v);
      tr.localPosition[t.axis] = v;
      break;
    }
    case TweenKind::Jump:
    case TweenKind::LocalJump: {
      glm::vec3 v = done ? t.end : JumpSample(t.start, t.end, t.power, t.jumps, Evaluate(t.ease, u));
      if (t.snapping) v = Snap(v);
      if (t.kind == TweenKind::Jump) tr.SetPosition(v);
      else tr.localPosition = v;
      break;
    }
    case TweenKind::PunchScale:
      tr.localScale = done ? t.start : t.start + t.end * t.punch.FactorAt(static_cast<float>(t.elapsed));
      break;
  }
}

}  // namespace

namespace detail {

/// The tween functions' way into TweenSystem and TweenRef.
struct TweenAccess {
  static TweenSystem* SystemFor(Transform& target) {
    GameObject& go = target.gameObject();
    if (auto* system = go.engine().GetSystem<TweenSystem>()) return system;
    static bool logged = false;  // one line: every later tween would repeat it
    if (!logged) {
      logged = true;
      Log::Error("Tween on '{}' ignored: the engine has no TweenSystem (add one with Engine::AddSystem)",
                 go.name);
    }
    return nullptr;
  }

  static TweenRef Add(Transform& target, Tween t) {
    TweenSystem* system = SystemFor(target);
    if (!system) return {};
    GameObject& go = target.gameObject();
    if (!std::isfinite(t.duration) || t.duration < 0.0f) {
      Log::Warning("Tween on '{}': duration {} read as 0", go.name, t.duration);
      t.duration = 0.0f;
    }
    t.target = Ref<GameObject>(&go);
    auto shared = std::make_shared<Tween>(std::move(t));
    system->tweens_.push_back(shared);
    return TweenRef(shared);
  }

  static std::shared_ptr<Tween> Lock(const TweenRef& ref) { return ref.tween_.lock(); }
  static void Compact(TweenSystem& system) {
    if (!system.inPass_) system.Compact();
  }
  static const std::vector<std::shared_ptr<Tween>>& List(const TweenSystem& system) { return system.tweens_; }
};

}  // namespace detail

using detail::Tween;
using detail::TweenAccess;
using detail::TweenKind;

// ---- TweenRef ----------------------------------------------------------------------------------

TweenRef& TweenRef::SetEase(Ease ease) {
  if (auto t = tween_.lock(); t && !t->finished) t->ease = ease;
  return *this;
}

TweenRef& TweenRef::OnComplete(std::function<void()> callback) {
  if (auto t = tween_.lock(); t && !t->finished) t->onComplete = std::move(callback);
  return *this;
}

bool TweenRef::IsActive() const {
  auto t = tween_.lock();
  return t && t->Running();
}

void TweenRef::Kill() {
  if (auto t = tween_.lock()) t->Drop();
}

// ---- tween functions ---------------------------------------------------------------------------

namespace {

TweenRef Invalid(Transform& target, const char* what) {
  Log::Error("Tween on '{}' ignored: {}", target.gameObject().name, what);
  return {};
}

TweenRef MakeJump(TweenKind kind, Transform& target, glm::vec3 end, float power, int jumps, float duration,
                  bool snapping) {
  if (!Finite(end) || !std::isfinite(power)) return Invalid(target, "jump end or height is not a number");
  if (jumps < 1) {
    Log::Warning("Jump on '{}': {} jumps read as 1", target.gameObject().name, jumps);
    jumps = 1;
  }
  Tween t;
  t.kind = kind;
  t.end = end;
  t.power = power;
  t.jumps = jumps;
  t.duration = duration;
  t.snapping = snapping;
  return TweenAccess::Add(target, std::move(t));
}

TweenRef MakeMove(TweenKind kind, Transform& target, glm::vec3 end, float duration, bool snapping) {
  if (!Finite(end)) return Invalid(target, "move end is not a number");
  Tween t;
  t.kind = kind;
  t.end = end;
  t.duration = duration;
  t.snapping = snapping;
  return TweenAccess::Add(target, std::move(t));
}

}  // namespace

namespace tween {

TweenRef Jump(Transform& target, glm::vec3 end, float power, int jumps, float duration, bool snapping) {
  return MakeJump(TweenKind::Jump, target, end, power, jumps, duration, snapping);
}

TweenRef LocalJump(Transform& target, glm::vec3 endLocal, float power, int jumps, float duration, bool snapping) {
  return MakeJump(TweenKind::LocalJump, target, endLocal, power, jumps, duration, snapping);
}

TweenRef Move(Transform& target, glm::vec3 end, float duration, bool snapping) {
  return MakeMove(TweenKind::Move, target, end, duration, snapping);
}

TweenRef LocalMove(Transform& target, glm::vec3 endLocal, float duration, bool snapping) {
  return MakeMove(TweenKind::LocalMove, target, endLocal, duration, snapping);
}

TweenRef LocalMoveAxis(Transform& target, int axis, float endValue, float duration, bool snapping) {
  if (axis < 0 || axis > 2) return Invalid(target, "axis must be 0, 1 or 2");
  if (!std::isfinite(endValue)) return Invalid(target, "move end is not a number");
  Tween t;
  t.kind = TweenKind::LocalMoveAxis;
  t.axis = axis;
  t.end = glm::vec3(endValue, 0.0f, 0.0f);
  t.duration = duration;
  t.snapping = snapping;
  return TweenAccess::Add(target, std::move(t));
}

TweenRef PunchScale(Transform& target, glm::vec3 punch, float duration, int vibrato, float elasticity) {
  if (!Finite(punch)) return Invalid(target, "punch is not a number");
  Tween t;
  t.kind = TweenKind::PunchScale;
  t.end = punch;
  t.duration = duration;
  // Made here with the duration as given; Add may still read a bad duration as 0.
  t.punch = PunchSegments::Make(std::isfinite(duration) && duration > 0.0f ? duration : 0.0f, vibrato, elasticity);
  return TweenAccess::Add(target, std::move(t));
}

int Kill(Transform& target) {
  auto* system = target.gameObject().engine().GetSystem<TweenSystem>();
  if (!system) return 0;
  const ObjectId id = target.gameObject().Id();
  int killed = 0;
  for (const auto& t : TweenAccess::List(*system)) {
    if (t->finished || t->target.Id() != id) continue;
    t->Drop();
    ++killed;
  }
  TweenAccess::Compact(*system);
  return killed;
}

int CountOn(const Transform& target) {
  const auto* system = target.gameObject().engine().GetSystem<TweenSystem>();
  if (!system) return 0;
  const ObjectId id = target.gameObject().Id();
  const auto& list = TweenAccess::List(*system);
  return static_cast<int>(
      std::count_if(list.begin(), list.end(), [&](const auto& t) { return t->target.Id() == id && t->Running(); }));
}

}  // namespace tween

// ---- TweenSystem -------------------------------------------------------------------------------

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

void TweenSystem::FrameStep(Engine& engine) {
  if (inPass_) return;  // the pass does not nest
  const float dt = engine.time().deltaTime;
  if (dt > 0.0f) {  // time scale 0: frozen, nothing starts, moves or completes
    inPass_ = true;
    struct PassEnd {  // a throwing callback must not leave every tween frozen
      bool& flag;
      ~PassEnd() { flag = false; }
    } passEnd{inPass_};
    const std::size_t count = tweens_.size();  // later arrivals wait for next frame
    for (std::size_t i = 0; i < count && i < tweens_.size(); ++i) {
      const std::shared_ptr<Tween> t = tweens_[i];  // keeps it alive through its callback
      if (t->finished) continue;
      if (!t->Running()) {  // target destroyed or marked: silently gone
        t->Drop();
        continue;
      }
      Transform& tr = t->target->transform();
      if (!t->started) {
        t->started = true;
        ReadStart(*t, tr);
      }
      t->elapsed += dt;
      const bool done = t->elapsed + kEndSlack >= t->duration;
      Write(*t, tr, done);
      if (!done) continue;
      t->finished = true;
      if (auto callback = std::exchange(t->onComplete, nullptr)) callback();
    }
  }
  Compact();
}

void TweenSystem::BeforeSceneUnload(Engine&) {
  for (auto& t : tweens_) t->Drop();
  if (!inPass_) tweens_.clear();
}

std::size_t TweenSystem::ActiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->Running(); }));
}

void TweenSystem::Compact() {
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return t->finished; });
}

}  // namespace eng
