#!/bin/sh
# Two commands in one Wine prefix, as an open editor and a test run beside it:
# the Windows program that the first keeps running survives the end of the
# second, and the prefix's Wine server ends with the first, the last to use it.
#   shared_prefix.sh TOOLS UNTIL_TOLD PARENT
# TOOLS is the project's tools/, UNTIL_TOLD the program, PARENT the directory
# that the test's own one is made in.
set -u
tools=$1
program=$2
work=$(mktemp -d "$3/shared_prefix.XXXXXX")
. "$(dirname "$0")/processes.sh"
prefix=$work/prefix

first=""
cleanup() {
  : >"$work/stop"
  if [ -n "$first" ]; then wait_until 60 "the first command to end" ended "$first"; fi
  for pid in $(left_behind "$prefix" | cut -d' ' -f1); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

faults=""
fault() {
  faults="$faults$*
"
}

# with_program NAME STOP TMPDIR: a command that holds the prefix while
# until_told runs there, its standard output in NAME.out and its error in
# NAME.err. Commands started from other shells may have other TMPDIRs.
with_program() {
  TMPDIR=$3 "$tools/wine-prefix" with "$prefix" \
    "$tools/wine-run" "$prefix" "$program" "$work/$1.started" "$2" >"$work/$1.out" 2>"$work/$1.err"
}

# finish PID NAME: waits for the command NAME, started as PID, and tells
# whether its program ran until it was told to end.
finish() {
  if ! wait_until 600 "the $2 command to end" ended "$1"; then
    fault "the $2 command did not end"
    return
  fi
  rc=0
  wait "$1" || rc=$?
  # The console of a Windows program ends its lines with CR LF.
  out=$(tr -d '\r' <"$work/$2.out")
  if [ "$rc" -ne 0 ] || [ "$out" != "told to end" ]; then
    fault "the $2 command's program was not told to end: code $rc, output [$out], error [$(cat "$work/$2.err")]"
  fi
}

mkdir "$work/tmp1" "$work/tmp2"
with_program first "$work/stop" "$work/tmp1" &
first=$!
first_started() { [ -e "$work/first.started" ] || ended "$first"; }
wait_until 1500 "the first command's program to start" first_started
if [ -e "$work/first.started" ]; then
  : >"$work/second.stop"
  with_program second "$work/second.stop" "$work/tmp2" &
  finish $! second
  : >"$work/stop"
  finish "$first" first
  first=""
  wait_until 120 "the prefix's processes to end" nothing_left "$prefix" ||
    fault "still running in the prefix once both commands ended:
$(left_behind "$prefix")"
else
  fault "the first command's program never started: $(cat "$work/first.err")"
fi

if [ -n "$faults" ]; then
  printf 'Two commands in one prefix:\n%s' "$faults" >&2
  exit 1
fi
