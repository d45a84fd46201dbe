#!/usr/bin/env bash
# Installs what is missing, builds, and starts the trainer.
#   ./run.sh                     trains on the contest callsign list of hamradio-files, 3 errors
#   ./run.sh --no-sound          the same, with the trainer's options
#   ./run.sh my.ped,0            trains on a callsign file of your own
# Every answer is kept in the history (--history): build/dovivod2-stats shows the progress.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target dovivod2 dovivod2-mkped

list=/usr/share/hamradio-files/MASTER.SCP
callsigns=build/master.ped
stamp=build/master.ped.sha256

# Arguments other than the trainer's options (and the values after the options that take
# one) name the callsign file themselves and go to the trainer unchanged.
prev=
for arg in "$@"; do
  case $arg in
    --help | --version) exec build/dovivod2 "$@" ;;
    --*) ;;
    *)
      case $prev in
        --device | --history-file | --tone | --rise | --farnsworth | --record | --record-gap | \
          --record-labels) ;;
        *) exec build/dovivod2 --history "$@" ;;
      esac
      ;;
  esac
  prev=$arg
done

if [ ! -r "$list" ]; then
  cat >&2 <<EOF
The contest callsign list $list cannot be read
(it comes with the Debian package hamradio-files: sudo apt-get install hamradio-files).

Make a callsign file from a list of your own (one callsign per line) or from your
ADIF log, and train on it with 3 errors allowed:
  build/dovivod2-mkped -o my.ped my-calls.txt my-log.adi
  ./run.sh my.ped,3
EOF
  exit 1
fi

# Converted once, and again only when the list changes (a package upgrade keeps the old
# file times, so the content is compared, not the times).
sum=$(sha256sum <"$list")
if [ ! -s "$callsigns" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$sum" ]; then
  build/dovivod2-mkped -o "$callsigns" "$list"
  echo "$sum" >"$stamp"
fi
exec build/dovivod2 --history "$@" "$callsigns,3"
