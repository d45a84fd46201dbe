#!/usr/bin/env bash
# The Debian package made from a build folder: it holds the programs and their man pages,
# names the runtime libraries it needs, its programs run from a scratch root, and lintian
# (where installed) finds no error in it.
# Usage: tests/package_test.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libncursesw6 libasound2 libsndfile1 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = hamradio-files ] || fail "hamradio-files is not recommended"

root="$work/root"
dpkg -x "$deb" "$root"
# Every program says the package's version, which is the project's.
version=$(dpkg-deb -f "$deb" Version)
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "the package's version is $version"
for program in dovivod2 dovivod2-mkped dovivod2-stats; do
  said=$("$root/usr/bin/$program" --version | head -n 1)
  [ "$said" = "$program $version" ] || fail "$program --version says '$said', not $version"
done
"$root/usr/bin/dovivod2-mkped" --help | grep -q "Usage: dovivod2-mkped" || fail "dovivod2-mkped --help"
"$root/usr/bin/dovivod2-stats" --help | grep -q "Usage: dovivod2-stats" || fail "dovivod2-stats --help"
for page in dovivod2 dovivod2-mkped dovivod2-stats; do
  file="$root/usr/share/man/man1/$page.1"
  [ -f "$file" ] || [ -f "$file.gz" ] || fail "no man page $page"
  [ -f "$file" ] || file="$file.gz"
  MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "man -l $page shows no NAME section"
  # The page's header names the version too, written by hand: it must follow the project's.
  zcat -f "$file" | head -n 1 | grep -qF "\"dovivod2 $version\"" ||
    fail "the man page $page does not name version $version"
done
# What a Debian upload would be refused for, where lintian is installed.
lintian_says=
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
  lintian_says=", lintian finds no error"
fi
[ -f "$root/usr/share/doc/dovivod2/copyright" ] || fail "no copyright file"
zcat "$root/usr/share/doc/dovivod2/changelog.gz" | head -n 1 | grep -qF "dovivod2 ($version)" ||
  fail "the changelog's last entry is not version $version"
echo "package $(basename "$deb"): the programs and man pages run from the scratch root$lintian_says"
