// The assertion layer: what a handler sees, a release-style handler letting the call take its
// safe answer, the default handler's once-per-site log, and the engine's own invariants (an
// empty Ref reached through, a component type registered twice, a missing component attached).
#include <gmock/gmock.h>

#include <engine/assert.h>
#include <engine/log.h>
#include <engine/registry.h>

#include <string>
#include <vector>

#include "scene_test_context.h"

namespace {

// What the test handler saw; a plain function pointer handler keeps its record here.
std::vector<eng::AssertFailure> seen;
void Record(const eng::AssertFailure& f) { seen.push_back(f); }

// Installs the recording handler for one test, whatever the build type, and puts back the old.
class AssertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    previous_ = eng::SetAssertHandler(&Record);
  }
  void TearDown() override { eng::SetAssertHandler(previous_); }
  eng::AssertHandler previous_ = nullptr;
};

int SafeRatio(int a, int b) {
  if (!ENG_ASSERT(b != 0, "the divisor is never zero here")) return 0;
  return a / b;
}

TEST_F(AssertTest, TheHandlerSeesEachFailureWithItsSiteAndTheCallRecovers) {
  EXPECT_EQ(SafeRatio(6, 3), 2);
  EXPECT_TRUE(seen.empty()) << "a condition that holds reports nothing";

  EXPECT_EQ(SafeRatio(6, 0), 0);
  EXPECT_EQ(SafeRatio(7, 0), 0);
  ASSERT_EQ(seen.size(), 2u) << "the handler sees every failure, not only the first";
  EXPECT_STREQ(seen[0].message, "the divisor is never zero here");
  EXPECT_STREQ(seen[0].condition, "b != 0");
  EXPECT_THAT(seen[0].file, ::testing::EndsWith("assert_test.cpp"));
  EXPECT_GT(seen[0].line, 0);
  EXPECT_TRUE(seen[0].firstAtSite);
  EXPECT_FALSE(seen[1].firstAtSite) << "the same site failing again is not its first";
}

TEST_F(AssertTest, AnEmptyRefReachedThroughIsReported) {
  core_test::SceneTestContext c;
  eng::GameObject* go = c.Make("gone");
  eng::Ref<eng::GameObject> ref(go);
  EXPECT_EQ(ref.operator->(), go);
  EXPECT_TRUE(seen.empty());

  c.engine().Destroy(go);
  c.Frames(1);
  EXPECT_EQ(ref.operator->(), nullptr);
  EXPECT_EQ(eng::Ref<eng::GameObject>().operator->(), nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_STREQ(seen[0].message, "Ref dereferenced with no live object behind it");
}

TEST_F(AssertTest, AMissingComponentAttachedIsReportedAndLeavesTheObjectAsItWas) {
  core_test::SceneTestContext c;
  eng::GameObject* go = c.Make("holder");
  EXPECT_EQ(go->Attach(nullptr), nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_STREQ(seen[0].message, "a missing component attached");
  EXPECT_EQ(go->GetComponent<eng::Component>(), nullptr);
  c.Frames(1);  // the frame's steps walk the object's components: none is a null
}

struct FirstKind : eng::Component {
  int a = 0;
};
struct SecondKind : eng::Component {
  int b = 0;
};

TEST_F(AssertTest, ATypeOrNameRegisteredTwiceKeepsTheFirstRegistration) {
  eng::ComponentRegistry registry;
  registry.Register<FirstKind>("Kind").Field("a", &FirstKind::a);
  EXPECT_TRUE(seen.empty());

  // The same name for another type: the name still makes the first type.
  registry.Register<SecondKind>("Kind").Field("b", &SecondKind::b);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_STREQ(seen[0].message, "a component type or name registered twice; the first stays");
  const eng::TypeInfo* kind = registry.Find("Kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_NE(dynamic_cast<FirstKind*>(registry.Create(*kind).get()), nullptr);
  EXPECT_NE(kind->FindField("a"), nullptr);
  EXPECT_EQ(kind->FindField("b"), nullptr) << "the second registration's fields go nowhere";
  EXPECT_EQ(registry.Find<SecondKind>(), nullptr);

  // The same type under a second name: the second name is not found, the type keeps its first.
  registry.Register<FirstKind>("OtherName");
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(registry.Find("OtherName"), nullptr);
  EXPECT_EQ(registry.Find<FirstKind>(), kind);
}

bool FailOnce(int tag) { return ENG_ASSERT(tag < 0, "a test's own failure"); }

TEST(AssertDefault, ReleaseLogsOncePerSiteAndCarriesOnDebugStops) {
  eng::SetAssertHandler(nullptr);
#ifdef NDEBUG
  eng::LogCapture capture;
  EXPECT_FALSE(FailOnce(1));
  EXPECT_FALSE(FailOnce(2));
  std::vector<eng::LogLine> lines = capture.TakeLines();
  int reports = 0;
  for (const eng::LogLine& line : lines)
    if (line.text.find("assertion failed: a test's own failure (tag < 0) at ") != std::string::npos) {
      EXPECT_EQ(line.level, eng::LogLevel::Error);
      ++reports;
    }
  EXPECT_EQ(reports, 1) << "one line for the site, however often it fails";
#else
  EXPECT_DEATH(FailOnce(1), "assertion failed: a test's own failure \\(tag < 0\\) at .*assert_test.cpp");
#endif
}

}  // namespace
