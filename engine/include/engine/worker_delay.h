#pragma once
// Test hook: the engine's worker threads (HTTP transfers, scene preparation, the test ad network)
// sleep this long before each piece of work, so a test can show that a run does not depend on
// how fast they are. 0 (the default) adds nothing.
namespace eng {

void SetWorkerDelayForTests(int milliseconds);
/// Called on a worker thread before its work.
void WorkerDelayForTests();

}  // namespace eng
