#!/usr/bin/env bash
# A session keyed by a human fist in the real trainer (--no-sound --fist 2, no --seed): the
# screen says the bests stay, the history names the fist with the seed the clock gave, and each
# row the ratio its callsign got. A level out of range is refused, with the help's hint and
# status 2, in a pane the trainer never took.
# Usage: fist_session_test.sh DOVIVOD2
set -euo pipefail
bin=$(realpath "$1")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'
cd "$work"

tmux_start "cd '$work' && '$bin' --fist 4 Calls.ped,3 2> err; echo \$? > status; sleep 60"
for _ in $(seq 100); do [ -s status ] && break; sleep 0.05; done
[ "$(cat status)" = 2 ] || fail "exit status $(cat status)"
[ "$(cat err)" = "dovivod2: --fist must be a level of 0 to 3 or bug, not '4'
Try 'dovivod2 --help'." ] || fail "stderr: $(cat err)"
[ -z "$(screen | tr -d ' \n')" ] || fail "the terminal was taken"
tmux_stop
rm -f status

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' DL9XYZ OK1RR K1ABC G4XYZ PA3ABC > Calls.ped
tmux_start "cd '$work' && '$bin' --no-sound --fist 2 --history-file h.tsv Calls.ped,3; \
echo \$? > status; sleep 60"
sessionKeepingTheBests 150 2

# Each row under the band column's header, the file's header again after it.
for line in 3 6; do
  [ "$(sed -n ${line}p h.tsv)" = "$(sed -n 2p h.tsv)"$'\tband' ] || fail "history: $(cat h.tsv)"
  [ "$(sed -n $((line + 2))p h.tsv)" = "$(sed -n 2p h.tsv)" ] || fail "history: $(cat h.tsv)"
done
[ "$(wc -l < h.tsv)" -eq 8 ] || fail "history: $(cat h.tsv)"
opts=$(sed -n '4p;7p' h.tsv | awk -F'\t' '{ print $17 }' | sort -u)
[[ "$opts" =~ ^no-sound,fist=2,seed=[0-9]+$ ]] || fail "opts: $opts"
[ "$opts" != "no-sound,fist=2,seed=0" ] || fail "the seed is not the clock's: $opts"
ratios=$(sed -n '4p;7p' h.tsv | awk -F'\t' '{ print $18 }')
[ "$(echo "$ratios" | grep -c '^ratio=[23]\.[0-9][0-9]$')" -eq 2 ] || fail "band: $ratios"
echo "fist session: ok"
