#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE follow .clang-format; prints the changes
# clang-format would make and fails when there are any.
# BASE defaults to the commit that formatted the whole tree, so every line written since is
# checked, while a newer clang-format's view of older lines is not held against a change.
#   scripts/check-format.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-8d027ad6c3f05ad6cebd400c4227c3acffc5d217}
changes=$(git clang-format --diff --extensions cpp,h "$base" -- 2>&1 || true)
case $changes in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "format: the changed lines follow .clang-format" ;;
  *)
    echo "$changes"
    echo "format: run 'git clang-format $base' and commit the result" >&2
    exit 1 ;;
esac
