# Sourced by the shell end-to-end tests.  scratch NAME makes $tmp, a
# temporary directory of the test's own, and names $sock, a private tmux
# socket; when the test ends the socket's server is stopped and $tmp
# removed.  fail counts failures in $fails; screen and wait_screen read the
# window "t" of the server on $sock; wait_until waits for any condition.

scratch() {
  tmp=$(mktemp -d "/tmp/$1.XXXXXX")
  sock="$1-$$"
  trap scratch_cleanup EXIT
}

scratch_cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$tmp"
}

fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}

screen() { tmux -L "$sock" capture-pane -p -t t 2>/dev/null; }

# wait_until TENTHS COMMAND...: status 0 once COMMAND succeeds, 1 when it
# has not within TENTHS tenths of a second.
wait_until() {
  local tenths=$1 i
  shift
  for i in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# screen_shows TEXT: the screen shows TEXT somewhere.
screen_shows() { screen | grep -qF -- "$1"; }

# wait_screen TEXT [TENTHS]: status 0 once the screen shows TEXT, 1 when it
# has not within TENTHS tenths of a second (default 100).
wait_screen() { wait_until "${2:-100}" screen_shows "$1"; }
