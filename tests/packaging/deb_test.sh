#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its control data and contents, then holds it
# to Debian's policy with lintian (pedantic and informational tags too), where lintian is installed.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null) || fail "cpack failed"
deb=$(ls "$out"/glimmerkit_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
info=$(dpkg-deb --info "$deb")
grep -q '^ Package: glimmerkit$' <<<"$info" || fail "the package is not named glimmerkit"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
[ -n "$depends" ] || fail "the package has no dependencies"
for lib in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libturbojpeg0 libpng16-16 libepoxy0 libfreetype6 libassimp5; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q '^ Description: animated screen saver and show player$' <<<"$info" || fail "no description"
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/glimmerkit ./usr/bin/glimmerkit-tool ./usr/libexec/xscreensaver/glimmerkit \
  ./usr/libexec/glimmerkit/glimmerkit-mesh-import \
  ./usr/share/man/man1/glimmerkit.1.gz ./usr/share/man/man1/glimmerkit-tool.1.gz \
  ./usr/share/applications/glimmerkit-settings.desktop ./usr/share/applications/screensavers/glimmerkit.desktop \
  ./usr/share/xscreensaver/config/glimmerkit.xml ./usr/share/doc/glimmerkit/copyright \
  ./usr/share/doc/glimmerkit/changelog.gz; do
  grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
done
maintainer=$(sed -n 's/^ Maintainer: //p' <<<"$info")
grep -qE '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[^@<> ]+>$' <<<"$maintainer" || fail "no maintainer with a mail address: $maintainer"
# The changelog's latest entry is this version, signed by the maintainer.
version=$(sed -n 's/^ Version: //p' <<<"$info")
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/glimmerkit/changelog.gz | gzip -dc)
[ "$(head -n 1 <<<"$changelog")" = "glimmerkit ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not start with version $version: $(head -n 1 <<<"$changelog")"
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog is not signed by $maintainer"

if command -v lintian >/dev/null; then
  # Fortified C library calls need an optimised build: a Debug tree's package lacks only those.
  allowed='^$'
  if grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$build/CMakeCache.txt"; then
    allowed='^I: glimmerkit: hardening-no-fortify-functions '
  fi
  tags=$(lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -E "^[EWIPX]: " | grep -vE "$allowed" || true)
  [ -z "$tags" ] || fail "lintian:
$tags"
else
  echo "lintian is not installed: the package was not checked against Debian's policy"
fi
echo "deb test passed: $depends"
