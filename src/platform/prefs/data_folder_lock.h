#pragma once
// DataFolderLock: one game per data folder. Two games on one folder would each keep their own copy
// of the progress in memory and overwrite each other's commits, so the game takes an exclusive
// advisory lock (flock) on "prefs.lock" beside the store before it opens the store, and holds it
// until the store is closed. The kernel drops the lock when the process ends, however it ends: a
// lock left by a killed game never blocks the next start, and the file itself means nothing.
//
// In the browser the page takes a Web Lock before the game starts (web/pre.js); there this lock is
// always held.

#include <filesystem>
#include <string>

namespace game {

class DataFolderLock {
 public:
  // The lock file's name inside the data folder.
  static constexpr const char* kFileName = "prefs.lock";

  enum class Status {
    Held,         // this process holds the lock
    InUse,        // another process holds it
    Unavailable,  // no lock can be taken (a folder that cannot be written and has no lock file)
  };

  // Holds nothing.
  DataFolderLock() = default;
  // Tries once, without waiting, to take the lock of `folder` (an existing folder).
  explicit DataFolderLock(const std::filesystem::path& folder);
  // Releases the lock.
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  Status status() const { return _status; }
  // Why no lock could be taken (Unavailable), for the log.
  const std::string& error() const { return _error; }

 private:
  void Release();

  int _fd = -1;
  Status _status = Status::Unavailable;
  std::string _error;
};

}  // namespace game
