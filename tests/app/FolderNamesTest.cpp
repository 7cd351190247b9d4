// The names of a results folder: each is read back as it was made, and
// names that merely look alike are not taken for them.
#include <gtest/gtest.h>

#include "app/FolderNames.h"

namespace tess::names {
namespace {

TEST(FolderNames, MadeNamesReadBackToTheirNumbers) {
  EXPECT_EQ(SetFile(3, 12), "_TOPOLOGY_Tr3_Topo12.txt");
  EXPECT_EQ(GrowingStageFile(4, 2), "_Topology_4of2.txt");
  EXPECT_EQ(ResultFile(2, 7), "ResultingMatlabDataTrial2Alg7.txt");
  EXPECT_EQ(ResultFile(5, 0), "ResultingMatlabDataTrial5.txt");
  EXPECT_EQ(RowsFile(4, 1), "Trial1Alg4.txt");
  EXPECT_EQ(TaskLockFile(4, 1), "Trial1Alg4.lock");
  EXPECT_EQ(PointFolder(7, 120), "point-007");
  EXPECT_EQ(PointFolder(12, 9), "point-12");

  const auto set = ParseSetFile(SetFile(3, 12));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->trial, 3);
  EXPECT_EQ(set->number, 12);
  const auto stage = ParseGrowingStageFile(GrowingStageFile(4, 2));
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->trial, 2);
  EXPECT_EQ(stage->number, 4);
  const auto run = ParseResultFile(ResultFile(2, 7));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->trial, 2);
  EXPECT_EQ(run->number, 7);
  const auto trialButton = ParseResultFile(ResultFile(5, 0));
  ASSERT_TRUE(trialButton);
  EXPECT_EQ(trialButton->trial, 5);
  EXPECT_EQ(trialButton->number, 0);
  EXPECT_EQ(ParsePointFolder(PointFolder(7, 120)), 7);
}

TEST(FolderNames, LookalikesAreNotTaken) {
  for (const char* name : {"_TOPOLOGY_Tr3_Topo12.txt~", "_TOPOLOGY_Tr_Topo1.txt",
                           "_TOPOLOGY_Tr1234567_Topo1.txt", "x_TOPOLOGY_Tr1_Topo1.txt",
                           "_TOPOLOGY_Tr1_Topo1.TXT"})
    EXPECT_FALSE(ParseSetFile(name)) << name;
  for (const char* name : {"ResultingMatlabDataTrial2Alg.txt", "ResultingMatlabDataTrialAlg2.txt",
                           "ResultingMatlabDataTrial2Alg7.txt.tmp~", "ResultingMatlabData2.txt"})
    EXPECT_FALSE(ParseResultFile(name)) << name;
  for (const char* name : {"_Topology_of2.txt", "_Topology_4of.txt", "_Topology_4of2.txt.bak"})
    EXPECT_FALSE(ParseGrowingStageFile(name)) << name;
  for (const char* name : {"point-", "point-1a", "point--1", "points-1", "point-1234567"})
    EXPECT_FALSE(ParsePointFolder(name)) << name;
}

}  // namespace
}  // namespace tess::names
