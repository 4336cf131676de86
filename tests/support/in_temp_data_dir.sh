#!/bin/sh
# Runs a game command with --data-dir set to a fresh temp folder, removed afterwards, so that game
# runs started by ctest side by side never share a data folder. Usage: in_temp_data_dir.sh game [options]
dir=$(mktemp -d) || exit 1
"$@" --data-dir "$dir"
status=$?
rm -rf "$dir"
exit $status
