// The HTTP library's global set-up is not thread-safe: it must run on the loop's thread before
// any worker starts a transfer (on a worker it raced with the process's exit in a fuzz run).
#include <gtest/gtest.h>

#include <engine/main_thread_queue.h>
#include <engine/net.h>

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
std::mutex gInitMutex;
std::thread::id gInitThread;  // where the library was last set up; guarded by gInitMutex
int gInits = 0;               // guarded by gInitMutex
}  // namespace

// Stands in for libcurl's curl_global_init to see which thread calls it, then calls the real one.
extern "C" int curl_global_init(long flags) {
  {
    std::lock_guard lock(gInitMutex);
    gInitThread = std::this_thread::get_id();
    ++gInits;
  }
  using Real = int (*)(long);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "curl_global_init"));
  return real ? real(flags) : 0;
}

namespace {

TEST(HttpInit, TheLibraryIsSetUpOnTheLoopsThreadBeforeTheFirstWorker) {
  {
    eng::HttpClient client(std::make_shared<eng::MainThreadQueue>());
    eng::HttpOptions options;
    options.timeoutMs = 200;
    options.connectTimeoutMs = 200;
    client.Get("http://127.0.0.1:9/ad_ids.json", options, {});
  }  // joins the worker
  std::lock_guard lock(gInitMutex);
  EXPECT_GE(gInits, 1) << "never set up";
  EXPECT_EQ(gInitThread, std::this_thread::get_id()) << "set up on a worker thread";
}

}  // namespace
#endif
