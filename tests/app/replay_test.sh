#!/usr/bin/env bash
# A recorded run (scripted touches) replays headless to the same state hash, and a replay on
# content that changed since the recording is refused with a message and a non-zero exit.
# Usage: replay_test.sh GAME SOURCE_DIR
set -euo pipefail
game=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/assets" "$tmp/assets"

"$game" --headless --assets "$tmp/assets" --data-dir "$tmp/data" --frames 240 \
  --input "$src/tests/support/data/bot/aim_and_release.txt" --record "$tmp/run.replay" >"$tmp/record.out"
recorded=$(tail -n 1 "$tmp/record.out")
case "$recorded" in state_hash=*) ;; *) echo "recording did not end with a state hash: $recorded"; exit 1 ;; esac

"$game" --headless --assets "$tmp/assets" --replay "$tmp/run.replay" >"$tmp/replay.out"
replayed=$(tail -n 1 "$tmp/replay.out")
if [ "$recorded" != "$replayed" ]; then
  echo "replay ended elsewhere: recorded $recorded, replayed $replayed"
  exit 1
fi
echo "replay matches: $replayed"

echo "a level designer's note" >"$tmp/assets/notes.txt"
if "$game" --headless --assets "$tmp/assets" --replay "$tmp/run.replay" >"$tmp/changed.out" 2>"$tmp/changed.err"; then
  echo "a replay on changed content was accepted"
  exit 1
fi
grep -q "recorded on other content" "$tmp/changed.err" || { cat "$tmp/changed.err"; exit 1; }
echo "changed content refused: $(cat "$tmp/changed.err")"

# A recording cut short (the game killed while writing) is refused too.
head -n 20 "$tmp/run.replay" >"$tmp/cut.replay"
if "$game" --headless --assets "$tmp/assets" --replay "$tmp/cut.replay" >/dev/null 2>"$tmp/cut.err"; then
  echo "a cut recording was accepted"
  exit 1
fi
echo "cut recording refused: $(cat "$tmp/cut.err")"
