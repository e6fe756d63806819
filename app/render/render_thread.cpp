/*
 * Runs drawing jobs through one guard that turns exceptions into a stored failure text. The web
 * build calls each job directly in the caller; the other passes jobs through a queue to a worker
 * thread. There Post and Stop push under mutex_ and signal wake_, Loop pops and runs, and Wait
 * sleeps on done_ until the queue is drained. Post and Stop do nothing until Start has succeeded.
 */
#include "render/render_thread.h"

#include <exception>
#include <utility>

namespace fe {

RenderThread::~RenderThread() { Stop({}); }

void RenderThread::RunGuarded(const Job& job) {
  try {
    job();
  } catch (const std::exception& e) {
    Fail(std::string("drawing failed: ") + e.what());
  } catch (...) {
    Fail("drawing failed");
  }
}

#if defined(__EMSCRIPTEN__)

bool RenderThread::Start(const std::function<bool(std::string*)>& setUp, std::string* error) {
  started_ = setUp(error);
  return started_;
}

void RenderThread::Post(Job job) {
  if (started_ && failure_.empty()) RunGuarded(job);
}

void RenderThread::Run(const Job& job) { Post(job); }

void RenderThread::Wait() {}

void RenderThread::Stop(const Job& tearDown) {
  if (!started_) return;
  started_ = false;
  if (tearDown) tearDown();
}

void RenderThread::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
}

std::string RenderThread::Failure() const { return failure_; }

#else

bool RenderThread::Start(const std::function<bool(std::string*)>& setUp, std::string* error) {
  if (started_) return true;
  bool ok = false;
  std::string why;
  // No lock is needed, as the worker does not exist yet; Loop finds this job waiting when it
  // starts.
  jobs_.push_back({[&] { ok = setUp(&why); }, false});
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
  started_ = true;
  Wait();
  if (!ok) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    started_ = false;
    if (why.empty()) why = failure_;  // setUp threw
    if (error) *error = why;
  }
  return ok;
}

void RenderThread::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with nothing left to run
    Queued next = std::move(jobs_.front());
    jobs_.pop_front();
    Job job = std::move(next.job);
    // After a failure ordinary jobs are still popped but skipped, so the queue drains and Wait
    // returns.
    const bool run = failure_.empty() || next.always;
    busy_ = true;
    // Callers can post while the job runs, and the job itself may call Fail, which takes the same
    // mutex.
    lock.unlock();
    if (run) RunGuarded(job);
    job = nullptr;  // what it held goes outside the lock
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) done_.notify_all();
  }
}

void RenderThread::Post(Job job) {
  if (!started_) return;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back({std::move(job), false});
  }
  wake_.notify_one();
}

void RenderThread::Run(const Job& job) {
  Post(job);
  Wait();
}

void RenderThread::Wait() {
  if (!started_) return;
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: Loop pops a job before running it, so busy_ covers the last one.
  done_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void RenderThread::Stop(const Job& tearDown) {
  if (!started_) return;
  {
    std::lock_guard lock(mutex_);
    if (tearDown) jobs_.push_back({tearDown, true});
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  started_ = false;
}

void RenderThread::Fail(const std::string& why) {
  std::lock_guard lock(mutex_);
  // The first reason is kept, so a follow-on error does not hide the cause.
  if (failure_.empty()) failure_ = why;
}

std::string RenderThread::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

#endif

}  // namespace fe
