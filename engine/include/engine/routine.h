#pragma once
// Timed routines as C++20 coroutines. A component starts one with StartCoroutine(Body()); the
// body runs at once up to its first co_await, then the engine resumes it in the routine phase of
// the frame whose time has come:
//   co_await Wait(60);          // scaled game time: frozen while the game is paused
//   co_await WaitRealtime(3);   // unscaled time: runs during pause
//   co_await NextFrame();
// Any wait, even Wait(0), resumes in a later frame. Routines end with their component's object
// (deactivation or destruction) or by StopCoroutine / StopAllCoroutines.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

/// What a suspended routine waits for.
struct WaitCondition {
  enum class Kind { NextFrame, Scaled, Realtime } kind = Kind::NextFrame;
  double until = 0;              ///< resume time on the chosen clock
  std::uint64_t afterFrame = 0;  ///< never resume in this frame or earlier
};

class Engine;

class Routine {
 public:
  struct promise_type {
    WaitCondition wait;
    Engine* engine = nullptr;  ///< set before the first resume
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitCondition::Kind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume once `seconds` of scaled game time have passed (and never in the same frame).
inline detail::WaitAwaiter Wait(double seconds) { return {WaitCondition::Kind::Scaled, seconds}; }
/// Resume once `seconds` of unscaled time have passed; not held by the pause.
inline detail::WaitAwaiter WaitRealtime(double seconds) { return {WaitCondition::Kind::Realtime, seconds}; }
/// Resume in the next frame's routine phase.
inline detail::WaitAwaiter NextFrame() { return {WaitCondition::Kind::NextFrame, 0}; }

/// Identifies one started routine, for StopCoroutine.
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

}  // namespace eng
