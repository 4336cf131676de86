#include "platform/prefs/data_folder_lock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace game {

#ifdef __EMSCRIPTEN__

// The page holds the origin's Web Lock before the module runs; a second tab never gets here.
DataFolderLock::DataFolderLock(const std::filesystem::path&) : _status(Status::Held) {}
void DataFolderLock::Release() {}

#else

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFileName;
  // O_CLOEXEC: a child process must not inherit, and so keep, the lock.
  _fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A folder that cannot be written may still hold the file of an earlier run; a read-only
  // descriptor takes an exclusive flock all the same.
  if (_fd < 0) _fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (_fd < 0) {
    _error = std::strerror(errno);
    return;
  }
  int rc;
  while ((rc = ::flock(_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) {
    _status = Status::Held;
    return;
  }
  _status = errno == EWOULDBLOCK ? Status::InUse : Status::Unavailable;
  _error = std::strerror(errno);
  ::close(_fd);
  _fd = -1;
}

void DataFolderLock::Release() {
  // Closing the only descriptor of the open file drops the flock.
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

#endif

DataFolderLock::~DataFolderLock() { Release(); }

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : _fd(std::exchange(other._fd, -1)),
      _status(std::exchange(other._status, Status::Unavailable)),
      _error(std::move(other._error)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    _fd = std::exchange(other._fd, -1);
    _status = std::exchange(other._status, Status::Unavailable);
    _error = std::move(other._error);
  }
  return *this;
}

}  // namespace game
