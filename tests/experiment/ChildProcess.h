// A piece of a test run in a child process of its own: to hold a lock that a
// kill then takes away, or to meet the limits of a process (a file size
// limit, a mount of its own) without touching the test program.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tess::test {

class ChildProcess {
 public:
  // Forks; the child runs `body`, sends what it returns to the parent and ends.
  explicit ChildProcess(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string report;
      try {
        report = body();
      } catch (const std::exception& e) {
        report = std::string("exception: ") + e.what();
      }
      for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    read_ = fds[0];
    if (pid_ < 0) {
      ::close(read_);
      read_ = -1;
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (read_ >= 0) ::close(read_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }
  void Signal(int sig) const { ::kill(pid_, sig); }

  // Waits for the child's end and returns what it reported (nothing when it
  // was killed before it could).
  std::string Wait() {
    std::string report;
    char buf[4096];
    for (ssize_t n; read_ >= 0 && (n = ::read(read_, buf, sizeof buf)) != 0;) {
      if (n > 0)
        report.append(buf, static_cast<size_t>(n));
      else if (errno != EINTR)
        break;
    }
    if (!waited_) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      waited_ = true;
    }
    return report;
  }
  bool KilledBy(int sig) const {
    return waited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig;
  }

 private:
  pid_t pid_ = -1;
  int read_ = -1;
  int status_ = 0;
  bool waited_ = false;
};

}  // namespace tess::test
