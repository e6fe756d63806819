/*
 * Passes a failed assertion to the installed handler, or to the default one while none is set. The
 * handler slot and the per-site flags are atomic, so threads may fail or swap handlers at the same
 * time.
 */
#include "engine/assert.h"

#include <cstdio>
#include <cstdlib>

#include "engine/log.h"

namespace eng {
namespace {
std::atomic<AssertHandler> installed{nullptr};
}  // namespace

// Null restores the default; the result is never null, so it can be handed back later.
AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler previous = installed.exchange(handler);
  return previous ? previous : &DefaultAssertHandler;
}

void DefaultAssertHandler(const AssertFailure& f) {
#ifdef NDEBUG
  if (f.firstAtSite)
    Log::Error("assertion failed: {} ({}) at {}:{}", f.message, f.condition, f.file, f.line);
#else
  // Straight to standard error: the process ends before a log sink could flush.
  std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", f.message, f.condition, f.file,
               f.line);
  std::fflush(stderr);
  std::abort();
#endif
}

namespace detail {
bool AssertFailed(const char* condition, const char* message, const char* file, int line,
                  std::atomic<bool>& siteFailedBefore) {
  // The exchange lets exactly one caller see false, even when threads fail here together.
  const bool first = !siteFailedBefore.exchange(true);
  AssertHandler handler = installed.load();
  (handler ? handler : &DefaultAssertHandler)({condition, message, file, line, first});
  return false;
}
}  // namespace detail

}  // namespace eng
