#pragma once
// The thread that owns the GL context: GL work is handed to it as jobs, run one after another in
// the order given, so the game thread can build the next frame while this one draws the last.
// In the web build the browser has one thread for the page and WebGL: every job runs at once,
// in the caller, and no thread is made.
//
// A job that throws ends the GL work: the error is kept (Failure), later jobs are dropped, and
// the caller winds down as it would on a closed window.
#include <functional>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

namespace fe {

class RenderThread {
 public:
  using Job = std::function<void()>;

  RenderThread() = default;
  ~RenderThread();
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;

  /// Starts the thread and runs `setUp` on it before anything else; false with setUp's `error`
  /// (the thread has then ended) when it fails.
  bool Start(const std::function<bool(std::string*)>& setUp, std::string* error);
  /// Queues `job` and returns.
  void Post(Job job);
  /// Runs `job` after what is queued and returns once it has run.
  void Run(const Job& job);
  /// Returns once every job queued so far has run.
  void Wait();
  /// Runs `tearDown` after what is queued, then ends the thread (also after a failure, so GL
  /// objects are still freed on the context's thread). Further calls do nothing.
  void Stop(const Job& tearDown);
  /// Marks the GL work failed with `why` (from a job: a lost context); later jobs are dropped.
  void Fail(const std::string& why);
  /// Why the GL work stopped; empty while it runs.
  std::string Failure() const;
  /// True when jobs run on a thread of their own.
  static constexpr bool kThreaded =
#if defined(__EMSCRIPTEN__)
      false;
#else
      true;
#endif

 private:
  void RunGuarded(const Job& job);
#if !defined(__EMSCRIPTEN__)
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // the thread: a job was queued
  std::condition_variable done_;  // the callers: the queue drained
  struct Queued {
    Job job;
    bool always;  // the tear-down: runs after a failure too
  };
  std::deque<Queued> jobs_;
  bool busy_ = false;  // a job is running
  bool stopping_ = false;
  std::thread thread_;
#endif
  bool started_ = false;
  std::string failure_;  // guarded by mutex_ when threaded
};

}  // namespace fe
