#!/usr/bin/env bash
# Installs the Debian packages the trainer needs.
#   scripts/deps.sh          to build and run the programs
#   scripts/deps.sh --tests  also to build and run every test and benchmark
# As root it installs what is missing; otherwise it prints the one command to run and fails.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libncurses-dev libasound2-dev libsndfile1-dev
  hamradio-files
)
if [ "${1:-}" = --tests ]; then
  packages+=(libgtest-dev libbenchmark-dev tmux morse2ascii man-db sox)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get update && sudo apt-get install --no-install-recommends ${missing[*]}"
  exit 1
fi
