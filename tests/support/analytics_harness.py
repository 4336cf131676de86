"""What the analytics tests share: a collector on a free loopback port, game runs on their own
data folders, and reading what the game queued and what the collector stored."""
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
COLLECTOR = ROOT / "tools" / "analytics-collector"
REPORT = ROOT / "tools" / "analytics-report"


class Collector:
    """tools/analytics-collector on a free port of 127.0.0.1, stopped by close()."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([sys.executable, str(COLLECTOR), "--port", "0", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if "listening on " not in line:
            self.proc.kill()
            raise RuntimeError(f"the collector did not start: {line}{self.proc.stderr.read()}")
        self.url = line.split("listening on ", 1)[1].split(",", 1)[0]
        self.base = self.url.rsplit("/", 1)[0]

    def stats(self):
        with urllib.request.urlopen(self.base + "/stats", timeout=5) as answer:
            return json.loads(answer.read())

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


def game_command(game, data, frames, url=None):
    cmd = [str(game), "--headless", "--autoplay", "--frames", str(frames), "--data-dir", str(data)]
    if url is not None:
        cmd += ["--analytics-url", url]
    return cmd


def run_game(game, data, frames, url=None, timeout=300):
    result = subprocess.run(game_command(game, data, frames, url), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"the game exited with {result.returncode}:\n{result.stdout[-3000:]}")
    return result.stdout


def store(data):
    return sqlite3.connect(f"file:{Path(data) / 'prefs.db'}?mode=ro", uri=True)


def queued(data):
    """The events still queued in the data folder's prefs.db."""
    db = store(data)
    try:
        return db.execute("SELECT id, name, data FROM analytics_events ORDER BY id").fetchall()
    finally:
        db.close()


def pref(data, key):
    db = store(data)
    try:
        row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        return None if row is None else row[0]
    finally:
        db.close()


def set_pref(data, key, value):
    """Writes one key into a closed store (the game is not running)."""
    db = sqlite3.connect(str(Path(data) / "prefs.db"))
    try:
        db.execute("INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", (key, value))
        db.commit()
    finally:
        db.close()


def printed_events(game, data):
    """What `game --print-analytics` lists: (event, level, success, score) in queue order."""
    out = subprocess.run([str(game), "--print-analytics", "--data-dir", str(data)], stdout=subprocess.PIPE,
                         text=True, check=True, timeout=60).stdout
    return [essence(json.loads(line)) for line in out.splitlines() if line.strip()]


def essence(e):
    return (e["event"], e.get("level"), e.get("success"), e.get("score"))


def collected(db_path):
    """The collector's rows as dicts, in the order the game queued them (store id)."""
    db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
    db.row_factory = sqlite3.Row
    try:
        rows = [dict(r) for r in db.execute("SELECT * FROM events")]
    finally:
        db.close()
    for r in rows:
        r["seq"] = int(r["event_id"].rsplit("-", 1)[1])
        r["success"] = None if r["success"] is None else bool(r["success"])
    return sorted(rows, key=lambda r: r["seq"])


def report(*args):
    out = subprocess.run([sys.executable, str(REPORT), *args, "--json"], stdout=subprocess.PIPE, text=True,
                         check=True, timeout=60).stdout
    return json.loads(out)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def environment():
    """The game and a scratch folder, from the command line of the test (ctest passes them)."""
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} GAME")
    game = Path(sys.argv.pop(1)).resolve()
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    return game


CLICKHOUSE_CONFIG = """<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>{d}/log/server.log</log><errorlog>{d}/log/error.log</errorlog></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>{port}</http_port>
  <path>{d}/data/</path>
  <tmp_path>{d}/tmp/</tmp_path>
  <user_files_path>{d}/user_files/</user_files_path>
  <format_schema_path>{d}/format_schemas/</format_schema_path>
  <users_config>users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>268435456</mark_cache_size>
</yandex>
"""
CLICKHOUSE_USERS = """<?xml version="1.0"?>
<yandex>
  <profiles><default><max_memory_usage>2000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks><profile>default</profile>
    <quota>default</quota></default></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ClickHouseServer:
    """Debian's clickhouse-server on 127.0.0.1 with a folder and an HTTP port of its own (no native
    port), stopped by stop()."""

    def __init__(self, folder):
        binary = shutil.which("clickhouse-server") or "/usr/sbin/clickhouse-server"
        if not Path(binary).exists():
            raise RuntimeError("clickhouse-server is not installed (tools/setup-deps installs it)")
        folder = Path(folder)
        (folder / "log").mkdir(parents=True)
        self.port = free_port()
        (folder / "config.xml").write_text(CLICKHOUSE_CONFIG.format(d=folder, port=self.port))
        (folder / "users.xml").write_text(CLICKHOUSE_USERS)
        self.log = open(folder / "log" / "stdout.log", "w")
        self.proc = subprocess.Popen([binary, f"--config-file={folder / 'config.xml'}"], cwd=folder, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.url = f"http://127.0.0.1:{self.port}/"
        wait_for(self.ready, 60, "ClickHouse to answer")

    def ready(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"clickhouse-server exited with {self.proc.returncode}")
        try:
            with urllib.request.urlopen(self.url + "ping", timeout=1) as answer:
                return answer.status == 200
        except OSError:
            return False

    def query(self, sql):
        request = urllib.request.Request(self.url, data=sql.encode(), method="POST")
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.read().decode().strip()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
