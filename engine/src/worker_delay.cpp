/*
 * Holds one atomic delay that the worker sleeps for before its jobs; zero or less means no sleep.
 */
#include "engine/worker_delay.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace eng {

namespace {
std::atomic<int> delayMs{0};
}  // namespace

void SetWorkerDelayForTests(int milliseconds) { delayMs = milliseconds; }

void WorkerDelayForTests() {
  if (const int ms = delayMs.load(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace eng
