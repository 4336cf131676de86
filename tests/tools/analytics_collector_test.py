#!/usr/bin/env python3
"""The collector under bad input: every request gets a clear answer code, good lines of a mixed
batch are stored once, hostile text is stored as text (never run), and the server keeps serving.

Usage: analytics_collector_test.py   (ctest runs it; about a second)
"""
import http.client
import json
import socket
import sqlite3
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import analytics_harness as h  # noqa: E402


def line(**fields):
    event = {"event_id": "abc-s1-1", "install_id": "abc", "session_id": "s1", "time": "2024-06-01T10:00:00.123Z",
             "event": "GameStarted", "level": "0", "build": "b1", "platform": "linux"}
    event.update(fields)
    return json.dumps({k: v for k, v in event.items() if v is not None})


class Collector(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="collector-test-")
        cls.db = Path(cls.tmp.name) / "collected.db"
        cls.collector = h.Collector("--sqlite", str(cls.db), "--max-body", "65536")
        host, port = cls.collector.base.split("//", 1)[1].split(":")
        cls.address = (host, int(port))

    @classmethod
    def tearDownClass(cls):
        cls.collector.close()
        cls.tmp.cleanup()

    def post(self, body, content_type="application/x-ndjson", path="/events", method="POST", headers=None):
        conn = http.client.HTTPConnection(*self.address, timeout=10)
        try:
            all_headers = {"Content-Type": content_type} if content_type else {}
            all_headers.update(headers or {})
            data = body.encode() if isinstance(body, str) else body
            conn.request(method, path, body=data, headers=all_headers)
            answer = conn.getresponse()
            text = answer.read()
            return answer.status, json.loads(text) if text else None
        finally:
            conn.close()

    def rows(self):
        db = sqlite3.connect(f"file:{self.db}?mode=ro", uri=True)
        try:
            return {r[0]: r[1:] for r in db.execute("SELECT event_id, level, extra, score FROM events")}
        finally:
            db.close()

    def test_each_bad_request_gets_its_own_answer(self):
        cases = [
            ("another path", dict(body=line(), path="/admin"), 404),
            ("another method", dict(body=line(), method="PUT"), 405),
            ("another content type", dict(body=line(), content_type="application/x-www-form-urlencoded"), 415),
            ("a body over the limit", dict(body="x" * 70000), 413),
            ("more lines than a batch holds", dict(body="\n".join(line(event_id=f"n-{i}") for i in range(1001))), 413),
            ("an empty body", dict(body=""), 400),
            ("no line is JSON", dict(body="hello\n{not json"), 400),
            ("invalid UTF-8", dict(body=b"\xff\xfe{}"), 400),
        ]
        for name, request, status in cases:
            with self.subTest(name):
                code, _ = self.post(**request)
                self.assertEqual(code, status)
        # Without a length the body cannot be read: 411 (sent by hand, as clients always add one).
        with socket.create_connection(self.address, timeout=10) as s:
            s.sendall(b"POST /events HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                      b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
            self.assertIn(b" 411 ", s.recv(4096).split(b"\r\n", 1)[0] + b" ")
        code, _ = self.post("", method="GET", path="/health", content_type=None)
        self.assertEqual(code, 200, "still serving")

    def test_a_mixed_batch_stores_its_good_lines_and_says_which_it_refused(self):
        hostile = "0'); DROP TABLE events; --"
        refused = [
            "[1, 2, 3]",
            line(event_id="bad-nan", score=float("nan")),
            line(event_id="x'; DROP TABLE events; --"),
            line(event_id="no-time", time=None),
            line(event_id="bad-time", time="yesterday"),
            line(event_id="bad-day", time="2024-02-30T10:00:00.000Z"),
            line(event_id="bad-success", event="GameFinished", success="yes"),
            line(event_id="long-level", level="9" * 33),
            line(event_id="deep")[:-1] + ', "nest": ' + "[" * 5000 + "]" * 5000 + "}",
            line(event_id="many-extras", **{f"k{i}": "v" * 40 for i in range(60)}),
        ]
        good = [
            line(event_id="ok-1"),
            line(event_id="ok-1"),  # twice in one batch: once
            line(event_id="ok-2", event="GameFinished", success=True, score=3.0, level=hostile),
            line(event_id="ok-3", future_field={"a": [1, "b"]}),
        ]
        code, answer = self.post("\n".join(good[:2] + refused + good[2:]) + "\n", content_type="text/plain")
        self.assertEqual(code, 200)
        self.assertEqual(answer["stored"], 3)
        self.assertEqual(answer["rejected"], len(refused))
        self.assertEqual([e["line"] for e in answer["errors"]], list(range(3, 3 + min(len(refused), 10))))
        rows = self.rows()
        self.assertEqual(rows["ok-2"][0], hostile, "hostile text is stored as it came")
        self.assertEqual(rows["ok-2"][2], 3.0)
        self.assertEqual(json.loads(rows["ok-3"][1]), {"future_field": {"a": [1, "b"]}}, "unknown fields are kept")
        self.assertNotIn("deep", rows)

        code, answer = self.post(good[0] + "\n" + good[2])
        self.assertEqual((code, answer["stored"], answer["duplicates"]), (200, 0, 2), "a resent batch counts once")

    def test_the_browser_may_post_from_another_origin(self):
        conn = http.client.HTTPConnection(*self.address, timeout=10)
        conn.request("OPTIONS", "/events", headers={"Origin": "http://127.0.0.1:8080",
                                                     "Access-Control-Request-Method": "POST"})
        answer = conn.getresponse()
        answer.read()
        self.assertEqual(answer.status, 204)
        self.assertEqual(answer.getheader("Access-Control-Allow-Origin"), "*")
        conn.request("POST", "/events", body=line(event_id="web-1"), headers={"Content-Type": "text/plain"})
        answer = conn.getresponse()
        answer.read()
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.getheader("Access-Control-Allow-Origin"), "*")
        conn.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
