#!/usr/bin/env bash
# Files the trainer shares with other programs, with real trainers in a real terminal (tmux,
# no sound): two trainers on one settings file keep each other's new bests; a history held
# by another program's lock leaves the keyboard answering, and the rows that could not be
# written are counted after the end.
# Usage: shared_files_test.sh DOVIVOD2
set -euo pipefail
bin=$(realpath "$1")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='[ -n "$holder" ] && pkill -P "$holder" 2>/dev/null; kill $holder 2>/dev/null || true; rm -rf "$work"'
holder=
cd "$work"
printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' TEST TEST TEST TEST TEST > Calls.ped
# A dot of one tick (109.2 CPM); the stored bests are beaten by one right copy.
printf ' 800          1             50            40            0             ' > zovuvad3.cfg

# Both panes run a trainer on the same file; B's window is the second of the server.
tmux_start "cd '$work' && '$bin' --no-sound Calls.ped,3 2>b-err; echo \$? > b-status; sleep 60"
tmux -L "$tmux_server" new-window -t "=0:" \
  "cd '$work' && '$bin' --no-sound Calls.ped,3 2>a-err; echo \$? > a-status; sleep 60"
screenOf() { tmux -L "$tmux_server" capture-pane -p -t "=0:$1"; }
keysTo() {
  local window=$1
  shift
  tmux -L "$tmux_server" send-keys -t "=0:$window" "$@"
}
waitIn() {
  for _ in $(seq 300); do
    screenOf "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  screenOf "$1" >&2
  fail "window $1 never showed: $2"
}
start() {
  waitIn "$1" "Programma per trasmettere nominativi casuali"
  keysTo "$1" Enter
  waitIn "$1" "la confermi"
  keysTo "$1" s i Enter
  waitIn "$1" "Press enter to start"
  keysTo "$1" Enter
  sleep 3.5  # the pause of about a second and TEST at 109 CPM
}
# B (window 0) starts first and misses; A (window 1) copies right, stops; then B stops.
start 0
keysTo 0 x x x x Enter
waitIn 0 "Press enter to repeat"
start 1
keysTo 1 t e s t Enter
waitIn 1 "Press enter to repeat"
keysTo 1 n
for _ in $(seq 100); do [ -s a-status ] && break; sleep 0.05; done
[ "$(cat a-status)" = 0 ] || fail "A ended with $(cat a-status): $(cat a-err)"
keysTo 0 n
for _ in $(seq 100); do [ -s b-status ] && break; sleep 0.05; done
[ "$(cat b-status)" = 0 ] || fail "B ended with $(cat b-status): $(cat b-err)"
read -r tone dot evaluation speed score < zovuvad3.cfg || true  # no line end
[ "$evaluation" = 100 ] && [ "$speed" = 109.2 ] ||
  fail "A's bests are gone: $(cat zovuvad3.cfg)"
[ "$dot" = 1.01 ] || fail "the speed is not B's, who stopped last: $(cat zovuvad3.cfg)"
tmux -L "$tmux_server" kill-server
tmux_server=$tmux_server-history  # a server of its own: the old one may still be going down

# The history held by another program for the whole exercise: the answer is marked at once
# and the end says what was not recorded.
tmux_start "cd '$work' && '$bin' --no-sound --history-file h.tsv Calls.ped,3 2>h-err; echo \$? > h-status; sleep 60"
waitFor "Programma per trasmettere nominativi casuali"
# The history is made with the first answer; the holder makes it first.
flock -x h.tsv sleep 60 </dev/null >/dev/null 2>&1 &
holder=$!
sleep 0.3
cp h.tsv h-before
keys Enter
waitFor "la confermi"
keys s i Enter
waitFor "Press enter to start"
keys Enter
sleep 3.5
keys t e s t Enter
for _ in $(seq 20); do screen | grep -qF "Press enter to repeat" && break; sleep 0.05; done
screen | grep -qF "Press enter to repeat" || fail "the answer was not marked within a second"
keys n
for _ in $(seq 200); do [ -s h-status ] && break; sleep 0.05; done
[ "$(cat h-status)" = 0 ] || fail "ended with $(cat h-status)"
grep -qF "could not record 1 answer(s) in the history h.tsv: the file is locked by another program" \
  h-err || fail "stderr: $(cat h-err)"
cmp -s h.tsv h-before || fail "the history changed under the lock"
echo "shared files: ok"
