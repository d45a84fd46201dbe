#!/usr/bin/env bash
# A whole session through band conditions in the real trainer (--no-sound --band 3 --record):
# the history names the conditions and what each callsign met, the labels carry them, the
# recording holds noise around the callsigns, and the stored bests stay as they were.
set -euo pipefail
bin=$(realpath "$1")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'
cd "$work"

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' DL9XYZ OK1RR K1ABC G4XYZ PA3ABC > Calls.ped

tmux_start "cd '$work' && '$bin' --no-sound --band 3 --seed 123456789 --record s.wav \
--record-labels s.txt --history-file h.tsv Calls.ped,0; echo \$? > status; sleep 60"
waitFor "Programma per trasmettere nominativi casuali tratti da PED versione 4,"
keys Enter
waitFor "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:"
keys 1 5 0 Enter
waitFor "Press enter to start"
for n in 1 2; do
  keys Enter Enter
  waitFor "Tentativi=  $n "
done
keys n
for _ in $(seq 100); do [ -s status ] && break; sleep 0.05; done
[ "$(cat status)" = 0 ] || fail "exit status $(cat status)"
# The evaluation of the session does not replace the stored -999.
[ "$(cut -c29-42 zovuvad0.cfg)" = "-999          " ] || fail "saved: [$(cat zovuvad0.cfg)]"

header=$(grep -m1 '^session' h.tsv)
[ "$(echo "$header" | awk -F'\t' '{ print $NF }')" = band ] || fail "header: $header"
col() { awk -F'\t' -v name="$1" 'NR == 2 { for (i = 1; i <= NF; i++) if ($i == name) c = i; next }
                                 NR > 2 { print $c }' h.tsv; }
[ "$(col opts | sort -u)" = "no-sound,tone=sine,rise=5,band=3,snr=6,qsb=0.3,qrn=1,seed=123456789" ] \
  || fail "opts: $(col opts | sort -u)"
[ "$(col band | grep -c '^g_min=-\?[0-9.]*,g_mean=-\?[0-9.]*,crash=[0-9]*$')" -eq 2 ] \
  || fail "band: $(col band)"
[ "$(wc -l < s.txt)" -eq 2 ] || fail "labels: $(cat s.txt)"
[ "$(grep -c '\[band=3,snr=6,qsb=0.3,qrn=1,seed=123456789; g_min=' s.txt)" -eq 2 ] \
  || fail "labels: $(cat s.txt)"
# Noise before the first callsign: its label starts a second into the recording.
awk -F'\t' 'NR == 1 { exit !($1 > 0.99 && $1 < 1.01) }' s.txt || fail "labels: $(cat s.txt)"
rms=$(sox s.wav -n trim 0 0.9 stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "no noise before the callsign: rms $rms"
echo "band session: ok"
