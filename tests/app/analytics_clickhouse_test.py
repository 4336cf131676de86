#!/usr/bin/env python3
"""The collector stores a bot run into Debian's ClickHouse (started here on loopback, with a data
folder and a port of its own) and into SQLite at once, while one answer is lost so that a batch
arrives twice; the report reads the same numbers from both stores, although ClickHouse holds the
resent rows until its merges fold them.

Usage: analytics_clickhouse_test.py GAME   (ctest runs it; about 5 s with the asan build)
"""
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import analytics_harness as h  # noqa: E402

GAME = None
FRAMES = 3600

CONFIG = """<?xml version="1.0"?>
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
USERS = """<?xml version="1.0"?>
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
    def __init__(self, folder):
        binary = shutil.which("clickhouse-server") or "/usr/sbin/clickhouse-server"
        if not Path(binary).exists():
            raise RuntimeError("clickhouse-server is not installed (tools/setup-deps installs it)")
        (folder / "log").mkdir(parents=True)
        self.port = free_port()
        (folder / "config.xml").write_text(CONFIG.format(d=folder, port=self.port))
        (folder / "users.xml").write_text(USERS)
        self.log = open(folder / "log" / "stdout.log", "w")
        self.proc = subprocess.Popen([binary, f"--config-file={folder / 'config.xml'}"], cwd=folder, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.url = f"http://127.0.0.1:{self.port}/"
        h.wait_for(self.ready, 60, "ClickHouse to answer")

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


class ClickHouseStore(unittest.TestCase):
    def test_the_report_reads_the_same_numbers_from_clickhouse_and_sqlite(self):
        with tempfile.TemporaryDirectory(prefix="analytics-clickhouse-") as tmp:
            tmp = Path(tmp)
            server = ClickHouseServer(tmp / "clickhouse")
            collector = None
            try:
                collector = h.Collector("--sqlite", str(tmp / "collected.db"), "--clickhouse", server.url,
                                        "--faults", "ok,lost-answer")
                h.run_game(GAME, tmp / "data", FRAMES, collector.url)
                from_sqlite = h.report(str(tmp / "collected.db"))
                from_clickhouse = h.report("--clickhouse", server.url)
                self.assertEqual(from_clickhouse, from_sqlite)
                self.assertGreaterEqual(sum(r["wins"] for r in from_sqlite), 8, "the bot won several levels")

                stored = len(h.collected(tmp / "collected.db"))
                rows = int(server.query("SELECT count() FROM game.events"))
                self.assertGreater(rows, stored, "the resent batch is in ClickHouse twice")
                server.query("OPTIMIZE TABLE game.events FINAL")
                self.assertEqual(int(server.query("SELECT count() FROM game.events")), stored,
                                 "the table's merge folds the copies")
            finally:
                if collector:
                    collector.close()
                server.stop()


if __name__ == "__main__":
    GAME = h.environment()
    unittest.main(verbosity=2)
