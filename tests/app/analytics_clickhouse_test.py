#!/usr/bin/env python3
"""The collector stores a bot run into Debian's ClickHouse (started here on loopback, with a data
folder and a port of its own) and into SQLite at once, while one answer is lost so that a batch
arrives twice; the report reads the same numbers from both stores, although ClickHouse holds the
resent rows until its merges fold them.

Usage: analytics_clickhouse_test.py GAME   (ctest runs it; about 5 s with the asan build)
"""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import analytics_harness as h  # noqa: E402

GAME = None
FRAMES = 3600


class ClickHouseStore(unittest.TestCase):
    def test_the_report_reads_the_same_numbers_from_clickhouse_and_sqlite(self):
        with tempfile.TemporaryDirectory(prefix="analytics-clickhouse-") as tmp:
            tmp = Path(tmp)
            server = h.ClickHouseServer(tmp / "clickhouse")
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
