#pragma once
// PrefStore: the key/value preference store of integers and strings, kept in one SQLite file
// (prefs.db) in the user's data folder, plus the durable analytics event queue in the same file.
//
// Reads come from an in-memory copy loaded when the store opens. Writes change that copy at once
// and are collected until EndFrame(), which hands the frame's writes to a writer thread; the
// writer commits each frame's writes as one WAL transaction with synchronous=FULL and runs the
// checkpoints. The game thread waits on the disk only when the store opens and in Flush() (quit).
// A crash loses at most the writes not yet committed (the last frame or so); a power loss loses
// nothing whose commit was acknowledged (committedFrame()).
//
// A file that is not a database, is truncated, fails the integrity check or holds tables that are
// not the store's is moved aside under a time-stamped name, and every key and event that can still
// be read from it is carried into the fresh store. A file or folder that cannot be written is found
// at open: the file is opened read-only, its values are read, and the store keeps this run's
// changes in memory and writes nothing. A failed commit (a full disk) is logged once, its writes
// are kept in memory (the newest value of each key) and retried with a growing delay, and their
// storing is logged once; the write-ahead log is kept small, so that it never fills a small disk by
// itself. Every statement binds its keys and values.
//
// A stored value that cannot be read as the type asked for (a text that is not a number, a real
// number, a blob, NULL, an integer past 32 bits, as an edited file may hold) is copied, as it is,
// under "<key>.corrupt" and logged before anything replaces it.
//
// Where there are no threads (the web build) the same commits run on the game thread at the end of
// each frame instead (PrefCommits::OnGameThread): the same file, the same keys, the same retries;
// a failing commit waits for its retry time without holding up the frame.
//
// Game thread only, except where a member says otherwise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace game {

namespace detail {
enum class PrefOpenResult { Ok, Corrupt, ReadOnly, Failed };
}

// One queued analytics event as the store keeps it.
struct StoredEvent {
  std::int64_t id = 0;      // increasing, from 1; never used twice in one data folder, even once
                            // delivered and removed, or after the file was damaged and salvaged
  std::int64_t timeMs = 0;  // milliseconds since 1970-01-01 UTC
  std::string name;         // "GameStarted", "GameFinished", ...
  std::string data;         // a JSON object with the event's values
};

// How long the writer thread spends committing, for benchmarks and diagnostics.
struct PrefWriterStats {
  std::int64_t commits = 0;        // successful commits
  std::int64_t failedCommits = 0;  // commits that failed and were kept for a retry
  std::int64_t checkpoints = 0;    // WAL checkpoints run
  double totalCommitSeconds = 0;   // wall time inside successful commits
  double maxCommitSeconds = 0;     // slowest successful commit
};

// Where a store's commits run.
enum class PrefCommits {
  WriterThread,  // a thread of the store's own; EndFrame() never waits on the disk
  OnGameThread,  // inside EndFrame(), for platforms without threads
#ifdef __EMSCRIPTEN__
  Default = OnGameThread,
#else
  Default = WriterThread,
#endif
};

class PrefStore {
 public:
  // The file name inside the data folder.
  static constexpr const char* kFileName = "prefs.db";
  // Event ids past this (only an edited file has them) are numbered again from 1 at open.
  static constexpr std::int64_t kMaxEventId = std::int64_t{1} << 62;
  // After a salvage, new event ids start this far past every id read from the damaged file: the
  // newest events, and the record of the highest id used, may be what was lost, and no game makes
  // this many events.
  static constexpr std::int64_t kSalvageEventIdGap = std::int64_t{1} << 32;
  // The write-ahead log is folded into the file and emptied once it passes this size (a frame's
  // commit adds one to three pages), and cut back to it after any checkpoint: with the file and
  // the log's index, the store then needs no more than about 150 KB of disk.
  static constexpr std::int64_t kWalLimitBytes = 64 * 1024;
  // The most undelivered analytics events kept (about a thousand levels played offline); past it
  // the oldest are dropped, so a game that never reaches the service does not grow without end.
  static constexpr std::size_t kMaxQueuedEvents = 2000;

  // Opens, or creates, `folder`/prefs.db (making the folder). Never fails: an unusable file is
  // moved aside and replaced by an empty one; a file or folder that cannot be written is read and
  // left as it is; when no file can be used at all, an error is logged and the store keeps its
  // values in memory only (persistent() is false in both of the last two cases).
  static std::unique_ptr<PrefStore> Open(const std::filesystem::path& folder,
                                         PrefCommits commits = PrefCommits::Default);
  // A store that keeps everything in memory and writes nothing (tests, tools).
  static std::unique_ptr<PrefStore> OpenInMemory();
  // Opens an existing file read-only (no folder or file is made, nothing is moved aside);
  // null with `error` set when the file is missing or unreadable.
  static std::unique_ptr<PrefStore> OpenExisting(const std::filesystem::path& file, std::string& error);

  // Flushes every pending write (as Flush()) and closes the file.
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // --- values (from memory) ---
  // What a key holds. Other: a value the game never writes (a real number, a blob, NULL, an
  // integer past 32 bits), from an edited file.
  enum class Kind { None, Int, String, Other };

  // The integer under `key`; a string that is exactly a decimal integer ("5000", "-3") reads as that
  // integer; `fallback` when the key is absent. Any other value is kept aside (KeepAside), logged
  // with its key and value, and replaced by `fallback`, which is returned.
  int GetInt(std::string_view key, int fallback);
  // The string under `key`, or `fallback` when the key is absent or holds anything else.
  std::string GetString(std::string_view key, std::string_view fallback) const;
  bool HasKey(std::string_view key) const;
  Kind KindOf(std::string_view key) const;
  // The value under `key` for a log line: `the text "..."` (cut short when long), `the integer 5`,
  // `the real number 2.5`, `a blob of 3 bytes`, `NULL`; "nothing" for an absent key.
  std::string Describe(std::string_view key) const;
  // Copies the value under `key`, exactly as stored, to "<key>.corrupt" (".corrupt2", ... when an
  // earlier copy holds another value; a copy holding the same value is kept and reused) and returns
  // the copy's key. Committed with the frame's writes, before any later write of `key`.
  std::string KeepAside(std::string_view key);
  // Stores `value` under `key`, replacing a value of either type; committed after EndFrame().
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  // Number of keys held.
  std::size_t KeyCount() const;
  // One stored value, as Snapshot lists it.
  struct Value {
    std::string key;
    bool isInt = false;
    int number = 0;
    std::string text;
  };
  // Every key held with its value, sorted by key (replays record the store's start state); values of
  // Kind::Other are left out.
  std::vector<Value> Snapshot() const;

  // --- analytics queue ---
  // Appends an event stamped `timeMs`; returns its id. Committed with the frame's writes. A full
  // queue drops its oldest event (logged once per store).
  std::int64_t AppendEvent(std::int64_t timeMs, std::string_view name, std::string_view data);
  // The queued events, oldest first.
  const std::deque<StoredEvent>& events() const { return _events; }
  // Removes every queued event whose id is at most `id` (delivered to an uploader).
  void RemoveEventsThrough(std::int64_t id);

  // --- frames ---
  // Ends the game's frame: hands this frame's writes to the writer thread as one transaction,
  // and logs what the writer reported since the last call. Never waits on the disk, except that
  // with PrefCommits::OnGameThread it commits them itself.
  void EndFrame();
  // Hands the pending writes over and waits until everything handed over is committed, retrying a
  // failing commit a few times within `timeout`. False (and an error logged) when some writes
  // could not be stored; they stay in memory. For quit.
  bool Flush(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Frames ended so far (EndFrame calls), from 0.
  std::uint64_t frame() const { return _frame; }
  // The last frame whose writes are durably committed; any thread.
  std::uint64_t committedFrame() const { return _committedFrame.load(std::memory_order_acquire); }

  // True when the store writes to a file.
  bool persistent() const { return _db != nullptr; }
  // True when the file could be read but not written: its values are shown, nothing is saved.
  bool readOnly() const { return _readOnly; }
  // The database file, empty for an in-memory store.
  const std::filesystem::path& path() const { return _path; }
  PrefWriterStats writerStats() const;

  // Fault injection for tests: called on the writer thread just before each commit; a non-zero
  // SQLite result code (SQLITE_FULL, SQLITE_READONLY, ...) makes that commit fail as if the disk
  // had refused it. Set before the frames it should affect; null removes it.
  void SetCommitFaultHook(std::function<int()> hook);
  // Called on the committing thread after each successful commit (the web build saves the
  // browser's copy of the folder then). Set before the first frame.
  void SetCommitListener(std::function<void()> listener) { _commitListener = std::move(listener); }

 private:
  // A stored value that is neither a 32-bit integer nor a text, kept as SQLite read it.
  using RawValue = std::shared_ptr<sqlite3_value>;
  // One key's value in memory; `present` is false for a key deleted this frame.
  struct Entry {
    std::string text;
    int number = 0;
    bool isInt = false;
    bool present = false;
    bool dirty = false;  // listed in _dirty
    RawValue raw;        // set for Kind::Other
  };
  // One write handed to the writer thread.
  struct Op {
    enum class Kind {
      SetInt,
      SetString,
      SetRaw,
      Delete,
      AppendEvent,
      RemoveEvents,
      RaiseEventSequence,  // the highest event id used is at least `number`
      ResetEventSequence,  // event ids are numbered again from 1
    };
    Kind kind = Kind::SetInt;
    std::string key;          // the pref key, or the event's name
    std::string text;         // the string value, or the event's data
    std::int64_t number = 0;  // the int value, or the event id (RemoveEvents: the last id removed)
    std::int64_t timeMs = 0;  // events only
    RawValue raw;             // SetRaw only
  };
  struct Batch;
  struct Statements;
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Entry, StringHash, std::equal_to<>>;

  PrefStore();
  // Moves a damaged `file` aside and opens a fresh store holding what could still be read from it.
  static std::unique_ptr<PrefStore> OpenReplacingDamaged(const std::filesystem::path& file, const std::string& error);
  detail::PrefOpenResult Load(const std::filesystem::path& file, bool create, std::string& error);
  // Loads a file that cannot be written, without writing anything beside it.
  detail::PrefOpenResult LoadReadOnly(const std::filesystem::path& file, std::string& error);
  Entry& Touch(std::string_view key);
  static bool SameValue(const Entry& a, const Entry& b);
  void RenumberEvents();
  void DropOldestEvents();
  void QueueAppend(const StoredEvent& e);
  // Numbers new events after the loaded ones and the highest id the file ever used (again from 1
  // when their ids reach the end).
  void AdoptEvents(const std::filesystem::path& file, bool create);
  // Writes rows salvaged from a damaged file into this fresh store, in one transaction, before the
  // writer starts; returns the number of keys and events carried.
  std::pair<std::size_t, std::size_t> Import(const struct SalvagedPrefs& rows);
  void StartWriter();
  void StopWriter();
  void WriterLoop();
  // Commits what is queued and the writes kept from failed commits; `lock` holds _mutex on entry
  // and on return.
  void CommitQueued(std::unique_lock<std::mutex>& lock);
  // PrefCommits::OnGameThread: commits the queue unless a failing store's retry is not yet due
  // (`now` commits anyway).
  void CommitOnGameThread(bool now);
  int Commit(std::vector<Batch*>& batches, const std::function<int()>& hook, std::string& error);
  static int Apply(Statements& st, const Op& op);
  void Retain(std::vector<Batch*>& batches);
  static void DropRemovedEvents(Batch& b);
  Batch* TakeFreeBatch();  // under _mutex
  void LogWriterReports();
  void CheckpointIfDue();
  // After a commit failed for space: folds the log into the file and empties it, which frees the
  // log's pages when the disk has room for the file's growth. Writer thread.
  void CheckpointForSpace();

  // Game thread state.
  Map _values;
  std::vector<std::pair<const std::string*, Entry*>> _dirty;  // entries changed this frame
  std::vector<Op> _frameEvents;                               // event ops of this frame
  std::deque<StoredEvent> _events;
  std::int64_t _nextEventId = 1;
  std::int64_t _highestEventId = 0;  // loaded: the highest id the file has ever used
  bool _readOnly = false;
  bool _droppedEvents = false;  // the full queue's first drop has been logged
  std::uint64_t _frame = 0;
  std::filesystem::path _path;
  sqlite3* _db = nullptr;  // owned by the writer thread once it runs
  std::unique_ptr<Statements> _statements;

  // Shared with the writer thread, under _mutex.
  mutable std::mutex _mutex;
  std::condition_variable _wake;       // the writer waits on it
  std::condition_variable _committed;  // Flush waits on it
  std::vector<Batch*> _queue;          // handed over, not yet committed
  std::vector<std::unique_ptr<Batch>> _allBatches;
  std::vector<Batch*> _free;
  std::vector<std::pair<bool, std::string>> _reports;  // (is error, line) for the game thread to log
  bool _inFlight = false;                              // the writer is committing batches taken from _queue
  std::function<int()> _faultHook;
  PrefWriterStats _stats;
  std::uint64_t _attempts = 0;  // commit attempts finished (ok or failed)
  bool _retryPending = false;   // failed writes are waiting in _retry
  bool _retryNow = false;       // Flush asks for an immediate retry
  bool _stop = false;
  std::thread _writer;
  bool _onGameThread = false;  // PrefCommits::OnGameThread: no writer thread
  std::function<void()> _commitListener;
  std::atomic<std::uint64_t> _committedFrame{0};

  // Writer thread only.
  Batch* _retry = nullptr;  // the writes of failed commits, folded into one batch
  std::chrono::milliseconds _retryDelay{250};
  std::chrono::steady_clock::time_point _retryAt;
  int _walPages = 0;
  int _walLimitPages = 16;    // kWalLimitBytes in pages
  bool _diskWasFull = false;  // a commit failed for space in this run
};

}  // namespace game
