#!/usr/bin/env bash
# The trainer's answer history in a real terminal (tmux, no sound): a file that cannot be
# appended to is refused before the terminal is touched; --history finds its folder through
# XDG_DATA_HOME; a trainer killed with SIGKILL leaves every answer it marked readable.
# Usage: history_test.sh DOVIVOD2 DOVIVOD2-STATS
set -euo pipefail
bin=$(realpath "$1")
stats=$(realpath "$2")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'
cd "$work"
printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' TEST TEST TEST TEST TEST > Calls.ped

# Refused: a path under a plain file. The message comes on stderr, nothing on stdout.
touch plain
status=0
"$bin" --no-sound --history-file plain/history.tsv Calls.ped,3 </dev/null >out 2>err || status=$?
[ "$status" = 1 ] || fail "exit status $status for an unwritable history"
[ ! -s out ] || fail "the terminal was touched: $(od -c out | head -3)"
grep -q 'plain/history.tsv' err || fail "no message naming the file: $(cat err)"
[ ! -e zovuvad3.cfg ] || fail "the exercise started"

# Refused, with the same care: a file of another format (the callsign file itself, a
# history of another version, another program's table), a FIFO without a reader (not waited
# for), a folder with its reason. Every file is left byte for byte.
printf '# dovivod2 history v2\nsession\tother\n' > v2.tsv
printf 'name,value\nx,1\n' > table.csv
mkfifo fifo
mkdir folder
for target in Calls.ped v2.tsv table.csv fifo folder; do
  [ -f "$target" ] && before=$(md5sum < "$target")
  status=0
  timeout 10 "$bin" --no-sound --history-file "$target" Calls.ped,3 </dev/null >out 2>err ||
    status=$?
  [ "$status" = 1 ] || fail "exit status $status for the history $target: $(cat err)"
  [ ! -s out ] || fail "the terminal was touched for $target: $(od -c out | head -3)"
  grep -q "$target" err || fail "no message naming $target: $(cat err)"
  [ ! -f "$target" ] || [ "$(md5sum < "$target")" = "$before" ] || fail "$target was changed"
done
grep -q 'Is a directory' err || fail "no reason for the folder: $(cat err)"
status=0
"$bin" --no-sound --history-file '' Calls.ped,3 </dev/null >out 2>err || status=$?
[ "$status" = 2 ] || fail "exit status $status for an empty history file name: $(cat err)"
[ ! -e zovuvad3.cfg ] || fail "the exercise started"

# --history with XDG_DATA_HOME; two answers (one repeated), then SIGKILL while waiting.
tmux_start "cd '$work' && XDG_DATA_HOME='$work/data' '$bin' --no-sound --history Calls.ped,3; sleep 30"
waitFor "Programma per trasmettere nominativi casuali"
keys Enter
waitFor "INSERISCI LA VELOCITA'"
keys 1 0 9 . 2 Enter
waitFor "Press enter to start"
keys Enter
# The pause of about a second, then TEST for about 1.4 s: the first key while it sounds.
sleep 1.6
keys t
sleep 1.9
keys e s x Enter  # one error: the same callsign again
sleep 5
keys t e s t Enter
waitFor "Press enter to repeat"
trainer=$(pgrep -P "$(pane_pid)" -x dovivod2)
kill -9 "$trainer"
history=data/dovivod2/history.tsv
[ -f "$history" ] || fail "no history in $history"
[ "$(head -1 "$history")" = "# dovivod2 history v1" ] || fail "first line: $(head -1 "$history")"
rows=$(grep -vc '^#' "$history")
[ "$rows" = 3 ] || fail "$rows lines besides the format line: $(cat "$history")"
awk -F'\t' '!/^#/ && NF != 17 { exit 1 }' "$history" || fail "a row without 17 fields"
# first_ms (16) before the end of the last tone, rt_ms (15) after it.
first=$(sed -n 3p "$history" | cut -f16)
rt=$(sed -n 3p "$history" | cut -f15)
[ "$first" -lt -100 ] && [ "$rt" -gt 100 ] || fail "first_ms $first, rt_ms $rt"
"$stats" --history-file "$history" --csv >csv 2>stats-err || fail "stats: $(cat stats-err)"
[ ! -s stats-err ] || fail "stats warned: $(cat stats-err)"
# One attempt, answered right on its second hearing: no error counted, not complete.
[ "$(sed -n 2p csv | cut -d, -f2-5)" = "Calls.ped,3,1,0" ] || fail "csv: $(cat csv)"
[ "$(sed -n 2p csv | cut -d, -f12)" = 0 ] || fail "csv: $(cat csv)"
echo "history: ok"
