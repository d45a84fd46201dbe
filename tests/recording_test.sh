#!/usr/bin/env bash
# The real trainer recording its session (--no-sound --record): the file decodes to the
# callsigns sent, the labels start on their first samples, a kill -9 leaves a readable file,
# an existing file is refused, and a refused start leaves no file.
set -euo pipefail
bin=$(realpath "$1")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'
cd "$work"

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' DL9XYZ OK1RR K1ABC G4XYZ PA3ABC > Calls.ped

# Starts a session with the options $1 and takes it to the first attempt, at 150 CPM.
start_session() {
  tmux_start "cd '$work' && '$bin' --no-sound $1 Calls.ped,0; echo \$? > status; sleep 60"
  waitFor "Programma per trasmettere nominativi casuali tratti da PED versione 4,"
  keys Enter
  waitFor "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:"
  keys 1 5 0 Enter
  waitFor "Press enter to start"
}
# One attempt: Enter for it, Enter as the (empty, wrong) answer, read once it is sent. The
# answer is typed once the answer input has begun: a key in the pause before the callsign
# would cut it short, and the sendings would no longer stand half a second apart.
attempt() {
  keys Enter
  waitForCursor 11 15
  keys Enter
  waitFor "Tentativi=  $1 "
}
# The samples of a sound file, one a line.
samples() { sox "$1" -t raw -e signed -b 16 -c 1 - | od -An -v -td2 -w2; }

# Characters at 200 CPM in the overall 150: the decoder reads the spacing too.
rm -f status
start_session "--farnsworth 200 --record s.wav --record-labels s.txt"
for n in 1 2 3; do attempt $n; done
keys n
for _ in $(seq 100); do [ -s status ] && break; sleep 0.05; done
[ "$(cat status)" = 0 ] || fail "exit status $(cat status)"
# With Farnsworth spacing the evaluation of -500 does not replace the stored -999.
[ "$(cut -c29-42 zovuvad0.cfg)" = "-999          " ] || fail "saved: [$(cat zovuvad0.cfg)]"

[ "$(soxi -r s.wav)" = 48000 ] && [ "$(soxi -c s.wav)" = 1 ] && [ "$(soxi -b s.wav)" = 16 ] \
  || fail "not 48 kHz 16-bit mono: $(soxi s.wav)"
[ "$(wc -l < s.txt)" -eq 3 ] || fail "labels: $(cat s.txt)"
sent=$(cut -f3 s.txt | cut -d: -f1 | tr '\n' ' ' | sed 's/ $//')
decoded=$( (morse2ascii s.wav 2>/dev/null || true) | tr -d '\0' | tr a-z A-Z | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$decoded" = "$sent" ] || fail "decoded [$decoded], sent [$sent]"
# The pause between callsigns, shortened to the default 2 s, is silence that no callsign
# holds: a sound after half a second of silence is the start of a sending.
starts=$(samples s.wav | awk '$1 != 0 { if (NR == 1 || NR - last > 24000) print NR - 1; last = NR }')
labels=$(cut -f1 s.txt | awk '{ printf "%.0f\n", $1 * 48000 }')
[ "$(echo "$starts" | wc -l)" -eq 3 ] || fail "sendings found at: $starts"
paste <(echo "$starts") <(echo "$labels") | awk '{ d = $1 - $2; if (d > 1 || d < -1) exit 1 }' \
  || fail "labels [$labels] do not start at the sendings [$starts]"

# Killed in the middle of the second callsign, the file still reads and holds the first, in
# the sine asked for (keyed hard: the decoder misreads soft edges).
tmux_stop
rm -f status zovuvad0.cfg
start_session "--tone sine --rise 0 --record k.wav"
attempt 1
first=$(row 12 | awk '{ print $1 }')
keys Enter
sleep 1.8
kill -9 "$(pgrep -P "$(pane_pid)" dovivod2)"
soxi k.wav > /dev/null || fail "soxi cannot read the file left by kill -9"
killed=$( (morse2ascii k.wav 2>/dev/null || true) | tr -d '\0' | tr a-z A-Z | tr -s ' \n' ' ' | sed 's/^ //')
[ "$(soxi -s k.wav)" -gt 0 ] && [[ $killed == "$first"* ]] \
  || fail "after kill -9: [$killed], the first callsign was $first"
# The sine's peak is 8000 x sqrt(2) of 32768: 0.345.
peak=$(sox k.wav -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.344 && p < 0.346) }' || fail "peak $peak is not the sine's"

# An existing file is refused before the terminal is taken over, and left as it was.
before=$(sha256sum < s.wav)
set +e
"$bin" --no-sound --record s.wav Calls.ped,0 < /dev/null > out.txt 2> err.txt
status=$?
set -e
[ $status -eq 1 ] || fail "an existing file gave status $status"
grep -q '^dovivod2: s.wav exists' err.txt || fail "stderr: $(cat err.txt)"
[ ! -s out.txt ] || fail "the terminal was taken over"
[ "$(sha256sum < s.wav)" = "$before" ] || fail "the existing file was changed"
# A start refused before the exercise (standard input not a terminal) makes none of the files,
# so that the next try is not refused for them.
set +e
"$bin" --no-sound --history-file h.tsv --record n.wav --record-labels n.txt Calls.ped,0 \
  < /dev/null > /dev/null 2> err.txt
status=$?
set -e
[ $status -eq 1 ] || fail "a refused start gave status $status"
for made in h.tsv n.wav n.txt; do [ ! -e $made ] || fail "a refused start left $made"; done
echo "recording: ok"
