#pragma once
// Test hooks that change only how fast things happen, so a test can show that a run does not
// depend on it: the engine's worker threads (HTTP transfers, scene preparation, the test ad
// network) sleep before each piece of work, or the loop sleeps before each of its first
// kLoopDelayFrames frames (so workers finish "early"). 0 (the default) adds nothing.
#include <cstdint>

namespace eng {

inline constexpr std::uint64_t kLoopDelayFrames = 600;

void SetWorkerDelayForTests(int milliseconds);
void SetLoopDelayForTests(int milliseconds);
/// Called on a worker thread before its work.
void WorkerDelayForTests();
/// Called by the loop at the start of frame `frame`.
void LoopDelayForTests(std::uint64_t frame);

}  // namespace eng
