#!/usr/bin/env bash
# Installs what is missing, builds, and starts the trainer.
#   ./run.sh                     trains on the contest callsign list of hamradio-files, 3 errors
#   ./run.sh --no-sound          the same, with the trainer's options
#   ./run.sh my.ped,0            trains on a callsign file of your own
# Every answer is kept in the history (--history): build/dovivod2-stats shows the progress.
# It builds beside itself and trains in the current folder, as the trainer itself does: the
# settings file lands there, and a callsign file is named from there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target dovivod2 dovivod2-mkped dovivod2-stats
bin=$here/build

list=/usr/share/hamradio-files/MASTER.SCP
callsigns=$bin/master.ped
stamp=$bin/master.ped.sha256

# Where --history keeps the answers, as the trainer finds it.
case ${XDG_DATA_HOME:-} in
  /*) history=$XDG_DATA_HOME/dovivod2/history.tsv ;;
  *) history=$HOME/.local/share/dovivod2/history.tsv ;;
esac
# Starts the trainer with the history, unless the options name a history file of their own.
train() {
  local keep=--history prev= arg
  for arg in "$@"; do
    case $prev in --history-file) history=$arg keep= ;; esac
    prev=$arg
  done
  echo "Your answers are kept in $history; see them with $bin/dovivod2-stats" >&2
  exec "$bin/dovivod2" $keep "$@"
}

case ${1:-} in
  --help | --version) exec "$bin/dovivod2" "$@" ;;
esac
# A command line that names a callsign file (or that the trainer refuses, which it says) goes
# to the trainer unchanged; the trainer tells, knowing which of its options take a value.
if [ "$("$bin/dovivod2" --names-exercise "$@" 2>/dev/null)" != none ]; then
  train "$@"
fi

if [ ! -r "$list" ]; then
  cat >&2 <<EOF
The contest callsign list $list cannot be read
(it comes with the Debian package hamradio-files: sudo apt-get install hamradio-files).

Make a callsign file from a list of your own (one callsign per line) or from your
ADIF log, and train on it with 3 errors allowed:
  $bin/dovivod2-mkped -o my.ped my-calls.txt my-log.adi
  $here/run.sh my.ped,3
EOF
  exit 1
fi

# Converted once, and again only when the list changes (a package upgrade keeps the old
# file times, so the content is compared, not the times).
sum=$(sha256sum <"$list")
if [ ! -s "$callsigns" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$sum" ]; then
  "$bin/dovivod2-mkped" -o "$callsigns" "$list"
  echo "$sum" >"$stamp"
fi
train "$@" "$callsigns,3"
