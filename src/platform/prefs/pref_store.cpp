#include "platform/prefs/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <limits>
#include <utility>

#include "platform/core/log.h"
#include "platform/prefs/pref_salvage.h"

namespace game {

// ---------------------------------------------------------------- statements and batches

// The writer's prepared statements; every key and value is bound, never spliced into the text.
struct PrefStore::Statements {
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* insertEvent = nullptr;
  sqlite3_stmt* removeEvents = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {begin, commit, rollback, upsert, erase, insertEvent, removeEvents}) sqlite3_finalize(s);
  }
  int Prepare(sqlite3* db) {
    const std::pair<sqlite3_stmt**, const char*> all[] = {
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&upsert, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&erase, "DELETE FROM prefs WHERE key = ?1"},
        {&insertEvent, "INSERT OR REPLACE INTO analytics_events(id, time_ms, name, data) VALUES(?1, ?2, ?3, ?4)"},
        {&removeEvents, "DELETE FROM analytics_events WHERE id <= ?1"},
    };
    for (auto [slot, sql] : all) {
      const int rc = sqlite3_prepare_v2(db, sql, -1, slot, nullptr);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }
};

// One frame's writes. Batches are recycled so that steady frames reuse their strings' buffers.
struct PrefStore::Batch {
  std::uint64_t frame = 0;
  std::vector<Op> ops;
  std::size_t used = 0;

  Op& Next() {
    if (used == ops.size()) ops.emplace_back();
    return ops[used++];
  }
};

namespace {

// A failing commit is tried again after 250 ms, then after twice as long each time, up to 8 s;
// frames handed over meanwhile wait for the retry instead of each failing on its own.
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(250);
constexpr auto kLongestRetryDelay = std::chrono::milliseconds(8000);
constexpr int kCheckpointPages = 1000;
constexpr int kFlushAttempts = 4;

using OpenResult = detail::PrefOpenResult;

struct LoadedValue {
  std::string key;
  bool isInt;
  int number;
  std::string text;
};

bool IsCorruption(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string ErrorText(sqlite3* db, int rc) {
  return db ? fmt::format("{} ({})", sqlite3_errmsg(db), rc) : fmt::format("{} ({})", sqlite3_errstr(rc), rc);
}

// Runs `sql` (no parameters); the first column of the first row goes to `firstRow`.
int Exec(sqlite3* db, const char* sql, std::string* firstRow = nullptr) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (first && firstRow) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      *firstRow = t ? t : "";
    }
    first = false;
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int StepReset(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int BindText(sqlite3_stmt* s, int index, const std::string& text) {
  return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves `file` and its WAL companions aside as prefs-corrupt-<time>[-n].db; returns the new name.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error) {
  namespace fs = std::filesystem;
  const std::string stamp = TimeStamp();
  fs::path target;
  std::error_code ec;
  for (int n = 1;; ++n) {
    const std::string stem =
        n > 1 ? fmt::format("prefs-corrupt-{}-{}", stamp, n) : fmt::format("prefs-corrupt-{}", stamp);
    target = file.parent_path() / (stem + ".db");
    if (!fs::exists(target, ec) && !fs::exists(target.string() + "-wal", ec)) break;
  }
  fs::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path companion = file.string() + suffix;
    if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
  }
  return target;
}

}  // namespace

// ---------------------------------------------------------------- opening

// Opens `path` into `db`, checks it, sets WAL/FULL, makes the tables and loads every value.
// `create` false opens only an existing file, without changing its settings or tables.
class PrefLoader {
 public:
  PrefLoader(const std::filesystem::path& path, bool create) : _path(path), _create(create) {}

  OpenResult Run(sqlite3*& db, std::vector<LoadedValue>& values, std::deque<StoredEvent>& events, std::string& error) {
    int rc = _create ? sqlite3_open_v2(_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                     : OpenForReading(db);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot open", error);
    sqlite3_busy_timeout(db, 2000);
    std::string check;
    rc = Exec(db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return Fail(db, rc, "integrity check", error);
    if (check != "ok") {
      error = "integrity check: " + check;
      return OpenResult::Corrupt;
    }
    if (_create && sqlite3_db_readonly(db, "main") == 1) {
      // Its values are read; nothing can be stored.
      if ((rc = LoadValues(db, values)) != SQLITE_OK || (rc = LoadEvents(db, events)) != SQLITE_OK)
        return Fail(db, rc, "reading the values", error);
      error = "the file is read-only";
      return OpenResult::ReadOnly;
    }
    if (_create && !SchemaIsTheStores(db, error)) return OpenResult::Corrupt;
    if (_create) {
      std::string mode;
      rc = Exec(db, "PRAGMA journal_mode=WAL", &mode);
      if (rc != SQLITE_OK) return Fail(db, rc, "journal mode", error);
      if (mode != "wal") {
        error = "the file system does not support a write-ahead log (journal mode " + mode + ")";
        return OpenResult::Failed;
      }
      if ((rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
          (rc = Exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)")) != SQLITE_OK ||
          (rc = Exec(db,
                     "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, "
                     "name TEXT NOT NULL, data TEXT NOT NULL)")) != SQLITE_OK)
        return Fail(db, rc, "set-up", error);
    }
    if ((rc = LoadValues(db, values)) != SQLITE_OK) return Fail(db, rc, "reading the values", error);
    if ((rc = LoadEvents(db, events)) != SQLITE_OK) return Fail(db, rc, "reading the analytics queue", error);
    return OpenResult::Ok;
  }

 private:
  // Reading only (--print-analytics) writes nothing: without a write-ahead log beside the file,
  // the file is opened as immutable, which makes no lock or shared-memory file either. With one
  // (a run that was killed), SQLite needs its index file to read the log's commits.
  int OpenForReading(sqlite3*& db) const {
    std::error_code ec;
    const std::uintmax_t walSize = std::filesystem::file_size(_path.string() + "-wal", ec);
    if (!ec && walSize > 0) return sqlite3_open_v2(_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string uri = "file:";
    for (const unsigned char c : _path.string()) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
        uri += static_cast<char>(c);
      else
        uri += fmt::format("%{:02X}", c);
    }
    uri += "?immutable=1";
    return sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  }

  static OpenResult Fail(sqlite3* db, int rc, const char* what, std::string& error) {
    error = fmt::format("{}: {}", what, ErrorText(db, rc));
    return IsCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
  }

  // Nothing but the store's two tables, with the store's columns, and their indexes: a view, a
  // trigger (one that aborts every write) or other columns would fail every commit.
  static bool SchemaIsTheStores(sqlite3* db, std::string& error) {
    sqlite3_stmt* s = nullptr;
    bool ok = true;
    if (sqlite3_prepare_v2(
            db,
            "SELECT type, name FROM sqlite_master WHERE type NOT IN ('table', 'index') OR "
            "(type = 'table' AND name NOT IN ('prefs', 'analytics_events') AND name NOT LIKE 'sqlite_%') "
            "ORDER BY type = 'table'",
            -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      error = fmt::format("the file holds a {} \"{}\" that is not the store's",
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
      ok = false;
    }
    sqlite3_finalize(s);
    if (!ok) return false;
    const std::pair<const char*, const char*> tables[] = {{"prefs", "key,value"},
                                                          {"analytics_events", "id,time_ms,name,data"}};
    for (auto [table, expected] : tables) {
      if (!HasTable(db, table)) continue;
      std::string columns;
      if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &s, nullptr) != SQLITE_OK) return true;
      sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
      while (sqlite3_step(s) == SQLITE_ROW)
        columns += (columns.empty() ? "" : ",") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      sqlite3_finalize(s);
      if (columns != expected) {
        error = fmt::format("the table \"{}\" has the columns ({}) instead of ({})", table, columns, expected);
        return false;
      }
    }
    return true;
  }

  static bool HasTable(sqlite3* db, const char* name) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &s, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return found;
  }

  int LoadValues(sqlite3* db, std::vector<LoadedValue>& values) {
    if (!HasTable(db, "prefs")) return SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
      std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
      const int type = sqlite3_column_type(s, 1);
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(s, 1);
        if (v < INT_MIN || v > INT_MAX) {
          Log::ErrorF("prefs: \"{}\" key \"{}\": integer {} is out of range; ignored", _path.string(), key, v);
          continue;
        }
        values.push_back({std::move(key), true, static_cast<int>(v), {}});
      } else if (type == SQLITE_TEXT) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        values.push_back(
            {std::move(key), false, 0, std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)))});
      } else {
        Log::ErrorF("prefs: \"{}\" key \"{}\": value is neither an integer nor a string; ignored", _path.string(), key);
      }
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int LoadEvents(sqlite3* db, std::deque<StoredEvent>& events) {
    if (!HasTable(db, "analytics_events")) return SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    int rc =
        sqlite3_prepare_v2(db, "SELECT id, time_ms, name, data FROM analytics_events ORDER BY id", -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      StoredEvent e;
      e.id = sqlite3_column_int64(s, 0);
      e.timeMs = sqlite3_column_int64(s, 1);
      const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      const auto* d = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
      e.name = n ? n : "";
      e.data = d ? d : "{}";
      events.push_back(std::move(e));
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  std::filesystem::path _path;
  bool _create;
};

PrefStore::PrefStore() { _dirty.reserve(256); }

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() { return std::unique_ptr<PrefStore>(new PrefStore()); }

std::unique_ptr<PrefStore> PrefStore::Open(const std::filesystem::path& folder, PrefCommits commits) {
  auto store = OpenInMemory();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / kFileName;
  if (ec) {
    Log::ErrorF("prefs: cannot make the data folder \"{}\" ({}); progress is kept in memory only this run",
                folder.string(), ec.message());
    return store;
  }
  std::string error;
  if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size == 0)
    Log::InfoF("prefs: \"{}\" is empty (0 bytes): a first start cut short; starting with an empty store",
               file.string());
  const OpenResult opened = store->Load(file, true, error);
  if (opened == OpenResult::Corrupt) {
    std::string moveError;
    const std::filesystem::path aside = MoveAside(file, moveError);
    if (aside.empty()) {
      Log::ErrorF(
          "prefs: \"{}\" is not a usable database ({}) and cannot be moved aside ({}); progress is kept in "
          "memory only this run",
          file.string(), error, moveError);
      return store;
    }
    // What can still be read goes into the fresh store; the file aside stays as it was.
    const SalvagedPrefs salvaged = SalvagePrefs(aside);
    store = OpenInMemory();
    std::string freshError;
    if (store->Load(file, true, freshError) != OpenResult::Ok) {
      Log::ErrorF(
          "prefs: \"{}\" is not a usable database ({}); moved it to \"{}\" but cannot make a new one ({}); "
          "progress is kept in memory only this run",
          file.string(), error, aside.string(), freshError);
      return OpenInMemory();
    }
    const auto [keys, events] = store->Import(salvaged);
    Log::ErrorF(
        "prefs: \"{}\" is not a usable database ({}); moved it to \"{}\" and carried the {} keys and {} analytics "
        "events that could still be read{} into a new store",
        file.string(), error, aside.string(), keys, events,
        salvaged.fromPages ? " (read from its pages: some may be older values)" : "");
  } else if (opened == OpenResult::ReadOnly) {
    Log::ErrorF(
        "prefs: \"{}\" cannot be written ({}); its progress is read, and what changes this run is kept "
        "in memory only",
        file.string(), error);
    store->_path = file;
    return store;
  } else if (!store->_db) {
    Log::ErrorF("prefs: cannot use \"{}\" ({}); progress is kept in memory only this run", file.string(), error);
    return OpenInMemory();
  }
  store->_path = file;
  store->_onGameThread = commits == PrefCommits::OnGameThread;
  store->StartWriter();
  return store;
}

std::unique_ptr<PrefStore> PrefStore::OpenExisting(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = fmt::format("\"{}\" does not exist", file.string());
    return nullptr;
  }
  auto store = OpenInMemory();
  if (store->Load(file, false, error) != OpenResult::Ok) {
    error = fmt::format("\"{}\": {}", file.string(), error);
    return nullptr;
  }
  // Read-only inspection: close at once; the store holds the loaded copy.
  sqlite3_close(store->_db);
  store->_db = nullptr;
  store->_path = file;
  return store;
}

detail::PrefOpenResult PrefStore::Load(const std::filesystem::path& file, bool create, std::string& error) {
  std::vector<LoadedValue> values;
  sqlite3* db = nullptr;
  const OpenResult result = PrefLoader(file, create).Run(db, values, _events, error);
  if (result != OpenResult::Ok && result != OpenResult::ReadOnly) {
    sqlite3_close(db);
    _events.clear();
    return result;
  }
  for (LoadedValue& v : values) {
    Entry& e = _values[v.key];
    e.present = true;
    e.isInt = v.isInt;
    e.number = v.number;
    e.text = std::move(v.text);
  }
  if (result == OpenResult::ReadOnly) {
    sqlite3_close(db);  // read: the values stay in memory
    db = nullptr;
  }
  _db = db;
  AdoptEvents(file, create && _db);
  return result;
}

void PrefStore::AdoptEvents(const std::filesystem::path& file, bool writable) {
  if (_events.empty()) return;
  if (_events.back().id < kMaxEventId) {
    _nextEventId = _events.back().id + 1;
  } else if (!writable) {
    _nextEventId = kMaxEventId;  // a store that writes nothing shows its rows as they are
  } else {
    // Ids near the end of the integers (an edited file): the queue is numbered again from 1, in
    // the file too, with the first commit.
    Log::ErrorF("prefs: \"{}\": the analytics queue's ids reach {}; numbering its {} events again from 1",
                file.string(), _events.back().id, _events.size());
    RenumberEvents();
  }
  if (writable && _events.size() > kMaxQueuedEvents) DropOldestEvents();
}

std::pair<std::size_t, std::size_t> PrefStore::Import(const SalvagedPrefs& rows) {
  if (!_db) return {0, 0};
  Statements st;
  if (st.Prepare(_db) != SQLITE_OK || StepReset(st.begin) != SQLITE_OK) return {0, 0};
  int rc = SQLITE_OK;
  for (const SalvagedValue& v : rows.values) {
    Op op;
    op.kind = v.isInt ? Op::Kind::SetInt : Op::Kind::SetString;
    op.key = v.key;
    op.number = v.number;
    op.text = v.text;
    if ((rc = Apply(st, op)) != SQLITE_OK) break;
  }
  for (const StoredEvent& e : rows.events) {
    if (rc != SQLITE_OK) break;
    Op op;
    op.kind = Op::Kind::AppendEvent;
    op.key = e.name;
    op.text = e.data;
    op.number = e.id;
    op.timeMs = e.timeMs;
    rc = Apply(st, op);
  }
  if (rc != SQLITE_OK || StepReset(st.commit) != SQLITE_OK) {
    StepReset(st.rollback);
    return {0, 0};
  }
  for (const SalvagedValue& v : rows.values) {
    Entry& e = _values[v.key];
    e.present = true;
    e.isInt = v.isInt;
    e.number = v.number;
    e.text = v.text;
  }
  _events.assign(rows.events.begin(), rows.events.end());
  AdoptEvents(_path.empty() ? std::filesystem::path(sqlite3_db_filename(_db, "main")) : _path, true);
  return {rows.values.size(), rows.events.size()};
}

// ---------------------------------------------------------------- values

int PrefStore::GetInt(std::string_view key, int fallback) const {
  auto it = _values.find(key);
  return it != _values.end() && it->second.present && it->second.isInt ? it->second.number : fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = _values.find(key);
  return it != _values.end() && it->second.present && !it->second.isInt ? it->second.text : std::string(fallback);
}

bool PrefStore::HasKey(std::string_view key) const {
  auto it = _values.find(key);
  return it != _values.end() && it->second.present;
}

std::size_t PrefStore::KeyCount() const {
  return static_cast<std::size_t>(
      std::count_if(_values.begin(), _values.end(), [](const auto& kv) { return kv.second.present; }));
}

std::vector<PrefStore::Value> PrefStore::Snapshot() const {
  std::vector<Value> out;
  for (const auto& [key, entry] : _values)
    if (entry.present) out.push_back(Value{key, entry.isInt, entry.number, entry.text});
  std::sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return a.key < b.key; });
  return out;
}

PrefStore::Entry& PrefStore::Touch(std::string_view key) {
  auto it = _values.find(key);
  if (it == _values.end()) it = _values.emplace(std::string(key), Entry{}).first;
  if (!it->second.dirty) {
    it->second.dirty = true;
    _dirty.emplace_back(&it->first, &it->second);
  }
  return it->second;
}

void PrefStore::SetInt(std::string_view key, int value) {
  Entry& e = Touch(key);
  e.present = true;
  e.isInt = true;
  e.number = value;
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  Entry& e = Touch(key);
  e.present = true;
  e.isInt = false;
  e.text.assign(value);
}

void PrefStore::DeleteKey(std::string_view key) {
  if (_values.find(key) == _values.end()) return;
  Entry& e = Touch(key);
  e.present = false;
  e.text.clear();
}

// ---------------------------------------------------------------- analytics queue

// Hands the writer the insert of one queued event with this frame's writes.
void PrefStore::QueueAppend(const StoredEvent& e) {
  Op& op = _frameEvents.emplace_back();
  op.kind = Op::Kind::AppendEvent;
  op.key = e.name;
  op.text = e.data;
  op.number = e.id;
  op.timeMs = e.timeMs;
}

std::int64_t PrefStore::AppendEvent(std::int64_t timeMs, std::string_view name, std::string_view data) {
  StoredEvent e{_nextEventId++, timeMs, std::string(name), std::string(data)};
  QueueAppend(e);
  _events.push_back(std::move(e));
  const std::int64_t id = _events.back().id;
  if (_events.size() > kMaxQueuedEvents) DropOldestEvents();
  return id;
}

void PrefStore::DropOldestEvents() {
  if (!_droppedEvents) {
    _droppedEvents = true;
    Log::InfoF("prefs: the analytics queue holds {} undelivered events; the oldest are dropped from now on",
               kMaxQueuedEvents);
  }
  RemoveEventsThrough(_events[_events.size() - kMaxQueuedEvents - 1].id);
}

void PrefStore::RenumberEvents() {
  Op& clear = _frameEvents.emplace_back();
  clear.kind = Op::Kind::RemoveEvents;
  clear.number = std::numeric_limits<std::int64_t>::max();
  std::int64_t id = 1;
  for (StoredEvent& e : _events) {
    e.id = id++;
    QueueAppend(e);
  }
  _nextEventId = id;
}

void PrefStore::RemoveEventsThrough(std::int64_t id) {
  while (!_events.empty() && _events.front().id <= id) _events.pop_front();
  Op& op = _frameEvents.emplace_back();
  op.kind = Op::Kind::RemoveEvents;
  op.number = id;
}

// ---------------------------------------------------------------- frames

PrefStore::Batch* PrefStore::TakeFreeBatch() {
  if (_free.empty()) {
    _allBatches.push_back(std::make_unique<Batch>());
    return _allBatches.back().get();
  }
  Batch* b = _free.back();
  _free.pop_back();
  b->used = 0;
  return b;
}

void PrefStore::EndFrame() {
  LogWriterReports();
  ++_frame;
  if (_dirty.empty() && _frameEvents.empty()) return;
  if (!_db) {
    for (auto& [key, e] : _dirty) e->dirty = false;
    std::erase_if(_values, [](const auto& kv) { return !kv.second.present; });
    _dirty.clear();
    _frameEvents.clear();
    return;
  }
  Batch* b;
  {
    std::lock_guard lock(_mutex);
    b = TakeFreeBatch();
  }
  b->frame = _frame;
  bool deleted = false;
  for (auto& [key, e] : _dirty) {
    Op& op = b->Next();
    op.kind = !e->present ? Op::Kind::Delete : e->isInt ? Op::Kind::SetInt : Op::Kind::SetString;
    op.key.assign(*key);
    op.number = e->number;
    op.text.assign(e->text);
    e->dirty = false;
    deleted |= !e->present;
  }
  for (Op& ev : _frameEvents) b->Next() = ev;
  // Deleted keys leave the map only now, when nothing points at their entries any more.
  if (deleted) std::erase_if(_values, [](const auto& kv) { return !kv.second.present; });
  _dirty.clear();
  _frameEvents.clear();
  {
    std::lock_guard lock(_mutex);
    _queue.push_back(b);
  }
  if (_onGameThread) {
    CommitOnGameThread(false);
    return;
  }
  _wake.notify_one();
}

void PrefStore::CommitOnGameThread(bool now) {
  {
    std::unique_lock lock(_mutex);
    if (_queue.empty() && !_retryPending) return;
    if (_retryPending && !now && std::chrono::steady_clock::now() < _retryAt) return;
    CommitQueued(lock);
  }
  LogWriterReports();
}

bool PrefStore::Flush(std::chrono::milliseconds timeout) {
  EndFrame();
  if (!_db) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool done = false;
  if (_onGameThread) {
    // Quitting does not wait for a failing store's retry time; there is no thread to sleep for.
    for (int attempt = 0; attempt < kFlushAttempts && _retryPending && std::chrono::steady_clock::now() < deadline;
         ++attempt)
      CommitOnGameThread(true);
    done = !_retryPending;
  } else {
    std::unique_lock lock(_mutex);
    if (_retryPending) {
      // A failing store waits between retries; quitting does not.
      _retryNow = true;
      _wake.notify_one();
    }
    auto settled = [&] { return _queue.empty() && !_inFlight; };
    for (int attempt = 0; attempt < kFlushAttempts; ++attempt) {
      if (!_committed.wait_until(lock, deadline, settled)) break;
      if (!_retryPending) {
        done = true;
        break;
      }
      // The last commit failed: give the disk a moment, then ask for an immediate retry.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      lock.lock();
      const std::uint64_t before = _attempts;
      _retryNow = true;
      _wake.notify_one();
      if (!_committed.wait_until(lock, deadline, [&] { return _attempts > before && !_inFlight; })) break;
    }
    if (!done && !_retryPending && settled()) done = true;
  }
  LogWriterReports();
  if (!done)
    Log::ErrorF("prefs: some writes could not be stored in \"{}\"; they are kept in memory only", _path.string());
  return done;
}

void PrefStore::LogWriterReports() {
  std::vector<std::pair<bool, std::string>> reports;
  {
    std::lock_guard lock(_mutex);
    if (_reports.empty()) return;
    reports.swap(_reports);
  }
  for (auto& [isError, text] : reports) isError ? Log::Error(text) : Log::Info(text);
}

PrefWriterStats PrefStore::writerStats() const {
  std::lock_guard lock(_mutex);
  return _stats;
}

void PrefStore::SetCommitFaultHook(std::function<int()> hook) {
  std::lock_guard lock(_mutex);
  _faultHook = std::move(hook);
}

// ---------------------------------------------------------------- the writer thread

void PrefStore::StartWriter() {
  sqlite3_wal_hook(
      _db,
      [](void* self, sqlite3*, const char*, int pages) {
        static_cast<PrefStore*>(self)->_walPages = pages;
        return SQLITE_OK;
      },
      this);
  if (!_onGameThread) _writer = std::thread([this] { WriterLoop(); });
}

void PrefStore::StopWriter() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _wake.notify_one();
  if (_writer.joinable()) _writer.join();
}

PrefStore::~PrefStore() {
  if (!_db) return;
  Flush();
  StopWriter();
  LogWriterReports();
  _statements.reset();
  // Committed writes are safe in the log either way; a failed checkpoint leaves them there.
  if (const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      rc != SQLITE_OK)
    Log::ErrorF("prefs: the checkpoint of \"{}\" at quit failed ({}); its writes stay in \"{}-wal\"", _path.string(),
                ErrorText(_db, rc), _path.string());
  sqlite3_close(_db);
}

void PrefStore::WriterLoop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    if (_retryPending) {
      _wake.wait_until(lock, _retryAt, [&] { return _stop || _retryNow; });
      if (!_stop && !_retryNow && std::chrono::steady_clock::now() < _retryAt) continue;
    } else {
      _wake.wait(lock, [&] { return _stop || !_queue.empty() || _retryNow; });
    }
    if (_queue.empty() && (!_retryPending || _stop)) {
      if (_stop) return;
      continue;
    }
    CommitQueued(lock);
  }
}

void PrefStore::CommitQueued(std::unique_lock<std::mutex>& lock) {
  std::vector<Batch*> work;
  work.swap(_queue);
  _retryNow = false;
  _inFlight = true;
  auto hook = _faultHook;
  lock.unlock();

  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const int rc = Commit(work, hook, error);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool wasFailing = _retry != nullptr;
  std::uint64_t lastFrame = 0;
  for (Batch* b : work) lastFrame = std::max(lastFrame, b->frame);
  if (rc == SQLITE_OK) {
    if (_retry) work.push_back(std::exchange(_retry, nullptr));
  } else {
    Retain(work);
  }
  if (rc == SQLITE_OK) CheckpointIfDue();
  if (rc == SQLITE_OK && _commitListener) _commitListener();

  lock.lock();
  ++_attempts;
  _inFlight = false;
  if (rc == SQLITE_OK) {
    ++_stats.commits;
    _stats.totalCommitSeconds += seconds;
    _stats.maxCommitSeconds = std::max(_stats.maxCommitSeconds, seconds);
    _committedFrame.store(std::max(lastFrame, _committedFrame.load()), std::memory_order_release);
    for (Batch* b : work) _free.push_back(b);
    if (wasFailing) _reports.emplace_back(false, "prefs: writes are being stored again");
    _retryPending = false;
    _retryDelay = kFirstRetryDelay;
  } else {
    _retryAt = std::chrono::steady_clock::now() + _retryDelay;
    _retryDelay = std::min(_retryDelay * 2, kLongestRetryDelay);
    ++_stats.failedCommits;
    if (!wasFailing)
      _reports.emplace_back(true, fmt::format("prefs: a commit to \"{}\" failed ({}); the writes are kept in memory "
                                              "and retried, less often while it fails",
                                              _path.string(), error));
    _retryPending = true;
  }
  _committed.notify_all();
}

int PrefStore::Commit(std::vector<Batch*>& batches, const std::function<int()>& hook, std::string& error) {
  if (!_statements) {
    _statements = std::make_unique<Statements>();
    if (const int rc = _statements->Prepare(_db); rc != SQLITE_OK) {
      error = ErrorText(_db, rc);
      _statements.reset();
      return rc;
    }
  }
  Statements& st = *_statements;
  int rc = StepReset(st.begin);
  if (rc != SQLITE_OK) {
    error = ErrorText(_db, rc);
    return rc;
  }
  auto apply = [&](const Batch& b) {
    for (std::size_t i = 0; i < b.used && rc == SQLITE_OK; ++i) rc = Apply(st, b.ops[i]);
  };
  if (_retry) apply(*_retry);
  for (const Batch* b : batches) apply(*b);
  bool injected = false;
  if (rc == SQLITE_OK && hook) injected = (rc = hook()) != SQLITE_OK;
  if (rc == SQLITE_OK) rc = StepReset(st.commit);
  if (rc != SQLITE_OK) {
    error = ErrorText(injected ? nullptr : _db, rc);
    if (!sqlite3_get_autocommit(_db)) StepReset(st.rollback);
  }
  return rc;
}

int PrefStore::Apply(Statements& st, const Op& op) {
  switch (op.kind) {
    case Op::Kind::SetInt:
      BindText(st.upsert, 1, op.key);
      sqlite3_bind_int64(st.upsert, 2, op.number);
      return StepReset(st.upsert);
    case Op::Kind::SetString:
      BindText(st.upsert, 1, op.key);
      BindText(st.upsert, 2, op.text);
      return StepReset(st.upsert);
    case Op::Kind::Delete:
      BindText(st.erase, 1, op.key);
      return StepReset(st.erase);
    case Op::Kind::AppendEvent:
      sqlite3_bind_int64(st.insertEvent, 1, op.number);
      sqlite3_bind_int64(st.insertEvent, 2, op.timeMs);
      BindText(st.insertEvent, 3, op.key);
      BindText(st.insertEvent, 4, op.text);
      return StepReset(st.insertEvent);
    case Op::Kind::RemoveEvents:
      sqlite3_bind_int64(st.removeEvents, 1, op.number);
      return StepReset(st.removeEvents);
  }
  return SQLITE_MISUSE;
}

// Folds the writes of a failed commit, and of earlier failed ones, into the one retry batch: per
// key only the last write matters; events keep their order.
void PrefStore::Retain(std::vector<Batch*>& batches) {
  std::vector<Batch*> sources;
  if (_retry) sources.push_back(_retry);
  sources.insert(sources.end(), batches.begin(), batches.end());
  Batch* merged;
  {
    std::lock_guard lock(_mutex);
    merged = TakeFreeBatch();
  }
  merged->frame = 0;
  std::unordered_map<std::string, std::size_t> index;
  for (const Batch* b : sources) {
    merged->frame = std::max(merged->frame, b->frame);
    for (std::size_t i = 0; i < b->used; ++i) {
      const Op& op = b->ops[i];
      const bool keyed = op.kind == Op::Kind::SetInt || op.kind == Op::Kind::SetString || op.kind == Op::Kind::Delete;
      if (keyed) {
        auto [it, fresh] = index.emplace(op.key, merged->used);
        if (!fresh) {
          merged->ops[it->second] = op;
          continue;
        }
      }
      merged->Next() = op;
    }
  }
  std::lock_guard lock(_mutex);
  for (Batch* b : sources) _free.push_back(b);
  _retry = merged;
  batches.clear();
}

void PrefStore::CheckpointIfDue() {
  if (_walPages < kCheckpointPages) return;
  sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  _walPages = 0;
  std::lock_guard lock(_mutex);
  ++_stats.checkpoints;
}

}  // namespace game
