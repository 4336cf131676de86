#pragma once
// ByteBudgetVfs: a disk of limited size for the preference store's tests. While one is alive, every
// SQLite file the process opens goes through it (it is the default VFS): a write or a size hint
// that would make the files it has seen hold more than the budget together fails with SQLITE_FULL,
// as a full disk makes it fail, so the write-ahead log growing is what fills the disk. The budget
// can change at any moment (another program filling the disk, then freeing it). Any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct sqlite3_vfs;

namespace game::test {

class ByteBudgetVfs {
 public:
  explicit ByteBudgetVfs(std::int64_t budgetBytes);
  ~ByteBudgetVfs();
  ByteBudgetVfs(const ByteBudgetVfs&) = delete;
  ByteBudgetVfs& operator=(const ByteBudgetVfs&) = delete;

  void SetBudget(std::int64_t bytes);
  // What the budget leaves free now, in bytes (0 when the files hold it all).
  std::int64_t free() const;
  // The largest size any "-wal" file reached, in bytes.
  std::int64_t largestWal() const;
  // Writes refused so far.
  int refusals() const;

  // --- for the VFS's own callbacks ---
  // True when a file at `path`, now `size` bytes, may grow to `end` bytes; records the new size.
  bool Grow(const char* path, std::int64_t end);
  void SetSize(const char* path, std::int64_t size);
  void Forget(const char* path);
  sqlite3_vfs* real() const { return _real; }

 private:
  std::int64_t UsedLocked() const;

  mutable std::mutex _mutex;
  std::int64_t _budget;
  std::map<std::string, std::int64_t> _sizes;  // by path
  std::int64_t _largestWal = 0;
  int _refusals = 0;
  sqlite3_vfs* _real = nullptr;
  sqlite3_vfs* _vfs = nullptr;
};

}  // namespace game::test
