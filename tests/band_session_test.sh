#!/usr/bin/env bash
# A whole session through band conditions in the real trainer (--no-sound --band 3 --record),
# appended to a history of before the band column: the screen says the bests stay, the history
# names the conditions and what each callsign met (its interfering station among it), the
# labels carry them, the recording holds the band's noise in the pause before the first
# callsign, the stored bests stay as they were, and dovivod2-stats reads the older rows and the
# new ones without a warning, the new ones' characters by the fade each met.
# Usage: band_session_test.sh DOVIVOD2 DOVIVOD2-STATS
set -euo pipefail
bin=$(realpath "$1")
stats=$(realpath "$2")

source "$(dirname "$0")/tmux_driver.sh"

work=$(mktemp -d)
on_exit='rm -rf "$work"'
cd "$work"

printf '%-12s    %-12s    %-12s    %-12s    %-12s    ' DL9XYZ OK1RR K1ABC G4XYZ PA3ABC > Calls.ped
# A history as the trainer wrote it before the band column.
printf '# dovivod2 history v1\n' > h.tsv
printf 'session\ttime\tlist\tmaxerr\tattempt\trep\tsent\ttyped\terrors\tfinal\tdot\tcpm\ttone\tpoints\trt_ms\tfirst_ms\topts\n' >> h.tsv
printf '2026-03-01T09:30:00Z-7\t2026-03-01T09:30:08.916Z\tCalls.ped\t0\t1\t1\tK1ABC\tK1ABC\t0\t1\t1.82\t60\t800\t1\t812\t-40\tno-sound\n' >> h.tsv

tmux_start "cd '$work' && '$bin' --no-sound --band 3 --seed 123456789 --record s.wav \
--record-labels s.txt --history-file h.tsv Calls.ped,0; echo \$? > status; sleep 60"
sessionKeepingTheBests 150 2
# The evaluation of the session does not replace the stored -999.
[ "$(cut -c29-42 zovuvad0.cfg)" = "-999          " ] || fail "saved: [$(cat zovuvad0.cfg)]"

# The older row, then each answer's row under the band's header, with the file's header again
# after it.
band_header="$(sed -n 2p h.tsv)"$'\tband'
for line in 4 7; do
  [ "$(sed -n ${line}p h.tsv)" = "$band_header" ] || fail "line $line: $(sed -n ${line}p h.tsv)"
  [ "$(sed -n $((line + 2))p h.tsv)" = "$(sed -n 2p h.tsv)" ] || fail "no header after line $line"
done
[ "$(wc -l < h.tsv)" -eq 9 ] || fail "history: $(cat h.tsv)"
rows=$(sed -n '5p;8p' h.tsv)
opts=$(echo "$rows" | awk -F'\t' '{ print $17 }' | sort -u)
[ "$opts" = "no-sound,tone=sine,rise=5,band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789" ] ||
  fail "opts: $opts"
band=$(echo "$rows" | awk -F'\t' '{ print $18 }')
# What the callsign met, the level's interfering station (one of the file's callsigns, or its
# «QRL?», and its offset), and the fade of each of its characters.
fade='-?[0-9.]*'
[ "$(echo "$band" | grep -cE "^g_min=$fade,g_mean=$fade,crash=[0-9]*,qrm=([A-Z0-9]+|QRL\?)@[-+][0-9]+,g_char=$fade(:$fade)*$")" \
  -eq 2 ] || fail "band: $band"
while IFS=$'\t' read -r sent column; do
  figures=$(echo "${column##*g_char=}" | tr ':' '\n' | wc -l)
  [ "$figures" -eq "${#sent}" ] || fail "$figures figures for $sent: $column"
done < <(echo "$rows" | awk -F'\t' '{ print $7 "\t" $18 }')
met=$(echo "$band" | sed 's/,g_char=.*//')
[ "$(wc -l < s.txt)" -eq 2 ] || fail "labels: $(cat s.txt)"
# Each label ends in the conditions and what its callsign met, as the history has it.
paste <(echo "$met") s.txt | while IFS=$'\t' read -r m start end text; do
  [[ "$text" == *" [band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789; $m]" ]] || fail "label: $text"
done
# The pause before the first callsign (a second, to a tick of the 18.2 Hz clock) is recorded
# with its noise.
awk -F'\t' 'NR == 1 { exit !($1 > 0.9 && $1 < 1.1) }' s.txt || fail "labels: $(cat s.txt)"
rms=$(sox s.wav -n trim 0 0.9 stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
awk -v r="$rms" 'BEGIN { exit !(r > 0.02) }' || fail "no noise before the callsign: rms $rms"

"$stats" --history-file h.tsv --csv > csv 2> stats-err || fail "stats: $(cat stats-err)"
[ ! -s stats-err ] || fail "stats warned: $(cat stats-err)"
# The characters of the two callsigns by their fades; the older row counts in no class.
"$stats" --history-file h.tsv --chars --lang en > chars 2> stats-err || fail "stats: $(cat stats-err)"
[ ! -s stats-err ] || fail "stats warned: $(cat stats-err)"
grep -q "^Characters at first copy (3 callsigns)$" chars || fail "chars: $(cat chars)"
grep -q "^Characters by fade (2 callsigns with the band's figures)$" chars ||
  fail "chars: $(cat chars)"
echo "band session: ok"
