#!/usr/bin/env bash
# Runs a cross-built test program under wine, for ctest and for test
# discovery: run-under-wine.sh <wine> <program> [arguments...]
#
# Under load, about one start in a thousand ends before the program runs a
# line of its own: wine gives back code 1 and nothing is written, not even
# the test runner's greeting. Such a start is made again, at most twice. A
# program that ran, passed or failed, has written something, and its answer
# stands. What the program writes is passed on as it comes.
set -u
wine="$1"
shift
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  exec 3> >(tee "$out")
  stdoutCopy=$!
  exec 4> >(tee "$err" >&2)
  stderrCopy=$!
  "$wine" "$@" >&3 2>&4
  code=$?
  exec 3>&- 4>&-
  wait "$stdoutCopy" "$stderrCopy"
  if [[ $code -ne 1 || -s $out || -s $err ]]; then break; fi
  echo "run-under-wine: the program ended before it started; starting it again" >&2
done
exit "$code"
