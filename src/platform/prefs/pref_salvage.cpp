#include "platform/prefs/pref_salvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace game {
namespace {

constexpr int kMaxSkippedRows = 4096;                    // unreadable rows stepped over in a row before giving up
constexpr std::uintmax_t kMaxScannedBytes = 256u << 20;  // the store is a few hundred kilobytes

bool AddValue(std::map<std::string, SalvagedValue>& out, SalvagedValue v) { return out.emplace(v.key, v).second; }

// Steps `sql` (one row after ?1, by increasing id) from id 0 on, skipping ids whose row cannot be
// read. `take` gets each row; returns false when some rows could not be read.
template <class Take>
bool StepRows(sqlite3* db, const char* sql, Take take) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return false;
  }
  bool whole = true;
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (int skipped = 0; skipped < kMaxSkippedRows;) {
    sqlite3_bind_int64(s, 1, after);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      after = sqlite3_column_int64(s, 0);
      take(s);
      skipped = 0;
    } else if (rc == SQLITE_DONE) {
      break;
    } else {
      ++skipped;
      whole = false;
      if (after == std::numeric_limits<std::int64_t>::max()) break;
      ++after;  // past the row that could not be read
    }
    sqlite3_reset(s);
    if (after == std::numeric_limits<std::int64_t>::max()) break;
  }
  sqlite3_finalize(s);
  return whole;
}

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// What reading through SQLite came to.
struct SqliteRead {
  bool schemaRead = false;  // the file's schema could be read
  bool whole = false;       // and every row of both tables
};

SqliteRead ReadThroughSqlite(const std::filesystem::path& file, std::map<std::string, SalvagedValue>& values,
                             std::map<std::int64_t, StoredEvent>& events, std::int64_t& highestEventId) {
  sqlite3* db = nullptr;
  SqliteRead read;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return read;
  }
  bool schemaRead = false;
  {
    sqlite3_stmt* s = nullptr;
    schemaRead = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
                 sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
  }
  read.schemaRead = schemaRead;
  if (schemaRead) {
    read.whole = StepRows(db, "SELECT rowid, key, value FROM prefs WHERE rowid > ?1 ORDER BY rowid LIMIT 1",
                          [&](sqlite3_stmt* s) {
                            SalvagedValue v;
                            v.key = ColumnText(s, 1);
                            const int type = sqlite3_column_type(s, 2);
                            const sqlite3_int64 n = sqlite3_column_int64(s, 2);
                            if (type == SQLITE_INTEGER && n >= INT_MIN && n <= INT_MAX) {
                              v.isInt = true;
                              v.number = static_cast<int>(n);
                            } else if (type == SQLITE_TEXT) {
                              v.text = ColumnText(s, 2);
                            } else {
                              return;
                            }
                            AddValue(values, std::move(v));
                          });
    read.whole &= StepRows(
        db, "SELECT id, time_ms, name, data FROM analytics_events WHERE id > ?1 ORDER BY id LIMIT 1",
        [&](sqlite3_stmt* s) {
          StoredEvent e{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), ColumnText(s, 2), ColumnText(s, 3)};
          events.emplace(e.id, std::move(e));
        });
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name = 'analytics_events'", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      highestEventId = std::max<std::int64_t>(highestEventId, sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return read;
}

// ---- reading the file's pages (the SQLite file format: big-endian integers, varints, records)

// The varint of `b` at `at`, advancing `at`; false when it runs past `end` or the bytes.
bool ReadVarint(std::string_view b, std::size_t& at, std::size_t end, std::uint64_t& v) {
  end = std::min(end, b.size());
  v = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end) return false;
    const auto c = static_cast<std::uint8_t>(b[at++]);
    if (i == 8) {
      v = (v << 8) | c;
      return true;
    }
    v = (v << 7) | (c & 0x7f);
    if (!(c & 0x80)) return true;
  }
  return true;
}

class Pages {
 public:
  explicit Pages(std::string bytes) : _b(std::move(bytes)) {
    std::uint32_t size = U16(16);
    if (size == 1) size = 65536;
    _pageSize = size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 4096;
    const std::uint32_t reserved = _b.size() > 20 ? static_cast<unsigned char>(_b[20]) : 0;
    _usable = _pageSize - (reserved < _pageSize / 2 ? reserved : 0);
  }
  std::size_t count() const { return _b.size() / _pageSize; }
  std::uint32_t U16(std::size_t at) const {
    return at + 2 <= _b.size() ? (std::uint32_t{Byte(at)} << 8) | Byte(at + 1) : 0;
  }
  std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
  std::uint8_t Byte(std::size_t at) const { return at < _b.size() ? static_cast<std::uint8_t>(_b[at]) : 0; }
  // Pages on the free list (their old rows are stale).
  std::set<std::uint32_t> FreePages() const {
    std::set<std::uint32_t> free;
    std::uint32_t trunk = U32(32);
    for (int guard = 0; trunk != 0 && trunk <= count() && guard < 100000; ++guard) {
      if (!free.insert(trunk).second) break;
      const std::size_t base = static_cast<std::size_t>(trunk - 1) * _pageSize;
      const std::uint32_t leaves = std::min<std::uint32_t>(U32(base + 4), (_usable - 8) / 4);
      for (std::uint32_t i = 0; i < leaves; ++i) free.insert(U32(base + 8 + 4 * i));
      trunk = U32(base);
    }
    return free;
  }

  // Every row of every table leaf page: (rowid, values); a value is text, an integer or null.
  struct Value {
    enum class Kind { Null, Int, Text, Other } kind = Kind::Null;
    std::int64_t number = 0;
    std::string text;
  };
  template <class Take>
  void Rows(Take take) const {
    const std::set<std::uint32_t> free = FreePages();
    for (std::size_t p = 0; p < count(); ++p) {
      if (free.count(static_cast<std::uint32_t>(p + 1))) continue;
      const std::size_t base = p * _pageSize, header = base + (p == 0 ? 100 : 0);
      // A table leaf, or a page whose type is no type at all (a damaged byte): its cells are read
      // as a leaf's, and only rows shaped like the store's are taken.
      const std::uint8_t type = Byte(header);
      if (type != 0x0D && (type == 0x02 || type == 0x05 || type == 0x0A || type == 0x00)) continue;
      const std::uint32_t cells = U16(header + 3);
      for (std::uint32_t c = 0; c < cells && 8 + 2 * c < _pageSize; ++c) {
        const std::size_t cell = base + U16(header + 8 + 2 * c);
        if (cell < header + 8 || cell >= base + _usable) continue;
        std::vector<Value> values;
        std::int64_t rowid = 0;
        if (ReadCell(cell, base + _usable, rowid, values)) take(rowid, values);
      }
    }
  }

 private:
  bool ReadCell(std::size_t at, std::size_t pageEnd, std::int64_t& rowid, std::vector<Value>& values) const {
    std::uint64_t payload = 0, id = 0;
    if (!ReadVarint(_b, at, pageEnd, payload) || !ReadVarint(_b, at, pageEnd, id)) return false;
    rowid = static_cast<std::int64_t>(id);
    if (payload > (1u << 24)) return false;
    std::string bytes;
    if (!Payload(at, pageEnd, payload, bytes)) return false;
    std::size_t h = 0;
    std::uint64_t headerSize = 0;
    if (!ReadVarint(bytes, h, bytes.size(), headerSize) || headerSize > bytes.size()) return false;
    std::size_t body = headerSize;
    while (h < headerSize) {
      std::uint64_t type = 0;
      if (!ReadVarint(bytes, h, bytes.size(), type)) return false;
      Value v;
      std::size_t length = 0;
      if (type == 0) {
        v.kind = Value::Kind::Null;
      } else if (type <= 6 || type == 8 || type == 9) {
        static constexpr std::size_t kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
        length = type <= 6 ? kIntBytes[type] : 0;
        if (body + length > bytes.size()) return false;
        std::int64_t n = type == 9 ? 1 : 0;
        for (std::size_t i = 0; i < length; ++i)
          n = static_cast<std::int64_t>(static_cast<std::uint64_t>(n) << 8 |
                                        static_cast<std::uint8_t>(bytes[body + i]));
        if (length > 0 && length < 8 && (static_cast<std::uint8_t>(bytes[body]) & 0x80))
          n -= std::int64_t{1} << (8 * length);  // sign
        v.kind = Value::Kind::Int;
        v.number = n;
      } else if (type >= 12) {
        length = static_cast<std::size_t>((type - 12) / 2);
        if (body + length > bytes.size()) return false;
        v.kind = type % 2 ? Value::Kind::Text : Value::Kind::Other;
        v.text = bytes.substr(body, length);
      } else {
        v.kind = Value::Kind::Other;
        length = type == 7 ? 8 : 0;
      }
      body += length;
      values.push_back(std::move(v));
    }
    return body <= bytes.size();
  }

  // The cell's payload, following overflow pages when it does not fit the page.
  bool Payload(std::size_t at, std::size_t pageEnd, std::uint64_t size, std::string& out) const {
    const std::uint64_t u = _usable, x = u - 35;
    std::uint64_t local = size;
    if (size > x) {
      const std::uint64_t m = ((u - 12) * 32 / 255) - 23, k = m + ((size - m) % (u - 4));
      local = k <= x ? k : m;
    }
    if (at + local > pageEnd) return false;
    out.assign(_b, at, static_cast<std::size_t>(local));
    if (local == size) return true;
    std::uint32_t next = U32(at + local);
    for (int guard = 0; out.size() < size && guard < 100000; ++guard) {
      if (next == 0 || next > count()) return false;
      const std::size_t base = static_cast<std::size_t>(next - 1) * _pageSize;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size - out.size(), u - 4));
      out.append(_b, base + 4, take);
      next = U32(base);
    }
    return out.size() == size;
  }

  std::string _b;
  std::uint32_t _pageSize = 4096, _usable = 4096;
};

void ReadPages(const std::filesystem::path& file, std::map<std::string, SalvagedValue>& values,
               std::map<std::int64_t, StoredEvent>& events, std::int64_t& highestEventId) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxScannedBytes) return;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  using Kind = Pages::Value::Kind;
  Pages(std::move(bytes)).Rows([&](std::int64_t rowid, const std::vector<Pages::Value>& row) {
    // sqlite_sequence(name, seq): the highest event id used; it only grows, so the largest copy
    // found is the newest.
    if (row.size() == 2 && row[0].kind == Kind::Text && row[0].text == "analytics_events" && row[1].kind == Kind::Int) {
      highestEventId = std::max(highestEventId, row[1].number);
      return;
    }
    // prefs(key, value): a text key and an integer or text value.
    if (row.size() == 2 && row[0].kind == Kind::Text) {
      SalvagedValue v;
      v.key = row[0].text;
      if (row[1].kind == Kind::Int && row[1].number >= INT_MIN && row[1].number <= INT_MAX) {
        v.isInt = true;
        v.number = static_cast<int>(row[1].number);
      } else if (row[1].kind == Kind::Text) {
        v.text = row[1].text;
      } else {
        return;
      }
      AddValue(values, std::move(v));
    }
    // analytics_events(id, time_ms, name, data): the id is the row id, stored as null.
    if (row.size() == 4 && row[0].kind == Kind::Null && row[1].kind == Kind::Int && row[2].kind == Kind::Text &&
        row[3].kind == Kind::Text)
      events.emplace(rowid, StoredEvent{rowid, row[1].number, row[2].text, row[3].text});
  });
}

}  // namespace

SalvagedPrefs SalvagePrefs(const std::filesystem::path& file) {
  std::map<std::string, SalvagedValue> values;
  std::map<std::int64_t, StoredEvent> events;
  SalvagedPrefs out;
  const SqliteRead read = ReadThroughSqlite(file, values, events, out.highestEventId);
  if (!read.schemaRead || (values.empty() && events.empty())) {
    ReadPages(file, values, events, out.highestEventId);
    out.fromPages = true;
  } else if (!read.whole) {
    // Rows SQLite could not reach (a damaged page) may still be read from the pages; what SQLite
    // read stays, being the newest.
    const std::size_t before = values.size() + events.size();
    ReadPages(file, values, events, out.highestEventId);
    out.fromPages = values.size() + events.size() > before;
  }
  for (auto& [key, v] : values) out.values.push_back(std::move(v));
  for (auto& [id, e] : events) out.events.push_back(std::move(e));
  return out;
}

}  // namespace game
