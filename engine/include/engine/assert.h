#pragma once
// Assertions for the engine's own invariants: what only a fault in our code can break (a Ref
// dereferenced with nothing behind it, a type registered twice). What outside input can cause
// (scene files, saved values, driver commands) is not asserted: it gets a bool and an error text.
//
//   if (!ENG_ASSERT(p != nullptr, "why it must hold")) return safeAnswer;
//
// ENG_ASSERT is an expression: true when the condition holds, false after the handler ran. The
// default handler stops a debug build (NDEBUG unset) with the message, file and line; a release
// build logs the first failure of each call site at error level and carries on, so the caller
// can take its safe answer. A test installs its own handler in any build type.
#include <atomic>

namespace eng {

/// One failed assertion, as the handler sees it.
struct AssertFailure {
  const char* condition;  ///< the condition's source text
  const char* message;    ///< why it must hold
  const char* file;
  int line;
  bool firstAtSite;  ///< this call site has not failed before in this process
};

using AssertHandler = void (*)(const AssertFailure&);

/// Installs `handler` for every later failure and returns the one it replaces; nullptr puts back
/// the default. Safe from any thread.
AssertHandler SetAssertHandler(AssertHandler handler);

/// The default: stops a debug build, logs once per call site in a release build.
void DefaultAssertHandler(const AssertFailure& failure);

namespace detail {
/// Reports a failure to the installed handler; returns false (the condition's value).
bool AssertFailed(const char* condition, const char* message, const char* file, int line,
                  std::atomic<bool>& siteFailedBefore);
}  // namespace detail

}  // namespace eng

// The lambda gives every expansion (and every template instance) its own "failed before" flag.
#define ENG_ASSERT(cond, msg)                                                                     \
  (static_cast<bool>(cond)                                                                        \
       ? true                                                                                     \
       : ::eng::detail::AssertFailed(#cond, msg, __FILE__, __LINE__, []() -> std::atomic<bool>& { \
           static std::atomic<bool> seen{false};                                                  \
           return seen;                                                                           \
         }()))
