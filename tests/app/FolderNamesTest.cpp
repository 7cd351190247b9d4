// The names of a results folder: each is read back as it was made, and
// names that merely look alike are not taken for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/FolderNames.h"
#include "support/TestForm.h"

namespace tess::names {
namespace {

// Checks the names of a results folder in three layers. Bare names are made and parsed back first;
// a Layout then puts those names under trial folders, and LayoutOfSets works the other way, from
// files on disk to the layout. The later tests build their paths with the functions the first one
// pins down, so a failure there can show up in the others too. The LayoutOfSets test writes files,
// each case in a temporary folder of its own.
TEST(FolderNames, MadeNamesReadBackToTheirNumbers) {
  EXPECT_EQ(SetFile(3, 12), "_TOPOLOGY_Tr3_Topo12.txt");
  // The stage number comes first and the trial second, the reverse of SetFile: (4, 2) reads back
  // as number 4 of trial 2.
  EXPECT_EQ(GrowingStageFile(4, 2), "_Topology_4of2.txt");
  EXPECT_EQ(ResultFile(2, 7), "ResultingMatlabDataTrial2Alg7.txt");
  // Number 0 drops the "Alg" part, and a name without that part reads back as number 0.
  EXPECT_EQ(ResultFile(5, 0), "ResultingMatlabDataTrial5.txt");
  EXPECT_EQ(RowsFile(4, 1), "Trial1Alg4.txt");
  EXPECT_EQ(TaskLockFile(4, 1), "Trial1Alg4.lock");
  // The second argument is the number of points and sets the padding: 120 has three digits, so 7
  // becomes 007. A number wider than that is written in full, as 12 is among 9.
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
  // A missing "Alg" part is valid, but "Alg" with no digits after it is not.
  for (const char* name : {"ResultingMatlabDataTrial2Alg.txt", "ResultingMatlabDataTrialAlg2.txt",
                           "ResultingMatlabDataTrial2Alg7.txt.tmp~", "ResultingMatlabData2.txt"})
    EXPECT_FALSE(ParseResultFile(name)) << name;
  for (const char* name : {"_Topology_of2.txt", "_Topology_4of.txt", "_Topology_4of2.txt.bak"})
    EXPECT_FALSE(ParseGrowingStageFile(name)) << name;
  for (const char* name : {"point-", "point-1a", "point--1", "points-1", "point-1234567"})
    EXPECT_FALSE(ParsePointFolder(name)) << name;
}

// A flat layout puts every file where a run always put it; a grouped one
// puts a trial in the folder of its hundred by its number alone, so that
// trials added later never move a file, and trials before `from` stay flat.
TEST(FolderLayout, PlacesFilesByTheirTrial) {
  const Layout flat;
  EXPECT_EQ(flat.SetPath(7, 3), "_TOPOLOGY_Tr7_Topo3.txt");
  EXPECT_EQ(flat.ResultPath(7, 2), "ResultingMatlabDataTrial7Alg2.txt");
  // Rows and locks take the algorithm before the trial, unlike SetPath and ResultPath, and lie
  // under "tasks/" even in a flat layout.
  EXPECT_EQ(flat.RowsPath(2, 7), "tasks/Trial7Alg2.txt");
  EXPECT_EQ(flat.TaskLockPath(2, 7), "tasks/Trial7Alg2.lock");
  EXPECT_TRUE(flat.Folders(1000).empty());
  EXPECT_EQ(flat.Text(), "");

  const Layout grouped{1, 100};
  // The folder follows from the trial alone: for 1234, (1234 - 1) / 100 = 12 whole hundreds lie
  // before it, which gives 1201-1300. Both ends are padded to at least four digits, or to the
  // width of the last one, hence 09901-10000.
  struct Case {
    int trial;
    const char* group;
  } cases[] = {{1, "0001-0100"},    {100, "0001-0100"},     {101, "0101-0200"},
               {1234, "1201-1300"}, {9999, "09901-10000"},  {10001, "10001-10100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trial);
    const std::string g = c.group, t = std::to_string(c.trial);
    EXPECT_EQ(grouped.SetPath(c.trial, 2), "trials/" + g + "/_TOPOLOGY_Tr" + t + "_Topo2.txt");
    EXPECT_EQ(grouped.ResultPath(c.trial, 3),
              "trials/" + g + "/ResultingMatlabDataTrial" + t + "Alg3.txt");
    EXPECT_EQ(grouped.RowsPath(3, c.trial), "tasks/" + g + "/Trial" + t + "Alg3.txt");
    EXPECT_EQ(grouped.TaskMessagesPath(3, c.trial), "tasks/" + g + "/Trial" + t + "Alg3.messages");
    EXPECT_EQ(grouped.Place(SetFile(c.trial, 2)), grouped.SetPath(c.trial, 2));
    EXPECT_EQ(grouped.Place(ResultFile(c.trial, 3)), grouped.ResultPath(c.trial, 3));
  }
  // Place leaves these two at the top: a growing stage stays there although its name carries a
  // trial.
  EXPECT_EQ(grouped.Place("base.txt"), "base.txt");
  EXPECT_EQ(grouped.Place("_Topology_4of2.txt"), "_Topology_4of2.txt");
  // Trial 150 needs a second group, and its folder is named for the full hundred up to 0200.
  EXPECT_EQ(grouped.Folders(150),
            (std::vector<std::filesystem::path>{"trials/0001-0100", "tasks/0001-0100",
                                                "trials/0101-0200", "tasks/0101-0200"}));

  // A flat plan of 150 trials extended to 400: its trials stay, the new ones
  // go in trial folders; a grouped one keeps its layout; small ones stay flat.
  const Layout extended = ExtendedLayout(flat, 150, 400);
  // Grouping starts at 151, the first new trial, yet its folder is 0101-0200: the hundreds count
  // from trial 1, not from the first grouped trial.
  EXPECT_EQ(extended, (Layout{151, 100}));
  EXPECT_EQ(extended.SetPath(150, 1), "_TOPOLOGY_Tr150_Topo1.txt");
  EXPECT_EQ(extended.SetPath(151, 1), "trials/0101-0200/_TOPOLOGY_Tr151_Topo1.txt");
  // Trials 1 to 150 are flat, so no folder 0001-0100 is listed.
  EXPECT_EQ(extended.Folders(210).front(), "trials/0101-0200");
  EXPECT_EQ(ExtendedLayout(grouped, 300, 900), grouped);
  EXPECT_TRUE(ExtendedLayout(flat, 30, 200).Flat());
  EXPECT_TRUE(LayoutForTrials(200).Flat());
  EXPECT_EQ(LayoutForTrials(201), grouped);

  // The plan's text reads back; anything else is no layout.
  for (const Layout& l : {grouped, extended})
    EXPECT_EQ(Layout::Parse(l.Text()), l) << l.Text();
  EXPECT_EQ(Layout::Parse(""), flat);
  for (const std::string& bad :
       {std::string("trials from 0 on in folders of 100 trials"),
        std::string("trials from 1 on in folders of 0 trials (trials/<first>-<last>, "
                    "tasks/<first>-<last>)"), grouped.Text() + " ", std::string("folders of 100")})
    EXPECT_FALSE(Layout::Parse(bad)) << bad;
}

TEST(FolderLayout, PointsOfALargeStudyGoInFoldersOfAHundred) {
  // 500 points still lie flat; the 501st brings the folders in. The point's padding follows the
  // count of points and the folder's its own last number, so 14286 points give 01234 inside
  // 1201-1300.
  EXPECT_EQ(PointPath(7, 500), "point-007");
  EXPECT_EQ(PointPath(7, 501), "points/0001-0100/point-007");
  EXPECT_EQ(PointPath(1234, 14286), "points/1201-1300/point-01234");
  for (const auto& [path, n] : std::vector<std::pair<std::string, int>>{
           {"point-7", 7}, {"points/0001-0100/point-007", 7}, {"points/1201-1300/point-01234", 1234}})
    EXPECT_EQ(ParsePointPath(path), n) << path;
  // The folder has to be the one the number belongs to: point 7 under 0101-0200 is refused, as is
  // an extra level between the two.
  for (const char* bad : {"points/0101-0200/point-7", "points/point-7", "trials/0001-0100/point-7",
                          "points/0001-0100/x/point-7", "points/0001-0100/point-"})
    EXPECT_FALSE(ParsePointPath(bad)) << bad;
}

// The layout of sets made before: where the set files are, else by the size.
TEST(FolderLayout, SetsThatLieInAFolderGiveItsLayout) {
  namespace fs = std::filesystem;
  auto touch = [](const fs::path& p) {
    // The stream opens a file but makes no folders, so the parents must exist first.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  test::TempFolder none, flat, grouped, mixed;
  EXPECT_TRUE(LayoutOfSets(none.path(), 200).Flat());
  EXPECT_EQ(LayoutOfSets(none.path(), 201), (Layout{1, 100}));
  // One set file at the top outweighs the count: 5000 trials would otherwise be grouped.
  touch(flat.path() / SetFile(1, 1));
  EXPECT_TRUE(LayoutOfSets(flat.path(), 5000).Flat());
  // The size of 50 is found from the files on disk; the 10 trials passed in would by themselves
  // give a flat layout.
  touch(grouped.path() / Layout{1, 50}.SetPath(1, 1));
  touch(grouped.path() / Layout{1, 50}.SetPath(51, 1));
  EXPECT_EQ(LayoutOfSets(grouped.path(), 10), (Layout{1, 50}));
  touch(mixed.path() / SetFile(1, 1));
  // Trial 152 is written before 151, and the layout still starts at 151: the lowest trial found in
  // a folder counts, neither the order of writing nor the folder's first number, 101.
  touch(mixed.path() / Layout{151, 100}.SetPath(152, 1));
  touch(mixed.path() / Layout{151, 100}.SetPath(151, 1));
  touch(mixed.path() / Layout{151, 100}.SetPath(201, 1));
  EXPECT_EQ(LayoutOfSets(mixed.path(), 300), (Layout{151, 100}));
  const auto folders = RunFileFolders(mixed.path());
  // The set files lie in three places: the top, 0101-0200 and 0201-0300. The assertion also guards
  // the index below.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[1], mixed.path() / "trials/0101-0200");
}

}  // namespace
}  // namespace tess::names
