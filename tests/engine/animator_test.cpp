// Animator parameters: the id form made once and the string form read from scenes reach the same
// parameter; bools and triggers keep apart per name.
#include <gtest/gtest.h>

#include <engine/animator.h>

#include <string>

namespace {

constexpr eng::AnimParam kRun{"Run"};
constexpr eng::AnimParam kPlay{"Play"};
static_assert(kRun == eng::AnimParam("Run"), "made at compile time, equal to one made at run time");

TEST(Animator, IdAndNameFormsReachTheSameParameterAndNamesKeepApart) {
  eng::Animator a;
  EXPECT_FALSE(a.GetBool(kRun));
  EXPECT_FALSE(a.GetBool("Run"));

  a.SetBool(kRun, true);
  EXPECT_TRUE(a.GetBool(std::string("Run"))) << "a name built at run time finds the id's value";
  EXPECT_FALSE(a.GetBool("run")) << "names are case-sensitive";
  EXPECT_FALSE(a.GetBool("Open"));
  a.SetBool("Run", false);
  EXPECT_FALSE(a.GetBool(kRun));

  EXPECT_EQ(a.TriggerCount(kPlay), 0);
  a.SetTrigger(kPlay);
  a.SetTrigger("Play");
  EXPECT_EQ(a.TriggerCount("Play"), 2);
  EXPECT_EQ(a.TriggerCount(kRun), 0) << "a bool of one name is no trigger of it";
  EXPECT_FALSE(a.GetBool(kPlay)) << "a trigger of one name is no bool of it";
  a.ResetTrigger(kPlay);
  EXPECT_EQ(a.TriggerCount("Play"), 0);
  a.SetTrigger(kPlay);
  EXPECT_EQ(a.TriggerCount(kPlay), 1);
}

}  // namespace
