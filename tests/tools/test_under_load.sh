#!/bin/sh
# tools/test-under-load leaves nothing behind, however it ends:
#   test_under_load.sh CASE TOOLS UNTIL_TOLD PARENT
# CASE: no_test_picked, a ctest pattern that picks no test, which fails the
# run; sigint_to_group (Ctrl-C), sigterm or sighup, sent to the script while
# a test runs. Then it must end, with its run failed or with the signal's
# code, and leave no process, no prefix and no file of its own.
# The suite is a build tree of this test's own with one test, a Windows
# program that runs until it is killed: the script neither builds nor runs
# itself. TMPDIR is this test's directory, whose path every process that the
# script starts carries in its environment (as TMPDIR, or in the prefix's
# path for Wine's processes), the Wine server's included.
set -u
case=$1
tools=$2
program=$3
work=$(mktemp -d "$4/test_under_load.XXXXXX")
. "$(dirname "$0")/processes.sh"

script=""
cleanup() {
  if [ -n "$script" ] && ! ended "$script"; then kill -KILL "-$script" 2>/dev/null; fi
  for pid in $(left_behind "$work" "$script" | cut -d' ' -f1); do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

faults=""
fault() {
  faults="$faults$*
"
}

mkdir "$work/tree"
# The prefix that the launcher is given here must go unused: the run's own
# prefix takes its place.
cat >"$work/tree/CTestTestfile.cmake" <<TREE
add_test(until_told "$tools/wine-run" "$work/unused-prefix" "$program" "$work/started" "$work/never")
TREE

case $case in
  no_test_picked) expected=1 ;;
  sigint_to_group) expected=130 ;;
  sigterm) expected=143 ;;
  sighup) expected=129 ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
if [ "$case" = no_test_picked ]; then set -- -- -R NoSuchTest; else set --; fi
# In a session of its own, as a command started from a terminal, and so with
# SIGINT handled, where this shell's background job would ignore it.
TMPDIR=$work VK_BUILD_DIR=$work/tree env --default-signal=INT setsid "$tools/test-under-load" -n 1 -b 1 "$@" \
  >"$work/out" 2>"$work/err" &
script=$!

if [ "$case" != no_test_picked ]; then
  started() { [ -e "$work/started" ] || ended "$script"; }
  wait_until 1500 "the test to start" started
  if [ -e "$work/started" ]; then
    case $case in
      sigint_to_group) kill -INT "-$script" ;;
      sigterm) kill -TERM "$script" ;;
      sighup) kill -HUP "$script" ;;
    esac
  else
    fault "the test never started"
  fi
fi

if wait_until 600 "tools/test-under-load to end" ended "$script"; then
  rc=0
  wait "$script" || rc=$?
  [ "$rc" -eq "$expected" ] || fault "exit code $rc, expected $expected"
  if [ "$case" = no_test_picked ]; then
    grep -q '^{"runs":1,"passed":0,"failed":1,' "$work/out" ||
      fault "the run was not counted as failed: $(cat "$work/out")"
    [ -s "$work/tree/test-under-load-1.log" ] || fault "the failed run's output was not kept"
  fi
  wait_until 120 "the command's processes to end" nothing_left "$work" "$script" ||
    fault "left running:
$(left_behind "$work" "$script")"
  left=""
  for entry in "$work"/* "$work"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      tree | out | err | started) ;;
      *) left="$left ${entry##*/}" ;;
    esac
  done
  [ -z "$left" ] || fault "left in TMPDIR:$left"
else
  fault "it did not end"
fi

if [ -n "$faults" ]; then
  printf 'tools/test-under-load, %s:\n%sIts standard error:\n%s\n' "$case" "$faults" "$(cat "$work/err")" >&2
  exit 1
fi
