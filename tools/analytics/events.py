"""The analytics rows the game delivers, as the collector checks and stores them and the report reads them.

The game posts newline-delimited JSON, one object per event:

    {"event_id":"3f2a...-17","install_id":"3f2a...","session_id":"9c1e...","time":"2024-06-01T10:00:00.000Z",
     "event":"GameFinished","success":true,"score":3.0,"level":"4","build":"a1b2...","platform":"linux"}

`check_line` turns one line into a row (a dict of the columns below) or says why it is refused. Values
are only ever bound as parameters (SQLite) or written as JSON text (ClickHouse's JSONEachRow); no text
from a request becomes part of a statement.
"""
import datetime
import json
import re
import sqlite3
import urllib.parse
import urllib.request

# The columns of a stored event, in the order of both stores' tables.
COLUMNS = ("event_id", "install_id", "session_id", "time_ms", "event", "level", "success", "score", "build",
           "platform", "extra", "received_ms")

ID_RE = re.compile(r"[A-Za-z0-9][A-Za-z0-9._:-]*\Z")
NAME_RE = re.compile(r"[A-Za-z][A-Za-z0-9_]*\Z")
TIME_RE = re.compile(r"(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?Z\Z")
KNOWN = {"event_id", "install_id", "session_id", "time", "event", "level", "success", "score", "build", "platform"}
# The longest text each field may hold; a longer one refuses the line.
LIMITS = {"event_id": 160, "install_id": 64, "session_id": 64, "event": 64, "level": 32, "build": 64,
          "platform": 32}
MAX_EXTRA = 2048  # bytes of unknown fields kept (as JSON text) with a row


class Refused(ValueError):
    """A line that cannot be stored; the message says why."""


def _no_constants(name):
    raise Refused(f"{name} is not a JSON number")


def parse_time(text):
    """ISO 8601 UTC with a Z ("2024-06-01T10:00:00.123Z") -> milliseconds since 1970."""
    m = TIME_RE.match(text)
    if not m:
        raise Refused("time is not an ISO 8601 UTC time such as 2024-06-01T10:00:00.000Z")
    y, mo, d, h, mi, s = (int(g) for g in m.groups()[:6])
    frac = (m.group(7) or "0").ljust(3, "0")[:3]
    try:
        t = datetime.datetime(y, mo, d, h, mi, s, tzinfo=datetime.timezone.utc)
    except ValueError as e:
        raise Refused(f"time is not a real date ({e})") from None
    return int(t.timestamp()) * 1000 + int(frac)


def _text(obj, key, required, pattern=None):
    value = obj.get(key, "")
    if key not in obj and required:
        raise Refused(f"{key} is missing")
    if not isinstance(value, str):
        raise Refused(f"{key} is not a string")
    if len(value) > LIMITS[key]:
        raise Refused(f"{key} is longer than {LIMITS[key]} characters")
    if required and not value:
        raise Refused(f"{key} is empty")
    if pattern is not None and value and not pattern.match(value):
        raise Refused(f"{key} holds characters other than letters, digits and . _ : -")
    return value


def check_line(line, received_ms):
    """One request line (bytes or text) -> a row dict, or raises Refused."""
    if isinstance(line, bytes):
        try:
            line = line.decode("utf-8")
        except UnicodeDecodeError:
            raise Refused("not UTF-8 text") from None
    try:
        obj = json.loads(line, parse_constant=_no_constants)
    except Refused:
        raise
    except (ValueError, RecursionError):
        raise Refused("not a JSON object") from None
    if not isinstance(obj, dict):
        raise Refused("not a JSON object")
    row = {
        "event_id": _text(obj, "event_id", True, ID_RE),
        "install_id": _text(obj, "install_id", True, ID_RE),
        "session_id": _text(obj, "session_id", False, ID_RE),
        "event": _text(obj, "event", True, NAME_RE),
        "level": _text(obj, "level", False),
        "build": _text(obj, "build", False, ID_RE),
        "platform": _text(obj, "platform", False, ID_RE),
    }
    if not isinstance(obj.get("time"), str):
        raise Refused("time is missing or not a string")
    row["time_ms"] = parse_time(obj["time"])
    success = obj.get("success")
    if success is not None and not isinstance(success, bool):
        raise Refused("success is not true or false")
    row["success"] = None if success is None else int(success)
    score = obj.get("score")
    if score is not None and (isinstance(score, bool) or not isinstance(score, (int, float)) or abs(score) > 1e15):
        raise Refused("score is not a number")
    row["score"] = None if score is None else float(score)
    extra = {k: v for k, v in obj.items() if k not in KNOWN}
    text = json.dumps(extra, sort_keys=True, ensure_ascii=True) if extra else ""
    if len(text) > MAX_EXTRA:
        raise Refused(f"unknown fields take more than {MAX_EXTRA} bytes")
    row["extra"] = text
    row["received_ms"] = received_ms
    return row


# ---------------------------------------------------------------- SQLite

SQLITE_SCHEMA = """
CREATE TABLE IF NOT EXISTS events(
  event_id TEXT PRIMARY KEY, install_id TEXT NOT NULL, session_id TEXT NOT NULL, time_ms INTEGER NOT NULL,
  event TEXT NOT NULL, level TEXT NOT NULL, success INTEGER, score REAL, build TEXT NOT NULL,
  platform TEXT NOT NULL, extra TEXT NOT NULL, received_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS events_by_install ON events(install_id, time_ms);
"""
SQLITE_INSERT = (f"INSERT OR IGNORE INTO events({', '.join(COLUMNS)}) "
                 f"VALUES({', '.join('?' for _ in COLUMNS)})")


def open_sqlite(path):
    db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    db.executescript(SQLITE_SCHEMA)
    return db


def insert_sqlite(db, rows):
    """Stores the rows in one transaction; returns how many were new (the rest were already there)."""
    db.execute("BEGIN IMMEDIATE")
    try:
        before = db.total_changes
        db.executemany(SQLITE_INSERT, [tuple(r[c] for c in COLUMNS) for r in rows])
        new = db.total_changes - before
        db.execute("COMMIT")
    except BaseException:
        db.execute("ROLLBACK")
        raise
    return new


def read_sqlite(path):
    """Every stored event (one per event id) as dicts with the report's columns."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        cur = db.execute("SELECT event_id, install_id, session_id, time_ms, event, level, success FROM events")
        return [dict(zip(("event_id", "install_id", "session_id", "time_ms", "event", "level", "success"), r))
                for r in cur]
    finally:
        db.close()


# ---------------------------------------------------------------- ClickHouse

TABLE_RE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)?\Z")


def check_table(name):
    if not TABLE_RE.match(name):
        raise ValueError(f"{name!r} is not a table name (database.table, letters, digits and _)")
    return name


def _utc(ms):
    return datetime.datetime.fromtimestamp(ms // 1000, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")


class ClickHouse:
    """ClickHouse's HTTP interface: the collector inserts rows with it, the report reads them."""

    def __init__(self, url, table="game.events", user=None, password=None, timeout=10):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or not parts.netloc:
            raise ValueError(f"{url!r} is not an http:// or https:// address")
        self.url = urllib.parse.urlunsplit((parts.scheme, parts.netloc, parts.path or "/", "", ""))
        self.table = check_table(table)
        self.timeout = timeout
        self.headers = {}
        if user:
            self.headers["X-ClickHouse-User"] = user
        if password:
            self.headers["X-ClickHouse-Key"] = password

    def query(self, sql, body=b"", settings=None):
        """Runs one statement (sent as the request's query parameter, the body holding its data)."""
        params = {"query": sql}
        params.update(settings or {})
        request = urllib.request.Request(f"{self.url}?{urllib.parse.urlencode(params)}", data=body,
                                         headers=self.headers, method="POST")
        with urllib.request.urlopen(request, timeout=self.timeout) as answer:
            return answer.read()

    def insert(self, rows):
        lines = []
        for r in rows:
            out = {c: r[c] for c in COLUMNS if c not in ("time_ms", "received_ms")}
            out["time"] = _utc(r["time_ms"])
            out["time_ms"] = r["time_ms"]
            out["received"] = _utc(r["received_ms"])
            lines.append(json.dumps(out, ensure_ascii=True))
        self.query(f"INSERT INTO {self.table} FORMAT JSONEachRow", ("\n".join(lines) + "\n").encode())

    def read(self):
        """Every stored event, one per event id: duplicates that the table's merges have not yet
        removed are folded here."""
        sql = (f"SELECT event_id, any(install_id) AS install_id, any(session_id) AS session_id, "
               f"any(time_ms) AS time_ms, any(event) AS event, any(level) AS level, any(success) AS success "
               f"FROM {self.table} GROUP BY event_id FORMAT JSONEachRow")
        rows = []
        for line in self.query(sql).splitlines():
            r = json.loads(line)
            r["time_ms"] = int(r["time_ms"])
            rows.append(r)
        return rows
