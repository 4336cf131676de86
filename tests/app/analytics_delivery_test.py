#!/usr/bin/env python3
"""The game delivers its analytics to the loopback collector while the bot plays about ten levels:
every event arrives exactly once through a poor network (500s, a connection dropped half-way, an
answer lost after the batch was stored) and leaves prefs.db; with the Statistics switch off nothing
is sent; a kill while a post is in flight loses no committed event and counts none twice.

Usage: analytics_delivery_test.py GAME   (ctest runs it; about 10 s with the asan build)
"""
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import analytics_harness as h  # noqa: E402

GAME = None
FRAMES = 3600  # about ten levels of the bot at 1/60 s a frame


class Delivery(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="analytics-test-")
        self.dir = Path(self.tmp.name)
        self.collector = None

    def tearDown(self):
        if self.collector:
            self.collector.close()
        self.tmp.cleanup()

    def start_collector(self, *faults):
        self.collector = h.Collector("--sqlite", str(self.dir / "collected.db"), "--faults", ",".join(faults))
        return self.collector

    def test_every_event_arrives_once_through_a_poor_network(self):
        collector = self.start_collector("500", "500", "drop", "lost-answer")
        # The same run without delivery (runs of fixed frames repeat exactly) says what to expect.
        thread = threading.Thread(target=h.run_game, args=(GAME, self.dir / "reference", FRAMES))
        thread.start()
        h.run_game(GAME, self.dir / "data", FRAMES, collector.url)
        thread.join()
        expected = h.printed_events(GAME, self.dir / "reference")
        self.assertGreaterEqual(len(expected), 16, "the bot plays several levels")

        rows = h.collected(self.dir / "collected.db")
        self.assertEqual([h.essence(r) for r in rows], expected, "each event once, as the game queued it")
        self.assertEqual([r["seq"] for r in rows], list(range(1, len(expected) + 1)))
        self.assertEqual(len({r["install_id"] for r in rows}), 1)
        self.assertEqual(len({r["session_id"] for r in rows}), 1)
        self.assertTrue(all(r["platform"] and r["build"] for r in rows))
        self.assertEqual(h.queued(self.dir / "data"), [], "delivered events leave prefs.db")
        stats = collector.stats()
        self.assertGreater(stats["duplicates"], 0, "the batch whose answer was lost came again")
        self.assertEqual(stats["rejected"], 0)

    def test_nothing_is_sent_with_the_statistics_switch_off(self):
        collector = self.start_collector()
        data = self.dir / "data"
        h.run_game(GAME, data, 1)  # makes the store
        h.set_pref(data, "SettingAnalytics", 0)
        h.run_game(GAME, data, 1200, collector.url)
        self.assertEqual(collector.stats()["requests"], 0)
        self.assertEqual(h.queued(data), [], "nothing is queued while off")
        self.assertIsNone(h.pref(data, "AnalyticsInstallId"))

    def test_a_kill_during_delivery_loses_nothing_and_counts_nothing_twice(self):
        # The first post is stored but answered only after the game is dead.
        collector = self.start_collector("slow=20")
        data = self.dir / "data"
        game = subprocess.Popen(h.game_command(GAME, data, 100000, collector.url), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            h.wait_for(lambda: collector.stats()["stored"] > 0, 60, "the first post")
            time.sleep(1.0)  # the bot plays on while the post waits
        finally:
            game.send_signal(signal.SIGKILL)
            game.wait()
        left = h.queued(data)
        self.assertTrue(left, "the unanswered batch is still queued")
        h.run_game(GAME, data, 1200, collector.url)

        rows = h.collected(self.dir / "collected.db")
        seqs = [r["seq"] for r in rows]
        self.assertEqual(seqs, list(range(1, len(rows) + 1)), "every committed event once, across both runs")
        self.assertEqual(len({r["install_id"] for r in rows}), 1)
        self.assertEqual(len({r["session_id"] for r in rows}), 2)
        self.assertEqual(h.queued(data), [])
        # Every win moves LevelsText on in the frame that queues its report, so both are on disk together.
        wins = sum(1 for r in rows if r["event"] == "GameFinished" and r["success"])
        self.assertEqual(wins, h.pref(data, "LevelsText"))
        report = h.report(str(self.dir / "collected.db"))
        self.assertEqual(sum(r["wins"] for r in report), wins)
        self.assertEqual(sum(r["starts"] for r in report), sum(1 for r in rows if r["event"] == "GameStarted"))


if __name__ == "__main__":
    GAME = h.environment()
    unittest.main(verbosity=2)
