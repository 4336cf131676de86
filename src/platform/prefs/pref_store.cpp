#include "platform/prefs/pref_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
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
  sqlite3_stmt* raiseSequence = nullptr;
  sqlite3_stmt* insertSequence = nullptr;
  sqlite3_stmt* resetSequence = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {begin, commit, rollback, upsert, erase, insertEvent, removeEvents, raiseSequence,
                            insertSequence, resetSequence})
      sqlite3_finalize(s);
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
        // The highest event id ever used, which SQLite keeps for an AUTOINCREMENT table.
        {&raiseSequence, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = 'analytics_events'"},
        {&insertSequence, "INSERT INTO sqlite_sequence(name, seq) VALUES('analytics_events', ?1)"},
        {&resetSequence, "DELETE FROM sqlite_sequence WHERE name = 'analytics_events'"},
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
constexpr int kFlushAttempts = 4;
// Event ids are AUTOINCREMENT so that SQLite remembers the highest one ever used, in
// sqlite_sequence, after the events themselves are delivered and removed.
std::string CreateEventsTable(std::string_view name) {
  return fmt::format(
      "CREATE TABLE IF NOT EXISTS {}(id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL, "
      "name TEXT NOT NULL, data TEXT NOT NULL)",
      name);
}

using OpenResult = detail::PrefOpenResult;

struct LoadedValue {
  std::string key;
  bool isInt;
  int number;
  std::string text;
  std::shared_ptr<sqlite3_value> raw;  // neither a 32-bit integer nor a text
};

// What a file holds besides its values.
struct LoadedEvents {
  std::deque<StoredEvent>& events;
  std::int64_t highestId = 0;  // from sqlite_sequence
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

// Why `file` (in `folder`) cannot be written, or empty when nothing says so before trying. A missing
// file is made by the open, which fails on its own if the folder cannot be written.
std::string WhyNotWritable(const std::filesystem::path& folder, const std::filesystem::path& file) {
  if (::access(file.c_str(), F_OK) != 0) return {};
  if (::access(file.c_str(), W_OK) != 0) return "the file is read-only";
  // The log and its index are made beside the file.
  if (::access(folder.c_str(), W_OK) != 0) return fmt::format("the folder is read-only: {}", std::strerror(errno));
  return {};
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

  OpenResult Run(sqlite3*& db, std::vector<LoadedValue>& values, LoadedEvents& events, std::string& error) {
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
          (rc = Exec(db, fmt::format("PRAGMA journal_size_limit={}", PrefStore::kWalLimitBytes).c_str())) !=
              SQLITE_OK ||
          (rc = Exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)")) != SQLITE_OK ||
          (rc = AutoincrementEventIds(db)) != SQLITE_OK ||
          (rc = Exec(db, CreateEventsTable("analytics_events").c_str())) != SQLITE_OK)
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

  // A file from before event ids were AUTOINCREMENT gets the table rebuilt so, in one transaction:
  // from then on the highest id used outlives the rows.
  static int AutoincrementEventIds(sqlite3* db) {
    std::string sql;
    if (int rc = Exec(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'analytics_events'", &sql);
        rc != SQLITE_OK || sql.empty() || sql.find("AUTOINCREMENT") != std::string::npos)
      return rc;
    const std::string steps[] = {
        "BEGIN IMMEDIATE",
        CreateEventsTable("analytics_events_new"),
        "INSERT INTO analytics_events_new(id, time_ms, name, data) SELECT id, time_ms, name, data FROM "
        "analytics_events",
        "DROP TABLE analytics_events",
        "ALTER TABLE analytics_events_new RENAME TO analytics_events",
        "COMMIT",
    };
    for (const std::string& step : steps) {
      if (const int rc = Exec(db, step.c_str()); rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        return rc;
      }
    }
    return SQLITE_OK;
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
      const sqlite3_int64 v = sqlite3_column_int64(s, 1);
      if (type == SQLITE_INTEGER && v >= INT_MIN && v <= INT_MAX) {
        values.push_back({std::move(key), true, static_cast<int>(v), {}, nullptr});
      } else if (type == SQLITE_TEXT) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        values.push_back({std::move(key), false, 0,
                          std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1))), nullptr});
      } else {
        // Kept as it is: only a typed read that cannot use it sets it aside and says so.
        std::shared_ptr<sqlite3_value> raw(sqlite3_value_dup(sqlite3_column_value(s, 1)), sqlite3_value_free);
        if (!raw) return SQLITE_NOMEM;
        values.push_back({std::move(key), false, 0, {}, std::move(raw)});
      }
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int LoadEvents(sqlite3* db, LoadedEvents& loaded) {
    if (!HasTable(db, "analytics_events")) return SQLITE_OK;
    std::deque<StoredEvent>& events = loaded.events;
    if (HasTable(db, "sqlite_sequence")) {
      std::string seq;
      if (const int rc = Exec(db, "SELECT seq FROM sqlite_sequence WHERE name = 'analytics_events'", &seq);
          rc != SQLITE_OK)
        return rc;
      loaded.highestId = std::strtoll(seq.c_str(), nullptr, 10);
    }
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
  OpenResult opened;
  if (const std::string why = WhyNotWritable(folder, file); !why.empty()) {
    opened = store->LoadReadOnly(file, error);
    if (opened == OpenResult::ReadOnly) error = why;
  } else {
    opened = store->Load(file, true, error);
    if (opened == OpenResult::Failed && std::filesystem::exists(file, ec)) {
      // The file is there but cannot be opened for writing (its log cannot be made on a full disk,
      // say): what it holds is shown all the same, and it is left as it is.
      auto reader = OpenInMemory();
      std::string readError;
      if (reader->LoadReadOnly(file, readError) == OpenResult::ReadOnly) {
        store = std::move(reader);
        opened = OpenResult::ReadOnly;
      }
    }
  }
  if (opened == OpenResult::Corrupt) {
    store = OpenReplacingDamaged(file, error);
    if (!store->_db) return store;
  } else if (opened == OpenResult::ReadOnly) {
    Log::ErrorF(
        "prefs: \"{}\" cannot be written ({}); the stored progress is shown, but progress will not be saved "
        "this run",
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

std::unique_ptr<PrefStore> PrefStore::OpenReplacingDamaged(const std::filesystem::path& file,
                                                           const std::string& error) {
  std::string moveError;
  const std::filesystem::path aside = MoveAside(file, moveError);
  if (aside.empty()) {
    Log::ErrorF(
        "prefs: \"{}\" is not a usable database ({}) and cannot be moved aside ({}); progress is kept in "
        "memory only this run",
        file.string(), error, moveError);
    return OpenInMemory();
  }
  // What can still be read goes into the fresh store; the file aside stays as it was.
  const SalvagedPrefs salvaged = SalvagePrefs(aside);
  auto store = OpenInMemory();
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
  LoadedEvents loaded{_events};
  const OpenResult result = PrefLoader(file, create).Run(db, values, loaded, error);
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
    e.raw = std::move(v.raw);
  }
  _highestEventId = loaded.highestId;
  if (result == OpenResult::ReadOnly) {
    sqlite3_close(db);  // read: the values stay in memory
    db = nullptr;
    _readOnly = true;
  }
  _db = db;
  AdoptEvents(file, create && _db);
  return result;
}

detail::PrefOpenResult PrefStore::LoadReadOnly(const std::filesystem::path& file, std::string& error) {
  const OpenResult result = Load(file, false, error);
  if (result != OpenResult::Ok) return result;
  sqlite3_close(_db);
  _db = nullptr;
  _readOnly = true;
  return OpenResult::ReadOnly;
}

void PrefStore::AdoptEvents(const std::filesystem::path& file, bool writable) {
  const std::int64_t highest = std::max(_highestEventId, _events.empty() ? 0 : _events.back().id);
  if (highest < kMaxEventId) {
    _nextEventId = std::max<std::int64_t>(highest, 0) + 1;
  } else if (!writable) {
    _nextEventId = kMaxEventId;  // a store that writes nothing shows its rows as they are
  } else {
    // Ids near the end of the integers (an edited file): the queue is numbered again from 1, in
    // the file too, with the first commit.
    Log::ErrorF("prefs: \"{}\": the analytics queue's ids reach {}; numbering its {} events again from 1",
                file.string(), highest, _events.size());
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
  // The damaged file may have lost its newest events and its record of the highest id, so new
  // ids start well past anything read from it; the floor is stored at once, before any new event.
  std::int64_t highest = std::max(rows.highestEventId, rows.events.empty() ? 0 : rows.events.back().id);
  highest = std::clamp<std::int64_t>(highest, 0, kMaxEventId) + kSalvageEventIdGap;
  if (rc == SQLITE_OK) {
    Op op;
    op.kind = Op::Kind::RaiseEventSequence;
    op.number = highest;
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
  _highestEventId = highest;
  AdoptEvents(_path.empty() ? std::filesystem::path(sqlite3_db_filename(_db, "main")) : _path, true);
  return {rows.values.size(), rows.events.size()};
}

// ---------------------------------------------------------------- values

int PrefStore::GetInt(std::string_view key, int fallback) {
  auto it = _values.find(key);
  if (it == _values.end() || !it->second.present) return fallback;
  const Entry& e = it->second;
  if (e.isInt) return e.number;
  if (!e.raw) {
    // A text that is exactly a decimal integer is that integer (a hand-edited file, an old tool).
    int n = 0;
    const char* end = e.text.data() + e.text.size();
    if (const auto [ptr, ec] = std::from_chars(e.text.data(), end, n); ec == std::errc{} && ptr == end) return n;
  }
  const std::string what = Describe(key);
  const std::string copy = KeepAside(key);
  Log::ErrorF(
      "prefs: \"{}\" holds {}, which is not a 32-bit integer; it is kept under \"{}\" and replaced by the default {}",
      key, what, copy, fallback);
  SetInt(key, fallback);
  return fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = _values.find(key);
  const bool text = it != _values.end() && it->second.present && !it->second.isInt && !it->second.raw;
  return text ? it->second.text : std::string(fallback);
}

PrefStore::Kind PrefStore::KindOf(std::string_view key) const {
  auto it = _values.find(key);
  if (it == _values.end() || !it->second.present) return Kind::None;
  return it->second.isInt ? Kind::Int : it->second.raw ? Kind::Other : Kind::String;
}

namespace {

// At most `limit` bytes of `text` for a log line, control characters shown as \xNN, never cutting
// a UTF-8 sequence.
std::string Shortened(std::string_view text, std::size_t limit = 64) {
  std::size_t cut = std::min(text.size(), limit);
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string out;
  for (const char c : text.substr(0, cut)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return cut < text.size() ? fmt::format("\"{}\"... ({} bytes)", out, text.size()) : fmt::format("\"{}\"", out);
}

}  // namespace

std::string PrefStore::Describe(std::string_view key) const {
  auto it = _values.find(key);
  if (it == _values.end() || !it->second.present) return "nothing";
  const Entry& e = it->second;
  if (e.isInt) return fmt::format("the integer {}", e.number);
  if (!e.raw) return "the text " + Shortened(e.text);
  sqlite3_value* v = e.raw.get();
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return fmt::format("the integer {}", sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return fmt::format("the real number {}", sqlite3_value_double(v));
    case SQLITE_BLOB:
      return fmt::format("a blob of {} bytes", sqlite3_value_bytes(v));
    default:
      return "NULL";
  }
}

bool PrefStore::SameValue(const Entry& a, const Entry& b) {
  if (a.present != b.present || a.isInt != b.isInt || !a.raw != !b.raw) return false;
  if (a.isInt) return a.number == b.number;
  if (!a.raw) return a.text == b.text;
  sqlite3_value* x = a.raw.get();
  sqlite3_value* y = b.raw.get();
  const int type = sqlite3_value_type(x);
  if (type != sqlite3_value_type(y)) return false;
  if (type == SQLITE_INTEGER) return sqlite3_value_int64(x) == sqlite3_value_int64(y);
  if (type == SQLITE_FLOAT) return sqlite3_value_double(x) == sqlite3_value_double(y);
  if (type != SQLITE_BLOB) return true;  // NULL
  const int n = sqlite3_value_bytes(x);
  return n == sqlite3_value_bytes(y) && (n == 0 || std::memcmp(sqlite3_value_blob(x), sqlite3_value_blob(y), n) == 0);
}

std::string PrefStore::KeepAside(std::string_view key) {
  auto source = _values.find(key);
  if (source == _values.end() || !source->second.present) return {};
  const Entry value = source->second;  // by value: making the new key may rehash the map
  const std::string base = std::string(key) + ".corrupt";
  std::string copy = base;
  for (int n = 2;; ++n) {
    auto it = _values.find(copy);
    if (it == _values.end() || !it->second.present) break;
    if (SameValue(it->second, value)) return copy;  // kept already, by an earlier run
    copy = base + std::to_string(n);
  }
  Entry& target = Touch(copy);
  target.present = true;
  target.isInt = value.isInt;
  target.number = value.number;
  target.text = value.text;
  target.raw = value.raw;
  return copy;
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
    if (entry.present && !entry.raw) out.push_back(Value{key, entry.isInt, entry.number, entry.text});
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
  e.raw.reset();
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  Entry& e = Touch(key);
  e.present = true;
  e.isInt = false;
  e.text.assign(value);
  e.raw.reset();
}

void PrefStore::DeleteKey(std::string_view key) {
  if (_values.find(key) == _values.end()) return;
  Entry& e = Touch(key);
  e.present = false;
  e.text.clear();
  e.raw.reset();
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
  _frameEvents.emplace_back().kind = Op::Kind::ResetEventSequence;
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
    op.kind = !e->present ? Op::Kind::Delete
              : e->raw    ? Op::Kind::SetRaw
              : e->isInt  ? Op::Kind::SetInt
                          : Op::Kind::SetString;
    op.key.assign(*key);
    op.number = e->number;
    op.text.assign(e->text);
    op.raw = e->raw;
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
  std::string pageSize;
  Exec(_db, "PRAGMA page_size", &pageSize);
  _walLimitPages = static_cast<int>(kWalLimitBytes / std::max(512LL, std::atoll(pageSize.c_str())));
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
    CheckpointIfDue();
  } else {
    Retain(work);
    if ((rc & 0xff) == SQLITE_FULL) {
      _diskWasFull = true;
      CheckpointForSpace();
    }
  }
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
    if (wasFailing)
      _reports.emplace_back(false, fmt::format("prefs: saving resumed: the changes kept in memory are stored again in "
                                               "\"{}\"",
                                               _path.string()));
    _retryPending = false;
    _retryDelay = kFirstRetryDelay;
  } else {
    _retryAt = std::chrono::steady_clock::now() + _retryDelay;
    _retryDelay = std::min(_retryDelay * 2, kLongestRetryDelay);
    ++_stats.failedCommits;
    if (!wasFailing)
      _reports.emplace_back(true, fmt::format("prefs: saving stopped: a commit to \"{}\" failed ({}); the changes "
                                              "are kept in memory and stored as soon as a retry succeeds",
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
    case Op::Kind::SetRaw:
      BindText(st.upsert, 1, op.key);
      sqlite3_bind_value(st.upsert, 2, op.raw.get());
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
    case Op::Kind::RaiseEventSequence: {
      sqlite3_bind_int64(st.raiseSequence, 1, op.number);
      if (const int rc = StepReset(st.raiseSequence); rc != SQLITE_OK) return rc;
      if (sqlite3_changes(sqlite3_db_handle(st.raiseSequence)) > 0) return SQLITE_OK;
      sqlite3_bind_int64(st.insertSequence, 1, op.number);
      return StepReset(st.insertSequence);
    }
    case Op::Kind::ResetEventSequence:
      return StepReset(st.resetSequence);
  }
  return SQLITE_MISUSE;
}

// Folds the writes of a failed commit, and of earlier failed ones, into the one retry batch: per
// key only the last write matters; events keep their order, less those that a later removal drops
// anyway. However long the disk stays full, the batch holds no more than one write per key and
// the queue's events.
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
      const bool keyed = op.kind == Op::Kind::SetInt || op.kind == Op::Kind::SetString || op.kind == Op::Kind::SetRaw ||
                         op.kind == Op::Kind::Delete;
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
  DropRemovedEvents(*merged);
  std::lock_guard lock(_mutex);
  for (Batch* b : sources) _free.push_back(b);
  _retry = merged;
  batches.clear();
}

// An event appended and then removed (delivered, or dropped from a full queue) never needs to
// reach the file, and of two removals the later one does the work of both. The highest id of a
// dropped event is still recorded, so that it is never handed out again.
void PrefStore::DropRemovedEvents(Batch& b) {
  std::int64_t laterRemoval = std::numeric_limits<std::int64_t>::min();
  std::int64_t droppedId = 0;
  std::vector<bool> keep(b.used, true);
  for (std::size_t i = b.used; i-- > 0;) {
    const Op& op = b.ops[i];
    if (op.kind == Op::Kind::ResetEventSequence) break;  // what came before was numbered differently
    if (op.kind == Op::Kind::RemoveEvents) {
      keep[i] = op.number > laterRemoval;
      laterRemoval = std::max(laterRemoval, op.number);
    } else if ((op.kind == Op::Kind::AppendEvent && op.number <= laterRemoval) ||
               op.kind == Op::Kind::RaiseEventSequence) {
      keep[i] = false;  // the one raise below covers it
      droppedId = std::max(droppedId, op.number);
    }
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < b.used; ++i)
    if (keep[i]) {
      if (out != i) std::swap(b.ops[out], b.ops[i]);
      ++out;
    }
  b.used = out;
  if (droppedId > 0) {
    Op& raise = b.Next();
    raise.kind = Op::Kind::RaiseEventSequence;
    raise.number = droppedId;
  }
}

void PrefStore::CheckpointIfDue() {
  // Once the disk has been found full, every commit is folded in at once: the log then needs only
  // the room of one commit, and a nearly full disk goes on taking the writes.
  if (_walPages < (_diskWasFull ? 1 : _walLimitPages)) return;
  // Folded into the file and emptied, so the log never grows past the limit by much. A reader of
  // another process can keep it from being emptied; the next limit's worth of pages tries again.
  if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  _walPages = 0;
  std::lock_guard lock(_mutex);
  ++_stats.checkpoints;
}

void PrefStore::CheckpointForSpace() {
  // The failed commit's own frames sit past the log's last commit; emptying the log hands their
  // space, and the committed frames', back to the disk when the file has room for the pages.
  if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK) _walPages = 0;
  std::lock_guard lock(_mutex);
  ++_stats.checkpoints;
}

}  // namespace game
