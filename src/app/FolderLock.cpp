#include "app/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace tess {

namespace {

// The holder writes "pid <n>", "host <name>" and "by <what>" lines into the
// lock file once it has the lock; the file is emptied when it lets go.
struct HolderInfo {
  long pid = -1;
  std::string host, what;
};

HolderInfo ReadHolder(const std::filesystem::path& file) {
  HolderInfo info;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return info;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return info;
  std::istringstream in(std::string(buf, static_cast<size_t>(n)));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("pid ", 0) == 0) {
      try {
        info.pid = std::stol(line.substr(4));
      } catch (const std::exception&) {
        info.pid = -1;
      }
    } else if (line.rfind("host ", 0) == 0) {
      info.host = line.substr(5);
    } else if (line.rfind("by ", 0) == 0) {
      info.what = line.substr(3);
    }
  }
  return info;
}

std::string HostName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

}  // namespace

FolderLock::Holder FolderLock::Probe(const std::filesystem::path& folder) {
  Holder h;
  const std::filesystem::path file = folder / FileName;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return h;  // no lock file: no run ever held the folder
  // A shared lock is refused only while a run holds the folder alone. It is
  // let go at once; the run-task processes that share the folder do not
  // count as its holder.
  int rc = ::flock(fd, LOCK_SH | LOCK_NB);
  while (rc != 0 && errno == EINTR) rc = ::flock(fd, LOCK_SH | LOCK_NB);
  const bool held = rc != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  const HolderInfo info = ReadHolder(file);
  h.held = held;
  h.pid = info.pid;
  h.host = info.host;
  h.what = info.what;
  return h;
}

FolderLock FolderLock::Acquire(const std::filesystem::path& folder, const std::string& what) {
  return Take(folder / FileName, false, "The folder \"" + folder.string() + "\"", what);
}

FolderLock FolderLock::AcquireShared(const std::filesystem::path& folder,
                                     const std::string& what) {
  return Take(folder / FileName, true, "The folder \"" + folder.string() + "\"", what);
}

FolderLock FolderLock::AcquireFile(const std::filesystem::path& file, const std::string& subject,
                                   const std::string& what) {
  return Take(file, false, subject, what);
}

FolderLock FolderLock::Take(const std::filesystem::path& file, bool shared,
                            const std::string& subject, const std::string& what) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    throw EFileError("Cannot create file \"" + file.string() + "\". " + std::strerror(error));
  }
  int rc = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  while (rc != 0 && errno == EINTR) rc = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  // A reader that asks whether the folder is held (Probe) holds a shared lock
  // for an instant: a run that meets only shared holders asks again for a
  // little while before it takes them for the tasks of a plan.
  for (int i = 0; !shared && rc != 0 && errno == EWOULDBLOCK && i < 5; ++i) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      errno = EWOULDBLOCK;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rc = ::flock(fd, LOCK_EX | LOCK_NB);  // converts the shared lock it took
  }
  if (rc != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK) {
      ::close(fd);
      throw EFileError("Cannot lock file \"" + file.string() + "\": " + std::strerror(error));
    }
    // Holders of the shared lock note nothing: when a shared lock can be had
    // now, they are the ones that keep this run out.
    if (!shared && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      ::close(fd);
      throw EFolderInUse(subject + " is in use by another run: the tasks of its plan (run-task "
                                   "processes) hold it",
                         -1, "run-task");
    }
    ::close(fd);
    // The holder writes its name just after it took the lock: give it a
    // moment when the file is still empty.
    HolderInfo holder = ReadHolder(file);
    for (int i = 0; i < 20 && holder.pid < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      holder = ReadHolder(file);
    }
    std::string by;
    if (holder.pid >= 0)
      by = "process " + std::to_string(holder.pid);
    else
      by = "another process";
    if (!holder.what.empty()) by += " (" + holder.what + ")";
    if (!holder.host.empty() && holder.host != HostName()) by += " on host " + holder.host;
    throw EFolderInUse(subject + " is in use by another run: " + by + " holds it", holder.pid,
                       holder.what);
  }
  if (shared) return FolderLock(fd, true);
  const std::string info =
      "pid " + std::to_string(::getpid()) + "\nhost " + HostName() + "\nby " + what + "\n";
  // Who holds the folder is a courtesy for the next run's message; the lock
  // itself is the kernel's, so a failure to note it is not an error.
  const bool noted = ::ftruncate(fd, 0) == 0 &&
                     ::pwrite(fd, info.data(), info.size(), 0) == static_cast<ssize_t>(info.size());
  (void)noted;
  return FolderLock(fd, false);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_), shared_(other.shared_) {
  other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    shared_ = other.shared_;
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd_ < 0) return;
  // A note that cannot be emptied stays; the next holder overwrites it. The
  // file is empty once every run let go, so it says nothing of the last one.
  if (!shared_) {
    const bool emptied = ::ftruncate(fd_, 0) == 0;
    (void)emptied;
  }
  ::close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
}

}  // namespace tess
