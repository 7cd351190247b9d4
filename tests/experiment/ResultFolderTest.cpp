// The results folder: one run at a time through the folder's lock, and files
// that are written whole or not at all, with the platform's reason when not.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/Files.h"
#include "app/FolderLock.h"
#include "experiment/ChildProcess.h"
#include "support/TestForm.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::string HolderMessage(const fs::path& dir) {
  try {
    FolderLock::Acquire(dir, "second");
  } catch (const EFolderInUse& e) {
    return e.what();
  }
  return "";
}

TEST(FolderLock, ASecondLockOfTheFolderIsRefusedUntilTheFirstIsGiven) {
  TempFolder dir;
  FolderLock lock = FolderLock::Acquire(dir.path(), "tessaran test run");
  EXPECT_TRUE(lock.Held());
  // Also within one process, and whatever the spelling of the folder.
  const std::string message = HolderMessage(dir.path() / "." / "");
  EXPECT_NE(message.find("The folder \"" + (dir.path() / "." / "").string() + "\" is in use"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("process " + std::to_string(::getpid()) + " (tessaran test run)"),
            std::string::npos)
      << message;
  lock.Release();
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(HolderMessage(dir.path()), "");
  EXPECT_THROW(FolderLock::Acquire(dir.path() / "missing", "x"), EFileError);
}

TEST(FolderLock, AKilledHolderLeavesTheFolderFreeAtOnce) {
  TempFolder dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ChildProcess holder([&] {
    FolderLock lock = FolderLock::Acquire(dir.path(), "holder");
    const char c = 'x';
    if (::write(ready[1], &c, 1) != 1) return std::string("no signal");
    ::pause();
    return std::string();
  });
  ASSERT_TRUE(holder.Started());
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  try {
    FolderLock::Acquire(dir.path(), "second");
    ADD_FAILURE() << "the folder was not locked";
  } catch (const EFolderInUse& e) {
    EXPECT_EQ(e.HolderPid, holder.Pid());
    EXPECT_EQ(e.Holder, "holder");
  }
  holder.Signal(SIGKILL);
  holder.Wait();
  ASSERT_TRUE(holder.KilledBy(SIGKILL));
  EXPECT_TRUE(FolderLock::Acquire(dir.path(), "after the kill").Held());
}

TEST(WriteFileWhole, AFailedWriteSaysWhyAndLeavesTheOldFileWhole) {
  TempFolder dir;
  const fs::path file = dir.path() / "results.csv";
  dir.Write("results.csv", "old rows\n");
  // A file size limit makes the kernel refuse the bytes as a full disk would.
  ChildProcess writer([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    try {
      WriteFileWhole(file, std::string(1000, 'x'));
    } catch (const EFileError& e) {
      return std::string(e.what());
    }
    return std::string("written");
  });
  EXPECT_EQ(writer.Wait(), "Cannot write file \"" + file.string() + "\": File too large");
  EXPECT_EQ(dir.Read("results.csv"), "old rows\n");
  EXPECT_FALSE(fs::exists(dir.path() / "results.csv.tmp~"));

  // A file that cannot be made names the reason too.
  const fs::path blocked = dir.path() / "results.csv" / "x.txt";
  try {
    WriteFileWhole(blocked, "x");
    ADD_FAILURE() << "written under a file";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + blocked.string() + "\". Not a directory");
  }
  WriteFileWhole(file, "new rows\n");
  EXPECT_EQ(ReadFileBytes(file), "new rows\n");
}

}  // namespace
}  // namespace tess::test
