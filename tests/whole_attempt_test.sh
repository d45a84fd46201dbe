#!/usr/bin/env bash
# The real trainer in a real terminal (a tmux pane of 80x25), without sound: the
# introduction, a first run that creates the settings, one whole attempt, and "n". Without
# --history nothing is written outside the current folder.
set -euo pipefail
bin=$(realpath "$1")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' TEST TEST TEST TEST TEST > "$work/Calls.ped"
mkdir "$work/home" "$work/data"

tmux_start "cd '$work' && HOME='$work/home' XDG_DATA_HOME='$work/data' '$bin' --no-sound Calls.ped,3; echo \$? > status; sleep 30"

waitFor "Programma per trasmettere nominativi casuali tratti da PED versione 4,"
waitFor "con adattamento automatico della velocità secondo gli errori inferiori"
keys Enter
waitFor "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:"
[ -f "$work/zovuvad3.cfg" ] || fail "the settings file was not created"
[ "$(wc -c < "$work/zovuvad3.cfg")" -eq 61 ] || fail "the new settings file is not 61 bytes"
keys 1 0 9 . 2 Enter
waitFor "Press enter to start"
[ "$(row 5)" = "  Velocita= 109 CPM" ] || fail "row 5: $(row 5)"
[ "$(row 6)" = "  Suono= 800 Migliore val.=  -999.00 Migliore vel.=   0 CPM" ] || fail "row 6: $(row 6)"
keys Enter
# The pause of about a second, then TEST at a dot of one tick (about 1.4 s).
sleep 3.5
keys t e s t Enter
waitFor "Press enter to repeat, n-enter to stop, frecce per cambiare velocità e suono"
[ "$(row 11)" = "              TEST                     Errori= 0" ] || fail "row 11: $(row 11)"
[ "$(row 17)" = "                   Tentativi=  1       Errori=  0       Valutazione=   100.00" ] \
  || fail "row 17: $(row 17)"
# The clock runs while the trainer waits.
sleep 1.5
row 23 | grep -qE '^ {59}[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$' || fail "no clock on row 23: $(row 23)"
keys n
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.05; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/status" 2>/dev/null)"
# The last screen stays readable after the end.
screen | grep -qF "Tentativi=  1" || fail "the last screen is gone"
# tone 800, dotTicks 1.0 - 0.01, evaluation 100, best speed 109.2, score 0
expected=$(printf '%-14s%-14s%-14s%-14s%-14s' ' 800 ' ' .99 ' ' 100 ' ' 109.2 ' ' 0 ')
[ "$(cat "$work/zovuvad3.cfg")" = "$expected" ] || fail "saved: [$(cat "$work/zovuvad3.cfg")]"
written=$(find "$work/home" "$work/data" -mindepth 1)
[ -z "$written" ] || fail "files written: $written"
echo "whole attempt: ok"
