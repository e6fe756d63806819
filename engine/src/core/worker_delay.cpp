/*
 * Lets tests slow code down: the setters store milliseconds in atomics, and the delay functions
 * sleep that long on the thread that calls them. Zero, the initial value, or less means no sleep.
 */
#include "engine/testing/worker_delay.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace eng {

namespace {
std::atomic<int> delayMs{0};
std::atomic<int> loopDelayMs{0};
}  // namespace

void SetWorkerDelayForTests(int milliseconds) { delayMs = milliseconds; }
void SetLoopDelayForTests(int milliseconds) { loopDelayMs = milliseconds; }

void LoopDelayForTests(std::uint64_t frame) {
  if (frame >= kLoopDelayFrames) return;
  if (const int ms = loopDelayMs.load(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void WorkerDelayForTests() {
  if (const int ms = delayMs.load(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace eng
