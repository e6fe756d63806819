// Service slots: one value per type and engine, kept until the engine goes, never shared between
// two engines in one process.
#include <gtest/gtest.h>

#include <engine/engine.h>

namespace {

struct Counter {
  int value = 0;
};
// Starts at 7 rather than 0, so a mix-up with Counter's slot would show in the value read.
struct Other {
  int value = 7;
};
// The destructor writes through a borrowed pointer, so the flag must outlive this object; a null
// pointer reports nothing.
struct Watched {
  bool* gone = nullptr;
  ~Watched() {
    if (gone) *gone = true;
  }
};

TEST(Services, EachEngineKeepsItsOwnValuePerTypeUntilItGoes) {
  eng::Engine first;
  eng::Engine second;
  // Find answers null for an unused slot, where Get makes the value.
  EXPECT_EQ(first.services().Find<Counter>(), nullptr);
  first.services().Get<Counter>().value = 3;
  EXPECT_EQ(first.services().Get<Counter>().value, 3) << "a second Get answers the same value";
  EXPECT_EQ(second.services().Find<Counter>(), nullptr) << "the other engine has none yet";
  EXPECT_EQ(second.services().Get<Counter>().value, 0);
  EXPECT_EQ(first.services().Get<Other>().value, 7) << "each type has its own slot";
  EXPECT_EQ(first.services().Get<Counter>().value, 3);

  // Counter holds 3 here, so the 0 read next can only come from a new value.
  first.services().Reset<Counter>();
  EXPECT_EQ(first.services().Get<Counter>().value, 0) << "a reset makes a fresh value";

  bool gone = false;
  {
    eng::Engine shortLived;
    shortLived.services().Get<Watched>().gone = &gone;
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone) << "the value goes with its engine";
}

}  // namespace
