#pragma once
// Work handed to the game loop from other threads (HTTP results, ad network callbacks). Any thread
// may Post; the loop drains the queue at the start of the per-frame phase, so what was posted runs
// on the loop, one item at a time, in the order posted.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
 public:
  void Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(work));
  }
  /// Runs everything posted so far (work posted while draining waits for the next drain).
  void Drain() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(pending_);
    }
    for (auto& work : batch)
      if (work) work();
  }
  std::size_t Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace eng
