// Replacing the scene source while a scene is read in the background must not free the source
// under the reading thread.
#include <engine/engine.h>
#include <engine/scene_source.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Atomic because the background read sets it while the test thread polls it.
std::atomic<bool> reading{false};
std::atomic<bool> destroyedWhileReading{false};

class SlowSource : public eng::SceneSource {
 public:
  ~SlowSource() override {
    // Records a source dying while a read is still inside its Read call.
    if (reading) destroyedWhileReading = true;
  }
  std::shared_ptr<const eng::SceneData> Read(const std::string&, std::string* error) const override {
    reading = true;
    // Holds the read open long enough for the test thread to swap the source in the middle of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reading = false;
    *error = "nothing here";
    return nullptr;
  }
  bool Build(const eng::SceneData&, eng::Engine&, std::vector<eng::GameObject*>&, std::string*) const override {
    return false;
  }
  eng::GameObject* BuildTemplate(const std::string&, eng::Engine&, std::string*) const override { return nullptr; }
};

}  // namespace

TEST(SceneSourceSwap, ABackgroundReadKeepsItsSourceUntilItEnds) {
  eng::Engine engine;
  engine.SetSceneSource(std::make_unique<SlowSource>());
  engine.LoadSceneAsync("Slow");
  // Polls up to 1000 times, a millisecond apart, so a read that never starts fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && !reading; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(reading) << "the background read never started";
  // If the engine were the only owner of the first source, its destructor would run here with
  // reading still true.
  engine.SetSceneSource(std::make_unique<SlowSource>());
  EXPECT_FALSE(destroyedWhileReading);
}
