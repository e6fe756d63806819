#pragma once
// One HTTP GET of a small text document on a worker thread. Only http://, https:// and file://
// addresses are fetched; redirects stay on http(s); the body is limited in size and the transfer
// in time. The result reaches the game loop through the main-thread queue, never another thread.
//
//   auto request = eng::HttpGet(engine, url);
//   while (!request->done) co_await eng::NextFrame();
//   if (request->result.ok) ... request->result.body ...
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace eng {

struct HttpOptions {
  std::size_t maxBytes = 64 * 1024;  ///< a longer body is an error, not a cut document
  long timeoutMs = 10000;            ///< the whole transfer
  long connectTimeoutMs = 5000;
  int maxRedirects = 3;
};

struct HttpResult {
  bool ok = false;
  long status = 0;    ///< HTTP status (0 for file:// or when nothing was received)
  std::string body;   ///< empty unless ok
  std::string error;  ///< why it failed, for the log
};

/// Touched on the game loop only: `done` turns true, with `result`, in the frame the answer arrives.
struct HttpRequest {
  std::string url;
  bool done = false;
  HttpResult result;
};

/// Sets the HTTP library up. Its global set-up is not thread-safe: the program calls this once on
/// the main thread at start, and HttpClient::Get on the loop before it starts a worker.
void InitNetwork();

/// The blocking transfer the worker runs; `cancel` (may be null) aborts it early.
HttpResult HttpFetchBlocking(const std::string& url, const HttpOptions& options, const std::atomic<bool>* cancel);

/// Runs the workers of HttpGet; cancels and joins them when the engine goes.
class HttpClient : public EngineSystem {
 public:
  /// `waitEachFrame` (headless runs, so that a run repeats frame for frame): the client's frame step
  /// waits for every request started so far and only then hands their answers to the loop, in the
  /// order the requests were made. An answer is therefore seen in the frame after the first frame
  /// step that follows its request, however fast or slow the transfer was.
  explicit HttpClient(std::shared_ptr<MainThreadQueue> queue, bool waitEachFrame = false)
      : queue_(std::move(queue)), waitEachFrame_(waitEachFrame) {}
  ~HttpClient() override;
  void FrameStep(Engine&) override;
  std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpOptions& options,
                                   std::function<void(const HttpRequest&)> onDone);

 private:
  std::shared_ptr<MainThreadQueue> queue_;
  std::atomic<bool> cancel_{false};
  bool waitEachFrame_ = false;
  int inFlight_ = 0;  // guarded by mutex_
  std::condition_variable finished_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::uint64_t nextSerial_ = 0;  // guarded by mutex_
  std::vector<std::pair<std::uint64_t, std::function<void()>>> answered_;  // waitEachFrame only; mutex_
};

/// Starts a GET on a worker thread (adding the engine's HttpClient on first use). `onDone`, if
/// given, runs on the loop when the request is done.
std::shared_ptr<HttpRequest> HttpGet(Engine& engine, const std::string& url, const HttpOptions& options = {},
                                     std::function<void(const HttpRequest&)> onDone = {});

}  // namespace eng
