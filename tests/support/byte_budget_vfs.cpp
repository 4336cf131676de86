/*
 * Puts a byte-counting layer between SQLite and its default VFS, so a test can make the disk run
 * full on demand. SQLite calls the free functions here; they find the ByteBudgetVfs through
 * pAppData or the file's owner, adjust its table of file sizes, and forward to the real VFS.
 * Opening, truncating and deleting correct the table, while a write must first get room from Grow.
 * The table, budget and counters are shared by all connections and guarded by one mutex.
 * Connections must be closed before the object is destroyed, since their files point back to it.
 */
#include "support/byte_budget_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace game::test {
namespace {

// The file SQLite holds: ours first, the real VFS's file after it, in the same allocation.
struct BudgetFile {
  // Must stay the first member: SQLite passes a pointer to this base, and Cast turns it back into
  // the whole struct.
  sqlite3_file base;
  ByteBudgetVfs* owner;
  const char* path;  // SQLite keeps the name valid until xClose; null for temporary files
  sqlite3_file* real;
};

// Rounds the struct size up to a multiple of 16, so the real VFS's file starts well aligned: 32
// stays 32, 40 becomes 48.
constexpr int kRealOffset = (sizeof(BudgetFile) + 15) / 16 * 16;

BudgetFile* Cast(sqlite3_file* f) { return reinterpret_cast<BudgetFile*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return Cast(f)->real; }
const sqlite3_io_methods* M(sqlite3_file* f) { return Real(f)->pMethods; }

// The size stays in the table after closing, because a closed file still takes up disk space.
// Delete is what gives it back.
int Close(sqlite3_file* f) { return M(f)->xClose(Real(f)); }
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return M(f)->xRead(Real(f), out, n, at); }

int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  BudgetFile* b = Cast(f);
  // Asks for room up to the end of the write before touching the real file, so a refused write
  // changes nothing on disk. Temporary files have no path and are not counted.
  if (b->path && !b->owner->Grow(b->path, at + n)) return SQLITE_FULL;
  return M(f)->xWrite(Real(f), data, n, at);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  const int rc = M(f)->xTruncate(Real(f), size);
  sqlite3_int64 now = 0;
  // Records the size the real file reports, not the one requested, so the table stays right even
  // when truncation fails.
  if (Cast(f)->path && M(f)->xFileSize(Real(f), &now) == SQLITE_OK) Cast(f)->owner->SetSize(Cast(f)->path, now);
  return rc;
}

int Sync(sqlite3_file* f, int flags) { return M(f)->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return M(f)->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return M(f)->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return M(f)->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return M(f)->xCheckReservedLock(Real(f), out); }

int FileControl(sqlite3_file* f, int op, void* arg) {
  // A size hint grows the file without a write; it is only a hint, so it is left out and the
  // writes that follow meet the budget.
  if (op == SQLITE_FCNTL_SIZE_HINT) return SQLITE_OK;
  return M(f)->xFileControl(Real(f), op, arg);
}

int SectorSize(sqlite3_file* f) { return M(f)->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return M(f)->xDeviceCharacteristics(Real(f)); }
// Shared memory goes straight through without asking Grow, so mapping it uses none of the budget.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return M(f)->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return M(f)->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { M(f)->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return M(f)->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return M(f)->xFetch(Real(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return M(f)->xUnfetch(Real(f), at, p); }

// Version 3 tells SQLite that the shared-memory and fetch slots are filled. Each forwards to the
// same slot of the real file's table, which must therefore have them too.
const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

ByteBudgetVfs* Owner(sqlite3_vfs* vfs) { return static_cast<ByteBudgetVfs*>(vfs->pAppData); }
sqlite3_vfs* RealVfs(sqlite3_vfs* vfs) { return Owner(vfs)->real(); }

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  BudgetFile* b = Cast(file);
  // SQLite calls xClose after a failed open if the method table is set, so it stays null until the
  // open has succeeded.
  b->base.pMethods = nullptr;
  b->owner = Owner(vfs);
  b->path = name;
  // The real file lives in the same block, just past ours. SQLite allocates enough because
  // szOsFile covers both parts.
  b->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  const int rc = RealVfs(vfs)->xOpen(RealVfs(vfs), name, b->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  sqlite3_int64 size = 0;
  // Counts what an existing file already holds. No budget check is made here, so opening can take
  // the total above the budget.
  if (name && b->real->pMethods->xFileSize(b->real, &size) == SQLITE_OK) b->owner->SetSize(name, size);
  b->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  const int rc = RealVfs(vfs)->xDelete(RealVfs(vfs), name, syncDir);
  // The space is given back only once the real file is gone; after a failed delete it still
  // counts.
  if (rc == SQLITE_OK) Owner(vfs)->Forget(name);
  return rc;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return RealVfs(vfs)->xAccess(RealVfs(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return RealVfs(vfs)->xFullPathname(RealVfs(vfs), name, n, out);
}
int Randomness(sqlite3_vfs* vfs, int n, char* out) { return RealVfs(vfs)->xRandomness(RealVfs(vfs), n, out); }
int Sleep(sqlite3_vfs* vfs, int us) { return RealVfs(vfs)->xSleep(RealVfs(vfs), us); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return RealVfs(vfs)->xCurrentTime(RealVfs(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int n, char* out) { return RealVfs(vfs)->xGetLastError(RealVfs(vfs), n, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return RealVfs(vfs)->xCurrentTimeInt64(RealVfs(vfs), out);
}

}  // namespace

ByteBudgetVfs::ByteBudgetVfs(std::int64_t budgetBytes) : _budget(budgetBytes) {
  // Makes sure the built-in VFSes are registered, so the lookup on the next line can find the
  // default one.
  sqlite3_initialize();
  _real = sqlite3_vfs_find(nullptr);
  if (!_real) throw std::runtime_error("no default SQLite VFS");
  _vfs = new sqlite3_vfs{};
  // Version 2 is what makes SQLite use xCurrentTimeInt64.
  _vfs->iVersion = 2;
  _vfs->szOsFile = kRealOffset + _real->szOsFile;
  _vfs->mxPathname = _real->mxPathname;
  _vfs->zName = "byte-budget";
  _vfs->pAppData = this;
  _vfs->xOpen = Open;
  _vfs->xDelete = Delete;
  _vfs->xAccess = Access;
  _vfs->xFullPathname = FullPathname;
  _vfs->xDlOpen = _real->xDlOpen;
  _vfs->xDlError = _real->xDlError;
  _vfs->xDlSym = _real->xDlSym;
  _vfs->xDlClose = _real->xDlClose;
  _vfs->xRandomness = Randomness;
  _vfs->xSleep = Sleep;
  _vfs->xCurrentTime = CurrentTime;
  _vfs->xGetLastError = GetLastError;
  _vfs->xCurrentTimeInt64 = CurrentTimeInt64;
  // Registered last, when all the fields are filled. Being the default, it serves connections that
  // name no VFS.
  sqlite3_vfs_register(_vfs, /*makeDflt=*/1);
}

ByteBudgetVfs::~ByteBudgetVfs() {
  sqlite3_vfs_unregister(_vfs);
  // Registering the real VFS again makes it the default for later connections. Ours is deleted
  // only after SQLite has dropped it from its list.
  sqlite3_vfs_register(_real, /*makeDflt=*/1);
  delete _vfs;
}

void ByteBudgetVfs::SetBudget(std::int64_t bytes) {
  std::lock_guard lock(_mutex);
  // Lowering the budget below what is in use leaves the files alone: growth is refused, but
  // overwriting within a file's present size still works.
  _budget = bytes;
}

// The caller must hold _mutex. Locking it here would deadlock, since a std::mutex cannot be taken
// twice by one thread.
std::int64_t ByteBudgetVfs::UsedLocked() const {
  std::int64_t used = 0;
  for (const auto& [path, size] : _sizes) used += size;
  return used;
}

std::int64_t ByteBudgetVfs::free() const {
  std::lock_guard lock(_mutex);
  // Clamped because a lowered budget, or files counted on opening, can leave more in use than
  // allowed.
  return std::max<std::int64_t>(0, _budget - UsedLocked());
}

std::int64_t ByteBudgetVfs::largestWal() const {
  std::lock_guard lock(_mutex);
  return _largestWal;
}

int ByteBudgetVfs::refusals() const {
  std::lock_guard lock(_mutex);
  return _refusals;
}

// Checks and records in one locked step, so two threads cannot both claim the same free bytes.
// With a budget of 1000 and files of 600 and 300, growing the second to 400 fits exactly; 401 is
// refused.
bool ByteBudgetVfs::Grow(const char* path, std::int64_t end) {
  std::lock_guard lock(_mutex);
  // A path not seen before enters the table with size 0, which adds nothing to the total.
  std::int64_t& size = _sizes[path];
  // Rewriting bytes inside the file needs no new space, so it passes even when the disk is full.
  if (end <= size) return true;
  if (UsedLocked() + (end - size) > _budget) {
    ++_refusals;
    return false;
  }
  size = end;
  // A peak that never goes down, so a test can still read it after the log has been truncated or
  // deleted.
  if (std::string_view(path).ends_with("-wal")) _largestWal = std::max(_largestWal, size);
  return true;
}

void ByteBudgetVfs::SetSize(const char* path, std::int64_t size) {
  std::lock_guard lock(_mutex);
  // Replaces the size without a budget check, since it reports what is already on disk.
  _sizes[path] = size;
}

void ByteBudgetVfs::Forget(const char* path) {
  std::lock_guard lock(_mutex);
  _sizes.erase(path);
}

}  // namespace game::test
