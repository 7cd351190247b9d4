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

// The tasks of one plan hold the folder together; a run of the whole folder
// is kept out while they do and keeps them out while it does. One task's own
// lock names its holder. Every lock file is empty once it is given free.
TEST(FolderLock, TasksShareTheFolderAndEachHoldsItsOwnTask) {
  TempFolder dir;
  FolderLock a = FolderLock::AcquireShared(dir.path(), "task a");
  FolderLock b = FolderLock::AcquireShared(dir.path(), "task b");
  EXPECT_TRUE(a.Held() && b.Held());
  EXPECT_NE(HolderMessage(dir.path())
                .find("is in use by another run: the tasks of its plan (run-task processes) hold "
                      "it"),
            std::string::npos)
      << HolderMessage(dir.path());
  a.Release();
  b.Release();
  {
    FolderLock whole = FolderLock::Acquire(dir.path(), "tessaran-cli collect");
    try {
      FolderLock::AcquireShared(dir.path(), "task c");
      ADD_FAILURE() << "a task got the folder of a run that holds it alone";
    } catch (const EFolderInUse& e) {
      EXPECT_EQ(e.HolderPid, ::getpid());
      EXPECT_EQ(e.Holder, "tessaran-cli collect");
    }
  }
  EXPECT_EQ(dir.Read(FolderLock::FileName), "");

  const fs::path file = dir.path() / "Trial1Alg2.lock";
  FolderLock task = FolderLock::AcquireFile(file, "Task 1 (Alg2 trial 1)", "tessaran-cli run-task");
  try {
    FolderLock::AcquireFile(file, "Task 1 (Alg2 trial 1)", "second");
    ADD_FAILURE() << "one task was taken twice";
  } catch (const EFolderInUse& e) {
    EXPECT_EQ(std::string(e.what()),
              "Task 1 (Alg2 trial 1) is in use by another run: process " +
                  std::to_string(::getpid()) + " (tessaran-cli run-task) holds it");
  }
  task.Release();
  EXPECT_EQ(dir.Read("Trial1Alg2.lock"), "");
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
