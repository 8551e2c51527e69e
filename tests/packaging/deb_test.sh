#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its control data and contents.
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
  ./usr/share/man/man1/glimmerkit.1 ./usr/share/man/man1/glimmerkit-tool.1 \
  ./usr/share/applications/glimmerkit-settings.desktop ./usr/share/xscreensaver/config/glimmerkit.xml; do
  grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
done
echo "deb test passed: $depends"
