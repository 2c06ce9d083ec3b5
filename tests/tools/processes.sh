# Helpers of the script tests that run the project's commands, sourced by them:
# bounded waits, and the processes that a command leaves behind.

# ended PID: whether the child PID has ended (it waits to be reaped, or is gone).
ended() {
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 0
  line=${line##*") "}
  [ "${line%% *}" = Z ]
}

# wait_until SECONDS WHAT COMMAND [ARGS...]: polls until COMMAND succeeds. The
# bound only catches a hang: past it, says what it waited for and fails.
wait_until() {
  ticks=$(($1 * 10))
  what=$2
  shift 2
  tick=0
  until "$@"; do
    if [ "$tick" -ge "$ticks" ]; then
      echo "gave up waiting for $what" >&2
      return 1
    fi
    sleep 0.1
    tick=$((tick + 1))
  done
}

# left_behind TEXT [SESSION]: prints "PID COMMAND LINE" for every process whose
# environment holds TEXT, or that belongs to SESSION. The Wine server and
# Wine's background processes each start a session of their own, but keep the
# environment of what started them.
left_behind() {
  session=${2:-}
  grep -lszF -- "$1" /proc/[0-9]*/environ | while read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
  [ -n "$session" ] || return 0
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${line%% *}
    line=${line##*") "}
    # After the name: state, parent, process group, session.
    # shellcheck disable=SC2086
    set -- $line
    [ "$4" = "$session" ] && echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
  return 0
}

# nothing_left TEXT [SESSION]: whether left_behind finds nothing.
nothing_left() {
  [ -z "$(left_behind "$@")" ]
}
