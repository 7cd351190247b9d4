/*
 * Moves whole byte strings between memory and disk with plain POSIX calls and turns a failed open,
 * read, write or rename into an EFileError carrying the errno text. Writing fills a temporary
 * beside the target and renames it at the end, while reading collects blocks until end of file.
 * The checksum works on bytes already in memory.
 */
#include "app/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "controls/SysUtils.h"

namespace tess {

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

void WriteFileWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path tmp = file;
  // The suffix joins the file name itself: "a.txt" becomes "a.txt.tmp~" in the same folder, where
  // a rename can replace the target in one step.
  tmp += ".tmp~";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  if (fd < 0) throw EFileError("Cannot create file \"" + file.string() + "\". " + Reason(error));
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0)
      error = EIO;  // a write that takes nothing would never end
    else if (errno != EINTR)
      error = errno;
  }
  // A file system may accept the bytes and only refuse them at the flush.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  // The descriptor is closed after a failed write too, and the first error is kept because it is
  // the cause.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    ::unlink(tmp.c_str());
    throw EFileError("Cannot write file \"" + file.string() + "\": " + Reason(error));
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    // errno is saved first, as unlink may overwrite it.
    error = errno;
    ::unlink(tmp.c_str());
    throw EFileError("Cannot create file \"" + file.string() + "\". " + Reason(error));
  }
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw EFileError("Cannot open file \"" + file.string() + "\". " + Reason(error));
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      throw EFileError("Cannot read file \"" + file.string() + "\": " + Reason(error));
    }
  }
  ::close(fd);
  return bytes;
}

std::string ContentChecksum(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    // Xor comes before the multiplication; the unsigned product wraps modulo 2^64.
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) s[static_cast<size_t>(i)] = digits[h & 15];
  return s;
}

}  // namespace tess
