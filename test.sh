#!/usr/bin/env bash
# Installs what is missing, builds everything with the tests, and runs every test.
# Extra arguments are CMake options (.ci/run passes -DDOVIVOD2_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --tests
scripts/build.sh build -DDOVIVOD2_BUILD_TESTS=ON -DDOVIVOD2_BUILD_BENCHMARKS=ON "$@"
ctest --test-dir build --output-on-failure -j "$(nproc)"
