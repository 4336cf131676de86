#include "app/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace game {
namespace {

// What an existing non-regular file is, for the message; empty for a regular file or none.
std::string Refusal(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};  // no such file: a new one is made
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link (name the file itself)";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  return "not a regular file";
}

}  // namespace

bool CheckOutputFile(std::string_view option, const std::string& path, std::string& error) {
  const std::string why = Refusal(path);
  if (why.empty()) return true;
  error = std::string(option) + " " + path + " is " + why + "; it writes only regular files";
  return false;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string temporary = path + ".part";
  for (const std::string& p : {path, temporary})
    if (const std::string why = Refusal(p); !why.empty()) {
      error = p + " is " + why + "; only a regular file is written";
      return false;
    }
  // No link followed, no wait on a pipe that appeared since: what is opened must be a plain file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + temporary + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace game
