#!/usr/bin/env bash
# Installs what is missing, builds, and starts the trainer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh build
exec build/dovivod2 "$@"
