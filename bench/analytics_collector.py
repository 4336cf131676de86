#!/usr/bin/env python3
"""Throughput of tools/analytics-collector on loopback: clients post batches of 100 new events as
fast as the answers come, for a few seconds, into SQLite and then into ClickHouse (Debian's
clickhouse-server, started here on a port of its own). Prints events per second for each store.

    bench/analytics_collector.py [--seconds 5] [--clients 4]
"""
import argparse
import http.client
import json
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
import analytics_harness as h  # noqa: E402

BATCH = 100


def batch(client, number):
    lines = []
    for i in range(BATCH):
        n = number * BATCH + i
        lines.append(json.dumps({
            "event_id": f"bench{client}-s-{n}", "install_id": f"bench{client}", "session_id": "s",
            "time": "2024-06-01T10:00:00.123Z", "event": "GameFinished" if n % 2 else "GameStarted",
            "level": str(n % 30), "success": True, "score": 3.0, "build": "b", "platform": "linux"}))
    return ("\n".join(lines) + "\n").encode()


def measure(collector, seconds, clients):
    host, port = collector.base.split("//", 1)[1].split(":")
    stored = [0] * clients
    stop = time.monotonic() + seconds

    def client(k):
        conn = http.client.HTTPConnection(host, int(port), timeout=30)
        number = 0
        while time.monotonic() < stop:
            conn.request("POST", "/events", body=batch(k, number), headers={"Content-Type": "application/x-ndjson"})
            answer = conn.getresponse()
            body = json.loads(answer.read())
            if answer.status != 200:
                raise RuntimeError(f"collector answered {answer.status}: {body}")
            stored[k] += body["stored"]
            number += 1
        conn.close()

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(stored) / (time.monotonic() - start)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--clients", type=int, default=4)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="collector-bench-") as tmp:
        tmp = Path(tmp)
        collector = h.Collector("--sqlite", str(tmp / "bench.db"))
        try:
            rate = measure(collector, args.seconds, args.clients)
        finally:
            collector.close()
        print(f"sqlite: {rate:,.0f} events/s ({args.clients} clients, batches of {BATCH})")
        server = h.ClickHouseServer(tmp / "clickhouse")
        try:
            collector = h.Collector("--clickhouse", server.url)
            try:
                rate = measure(collector, args.seconds, args.clients)
            finally:
                collector.close()
            print(f"clickhouse: {rate:,.0f} events/s ({args.clients} clients, batches of {BATCH}); "
                  f"{server.query('SELECT count() FROM game.events')} rows stored")
        finally:
            server.stop()


if __name__ == "__main__":
    main()
