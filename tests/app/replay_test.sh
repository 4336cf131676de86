#!/usr/bin/env bash
# A recorded run (scripted touches) replays headless to the same state hash; a replay on content
# that changed since the recording, a recording cut short or with one bit flipped, and one whose
# scene cannot load are refused with a message, a non-zero exit and no state hash.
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

# One flipped bit is refused by the checksum, with no state hash.
python3 - "$tmp/run.replay" "$tmp/flipped.replay" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 4
open(sys.argv[2], "wb").write(data)
PY
if "$game" --headless --assets "$tmp/assets" --replay "$tmp/flipped.replay" >"$tmp/flipped.out" 2>"$tmp/flipped.err"; then
  echo "a damaged recording was accepted"
  exit 1
fi
grep -q "checksum does not match" "$tmp/flipped.err" || { cat "$tmp/flipped.err"; exit 1; }
! grep -q "state_hash" "$tmp/flipped.out" || { echo "a damaged recording printed a state hash"; exit 1; }
echo "damaged recording refused: $(cat "$tmp/flipped.err")"

# A recording whose scene cannot load (signed again, as a file written so would be) fails with no
# state hash.
rm "$tmp/assets/notes.txt"
python3 - "$tmp/run.replay" "$tmp/noscene.replay" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
body = text[:text.rindex("checksum ")]
body = re.sub(r"^scene .*$", "scene gone", body, count=1, flags=re.M)
h = 1469598103934665603
for b in body.encode():
    h = ((h ^ b) * 1099511628211) % (1 << 64)
open(sys.argv[2], "w").write(body + "checksum %016x\n" % h)
PY
if "$game" --headless --assets "$tmp/assets" --replay "$tmp/noscene.replay" >"$tmp/noscene.out" 2>"$tmp/noscene.err"; then
  echo "a replay whose scene failed exited 0"
  exit 1
fi
! grep -q "state_hash" "$tmp/noscene.out" || { echo "a replay whose scene failed printed a state hash"; exit 1; }
grep -q "could not be replayed" "$tmp/noscene.err" || { cat "$tmp/noscene.err"; exit 1; }
echo "replay of a missing scene failed: $(tail -n 1 "$tmp/noscene.err")"
