#include "figures/Draw.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "app/Files.h"
#include "controls/SysUtils.h"

namespace tess::figures {

namespace fs = std::filesystem;

namespace {

// What a gnuplot started ahead of its script does first: it waits for the
// word "go" on its standard input and ends at once, drawing nothing, when the
// input closes without it (the run ended without a report, or died).
constexpr const char* kWaitForGo = "if (system('head -n 1') ne 'go') exit gnuplot";

// Process ids that say why there is no process.
constexpr int kNotRun = -1;             // gnuplot could not be run
constexpr int kFolderNotEntered = -2;   // the folder could not be entered

// The file descriptor of the first picture in gnuplot; the next ones follow.
constexpr int kFirstPictureFd = 3;

std::string FormatList(const std::vector<std::string>& formats) {
  std::string s;
  for (const std::string& f : formats) s += (s.empty() ? "" : " ") + f;
  return s;
}

void CloseAll(std::vector<int>& fds) {
  for (int& fd : fds)
    if (fd >= 0) close(fd);
  fds.clear();
}

// Starts gnuplot on stem.gp in dir (no shell), its pictures written to pipes
// that the returned process's `output` reads, one per format, and its input
// /dev/null, or the socket `waitFor`: then it first waits there for the word
// to go on (kWaitForGo), in a process group of its own, so that a Ctrl-C at
// the terminal while it waits does not reach it.
// The process is spawned, not forked: a fork would copy the page tables of
// this process and leave every page its running tasks write next to be
// faulted in again, while the plots are started beside the last tasks.
// Every end of a pipe here is closed on exec, so that a gnuplot started from
// another thread at the same moment never holds one open.
PlotsAhead::Process StartGnuplot(const fs::path& dir, const std::string& stem,
                                 const std::vector<std::string>& formats, int waitFor = -1) {
  PlotsAhead::Process p;
  p.stem = stem;
  const std::string folder = dir.string();
  if (access(folder.c_str(), X_OK) != 0) {
    p.pid = kFolderNotEntered;
    return p;
  }
  std::vector<int> writeEnds;
  bool ready = true;
  for (size_t k = 0; k < formats.size() && ready; ++k) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      ready = false;
      break;
    }
    // Far above the numbers the child takes them to, so that no move clobbers another.
    const int high = fcntl(ends[1], F_DUPFD_CLOEXEC, 100);
    close(ends[1]);
    if (high < 0) {
      close(ends[0]);
      ready = false;
      break;
    }
    p.output.push_back(ends[0]);
    writeEnds.push_back(high);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  const bool actionsMade = ready && posix_spawn_file_actions_init(&actions) == 0;
  const bool attributesMade = actionsMade && posix_spawnattr_init(&attributes) == 0;
  ready = attributesMade && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
  if (waitFor >= 0)
    ready = ready && posix_spawn_file_actions_adddup2(&actions, waitFor, STDIN_FILENO) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
            posix_spawnattr_setpgroup(&attributes, 0) == 0;
  else
    ready = ready &&
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
  for (size_t k = 0; k < writeEnds.size() && ready; ++k)
    ready = posix_spawn_file_actions_adddup2(&actions, writeEnds[k],
                                             kFirstPictureFd + static_cast<int>(k)) == 0;
  std::string program = "gnuplot", option = "-e", option2 = "-e", wait = kWaitForGo,
              setup = "formats='" + FormatList(formats) + "'; piped=1", file = stem + ".gp";
  std::vector<char*> args{program.data()};
  if (waitFor >= 0) {
    args.push_back(option.data());
    args.push_back(wait.data());
  }
  args.push_back(option2.data());
  args.push_back(setup.data());
  args.push_back(file.data());
  args.push_back(nullptr);
  pid_t pid = kNotRun;
  if (!ready || posix_spawnp(&pid, "gnuplot", &actions, &attributes, args.data(), environ) != 0)
    pid = kNotRun;
  if (attributesMade) posix_spawnattr_destroy(&attributes);
  if (actionsMade) posix_spawn_file_actions_destroy(&actions);
  CloseAll(writeEnds);
  p.pid = pid;
  if (pid < 0) CloseAll(p.output);
  return p;
}

// The exit status of a gnuplot that StartGnuplot started: 126 when its
// folder could not be entered, 127 when it could not be run.
int WaitGnuplot(int pid) {
  if (pid == kFolderNotEntered) return 126;
  if (pid < 0) return 127;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reads every pipe of the processes to its end, all at once (a gnuplot
// blocks on a full pipe): the bytes of each picture, per process and format.
std::vector<std::vector<std::string>> ReadPictures(std::vector<PlotsAhead::Process>& procs) {
  std::vector<std::vector<std::string>> bytes(procs.size());
  struct Source {
    size_t proc, format;
  };
  for (size_t i = 0; i < procs.size(); ++i) bytes[i].resize(procs[i].output.size());
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Source> sources;
    for (size_t i = 0; i < procs.size(); ++i)
      for (size_t k = 0; k < procs[i].output.size(); ++k)
        if (procs[i].output[k] >= 0) {
          fds.push_back({procs[i].output[k], POLLIN, 0});
          sources.push_back({i, k});
        }
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buf[65536];
    for (size_t j = 0; j < fds.size(); ++j) {
      if (fds[j].revents == 0) continue;
      int& fd = procs[sources[j].proc].output[sources[j].format];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        bytes[sources[j].proc][sources[j].format].append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
      }
    }
  }
  for (auto& p : procs) CloseAll(p.output);
  return bytes;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string TrimmedEnd(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ')) --n;
  return s.substr(0, n);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// A PDF without the moment it was made, so that the same figures give the
// same bytes (as every file of a results folder does): the date's entry in
// the document's information is blanked with spaces of its length, which
// keeps every offset of the file.
std::string WithoutCreationDate(std::string pdf) {
  const std::string key = "/CreationDate (";
  const size_t at = pdf.find(key);
  if (at == std::string::npos) return pdf;
  const size_t end = pdf.find(')', at + key.size());
  if (end == std::string::npos || end - at > 64) return pdf;
  for (size_t k = at; k <= end; ++k) pdf[k] = ' ';
  return pdf;
}

}  // namespace

const std::vector<std::string>& PictureFormats() {
  static const std::vector<std::string> formats{"png", "pdf", "svg"};
  return formats;
}

bool WholePicture(const std::string& format, const std::string& b) {
  if (format == "png")
    return b.size() > 20 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           EndsWith(b, std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
  if (format == "pdf") return b.compare(0, 5, "%PDF-") == 0 && EndsWith(TrimmedEnd(b), "%%EOF");
  if (format == "svg")
    return (b.compare(0, 5, "<?xml") == 0 || b.compare(0, 4, "<svg") == 0) &&
           EndsWith(TrimmedEnd(b), "</svg>");
  return false;
}

PlotsAhead::PlotsAhead(const fs::path& dir, const std::vector<std::string>& stems,
                       const std::vector<std::string>& formats)
    : formats_(formats) {
  for (const std::string& stem : stems) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) break;
    Process p = StartGnuplot(dir, stem, formats, ends[0]);
    close(ends[0]);
    if (p.pid < 0) {
      close(ends[1]);
      break;
    }
    p.go = ends[1];
    waiting_.push_back(std::move(p));
  }
}

PlotsAhead::~PlotsAhead() {
  // Not drawn: their input closes without the word, and they end.
  for (Process& p : waiting_) {
    close(p.go);
    CloseAll(p.output);
    WaitGnuplot(p.pid);
  }
}

PlotsAhead::Process PlotsAhead::Go(const std::string& stem,
                                   const std::vector<std::string>& formats) {
  Process none;
  if (formats != formats_) return none;
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->stem != stem) continue;
    Process p = std::move(*it);
    waiting_.erase(it);
    const bool told = write(p.go, "go\n", 3) == 3;
    close(p.go);
    p.go = -1;
    if (!told) {
      // It could not be told (it ended): it draws nothing.
      CloseAll(p.output);
      WaitGnuplot(p.pid);
      return none;
    }
    return p;
  }
  return none;
}

DrawResult DrawPictures(const fs::path& dir, const std::vector<std::string>& stems,
                        const std::vector<std::string>& formats, int atOnce, std::ostream& out,
                        std::ostream& err, PlotsAhead* ahead) {
  DrawResult result;
  std::error_code ec;
  for (const std::string& stem : stems)
    for (const std::string& f : formats) fs::remove(dir / (stem + "." + f + ".tmp~"), ec);
  const size_t step = static_cast<size_t>(std::max(1, atOnce));
  bool going = true;
  std::vector<std::string> notDrawn;
  for (size_t first = 0; first < stems.size(); first += step) {
    const size_t last = std::min(stems.size(), first + step);
    if (!going) {
      for (size_t k = first; k < last; ++k)
        for (const std::string& f : formats) notDrawn.push_back(stems[k] + "." + f);
      continue;
    }
    std::vector<PlotsAhead::Process> procs;
    for (size_t k = first; k < last; ++k) {
      PlotsAhead::Process p;
      if (ahead) p = ahead->Go(stems[k], formats);
      if (p.pid < 0) p = StartGnuplot(dir, stems[k], formats);
      procs.push_back(std::move(p));
    }
    const auto bytes = ReadPictures(procs);
    for (size_t i = 0; i < procs.size(); ++i) {
      const std::string& stem = procs[i].stem;
      const int rc = WaitGnuplot(procs[i].pid);
      if (!going) {
        // Drawn beside one that failed: as if it had not been started.
        for (const std::string& f : formats) notDrawn.push_back(stem + "." + f);
        continue;
      }
      if (rc == 127) {
        err << "gnuplot is not installed (Debian package gnuplot-nox): the plot data (*.dat) and "
               "scripts (*.gp) are in "
            << dir.string() << "; run gnuplot on each script there to draw them\n";
        result.gnuplotMissing = true;
        going = false;
        continue;
      }
      if (rc == 126 && procs[i].pid == kFolderNotEntered) {
        err << "gnuplot cannot run in " << dir.string() << ": the folder cannot be entered\n";
        for (const std::string& f : formats)
          result.failed.push_back(stem + "." + f + ": the folder cannot be entered");
        going = false;
        continue;
      }
      if (rc != 0) {
        err << "gnuplot failed on " << stem << ".gp (exit status " << rc << ")\n";
        for (const std::string& f : formats)
          result.failed.push_back(stem + "." + f + ": gnuplot failed on " + stem + ".gp");
        going = false;
        continue;
      }
      for (size_t k = 0; k < formats.size() && going; ++k) {
        const std::string name = stem + "." + formats[k];
        const std::string& b = bytes[i][k];
        if (!WholePicture(formats[k], b)) {
          const std::string why = b.empty() ? "gnuplot gave no bytes for it"
                                            : "gnuplot gave " + std::to_string(b.size()) +
                                                  " bytes that are not a whole " +
                                                  Upper(formats[k]) + " picture";
          err << "not written: " << (dir / name).string() << ": " << why << "\n";
          result.failed.push_back(name + ": " + why);
          going = false;
          for (size_t j = k + 1; j < formats.size(); ++j) notDrawn.push_back(stem + "." + formats[j]);
          break;
        }
        try {
          WriteFileWhole(dir / name, formats[k] == "pdf" ? WithoutCreationDate(b) : b);
        } catch (const EFileError& e) {
          err << "error: " << e.what() << "\n";
          result.failed.push_back(name + ": " + e.what());
          going = false;
          for (size_t j = k + 1; j < formats.size(); ++j) notDrawn.push_back(stem + "." + formats[j]);
          break;
        }
        out << "wrote " << (dir / name).string() << "\n";
        result.written.push_back(name);
      }
    }
  }
  // A picture of an earlier run under the name of one that did not come
  // would stand for data it was not drawn from: it goes.
  auto removeOld = [&](const std::string& name) { fs::remove(dir / name, ec); };
  for (const std::string& f : result.failed) removeOld(f.substr(0, f.find(':')));
  for (const std::string& n : notDrawn) removeOld(n);
  if (result.gnuplotMissing)
    for (const std::string& stem : stems)
      for (const std::string& f : formats) removeOld(stem + "." + f);
  if (!notDrawn.empty() && !result.gnuplotMissing) {
    std::string list;
    for (const std::string& n : notDrawn) list += (list.empty() ? "" : ", ") + n;
    err << "not drawn after that: " << list << "\n";
    result.notDrawn = notDrawn;
  }
  return result;
}

}  // namespace tess::figures
