#!/usr/bin/env python3
"""A disk that fills up under a bot run and then heals.

The bot plays (`--headless --autoplay`, a fixed number of frames) on a data folder on a small
tmpfs; a moment into the run another writer fills the tmpfs and keeps it full (it takes every byte
that is freed) for a few seconds, then deletes its file. The same run on a normal folder, side by
side, is the reference: headless runs are deterministic, so at quit the store in memory holds the
same keys and events in both. The test passes when the run on the tmpfs exits 0 and its prefs.db
holds exactly the reference's keys and events (their times aside), and the log says once that
saving stopped and once that it resumed.

Prints the bot's resident memory and CPU time while the disk was full and before, for the record.
Exits 77 (skipped) where a tmpfs cannot be mounted (not root, or no mount namespace).
Usage: disk_full_test.py GAME [--frames N]
"""

import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
FILL_AFTER = 1.5  # seconds of the run before the disk fills
FULL_FOR = 3.0    # seconds it stays full, at least: it stays full until the game says saving stopped
LONGEST_FULL = 120.0  # a game starved of CPU on a loaded machine may take long to commit again


def mount_tmpfs(folder, size):
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return result.returncode == 0, result.stderr.strip()


def stored(folder):
    """(keys with their SQL-quoted values, events as (id, name, data)) of folder/prefs.db. An
    event's time and its run's random session id differ between two runs and are left out."""
    db = sqlite3.connect(f"file:{folder}/prefs.db?mode=ro", uri=True)
    try:
        keys = db.execute("SELECT key, quote(value) FROM prefs ORDER BY key").fetchall()
        rows = db.execute("SELECT id, name, data FROM analytics_events ORDER BY id").fetchall()
    finally:
        db.close()
    events = []
    for id, name, data in rows:
        values = json.loads(data)
        values.pop("session", None)
        events.append((id, name, json.dumps(values, sort_keys=True)))
    return keys, events


def sample(pid):
    """(resident kB, CPU seconds) of `pid`, or None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return rss, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, StopIteration, ValueError, IndexError):
        return None


def fill_and_hold(folder, seconds, pid, stopped):
    """Fills `folder` and keeps it full, taking every byte freed, for `seconds` and until the
    `stopped` event is set (the game said saving stopped) or it has ended; returns the bot's
    samples meanwhile and the seconds it was full."""
    samples = []
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    chunk = b"\0" * 4096
    start = time.monotonic()
    next_sample = start

    def holding():
        held = time.monotonic() - start
        return held < LONGEST_FULL and (held < seconds or not stopped.is_set()) and samples[-1:] != [None]

    try:
        while holding():
            try:
                os.write(fd, chunk)
            except OSError:
                time.sleep(0.002)
            if time.monotonic() >= next_sample:
                samples.append(sample(pid))
                next_sample += 0.25
    finally:
        os.close(fd)
    return samples, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("--frames", type=int, default=30000)
    args = parser.parse_args()
    top = tempfile.mkdtemp(prefix="disk-full-test-")
    small, normal = os.path.join(top, "small"), os.path.join(top, "normal")
    os.makedirs(small)
    mounted, why = mount_tmpfs(small, "200k")
    if not mounted:
        shutil.rmtree(top, ignore_errors=True)
        print(f"disk-full test skipped: cannot mount a tmpfs here ({why})")
        return SKIP
    problems = []
    try:
        run = [args.game, "--headless", "--autoplay", "--frames", str(args.frames), "--data-dir"]
        reference = subprocess.Popen(run + [normal], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bot = subprocess.Popen(run + [small], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        err_lines = []
        stopped = threading.Event()

        def read_log():
            for line in bot.stderr:
                err_lines.append(line)
                if "prefs: saving stopped" in line:
                    stopped.set()

        reader = threading.Thread(target=read_log, daemon=True)
        reader.start()
        started = time.monotonic()
        while time.monotonic() - started < FILL_AFTER and bot.poll() is None:
            time.sleep(0.05)
        before = sample(bot.pid)
        full, held = fill_and_hold(small, FULL_FOR, bot.pid, stopped)
        after = sample(bot.pid)
        os.unlink(os.path.join(small, "filler"))
        if bot.poll() is not None or None in full or before is None or after is None:
            problems.append("the run ended before the disk was freed: give it more --frames")
        bot.wait(timeout=600)
        reader.join(timeout=60)
        err = "".join(err_lines)
        reference.wait(timeout=600)
        if bot.returncode != 0:
            problems.append(f"the run on the disk that filled exited with status {bot.returncode}")
        if reference.returncode != 0:
            problems.append(f"the reference run exited with status {reference.returncode}")
        lines = [line for line in err.splitlines() if line.startswith("[") and "prefs:" in line]
        stops = [line for line in lines if "prefs: saving stopped" in line]
        resumes = [line for line in lines if "prefs: saving resumed" in line]
        if len(stops) != 1 or len(resumes) != 1:
            problems.append(f"{len(stops)} lines say saving stopped and {len(resumes)} that it resumed, not 1 and 1")
        others = [line for line in lines if line not in stops and line not in resumes]
        problems += [f"unexpected line: {line}" for line in others[:3]]
        keys, events = stored(small)
        want_keys, want_events = stored(normal)
        if keys != want_keys:
            diff = sorted(set(keys) ^ set(want_keys))[:4]
            problems.append(f"the store differs from the reference's: {diff}")
        if events != want_events:
            problems.append(f"the analytics queue differs: {len(events)} events, the reference has {len(want_events)}")
        rss = [s[0] for s in full if s]
        if before and after and rss:
            cpu_full = (after[1] - before[1]) / held
            print(f"figures: {len(keys)} keys and {len(events)} events as in the reference; while full for "
                  f"{held:.1f} s: resident {min(rss) // 1024}-{max(rss) // 1024} MB (before {before[0] // 1024} "
                  f"MB), CPU {cpu_full:.0%} of a core; log: {stops[0] if stops else '-'} / "
                  f"{resumes[0] if resumes else '-'}")
    finally:
        subprocess.run(["umount", "-l", small], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(top, ignore_errors=True)
    for problem in problems:
        print(f"FAIL: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
