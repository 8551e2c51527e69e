#!/usr/bin/env bash
# Installs the build tree into a scratch DESTDIR with prefix /usr and checks what a user gets: every
# file in its place, man pages that render without warnings, a well-formed xscreensaver description
# naming our program, and programs that answer --help and --version without a display.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr
expected=(
  bin/glimmerkit
  bin/glimmerkit-tool
  libexec/glimmerkit/glimmerkit-mesh-import
  libexec/xscreensaver/glimmerkit
  share/man/man1/glimmerkit.1.gz
  share/man/man1/glimmerkit-tool.1.gz
  share/applications/glimmerkit-settings.desktop
  share/applications/screensavers/glimmerkit.desktop
  share/xscreensaver/config/glimmerkit.xml
  share/doc/glimmerkit/copyright
  share/doc/glimmerkit/changelog.gz
  share/lintian/overrides/glimmerkit
)
for f in "${expected[@]}"; do
  [ -e "$root/$f" ] || fail "$f is not installed"
done
# Nothing else: the built-in resources are compiled into the programs.
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ from the list:
$(diff <(echo "$wanted") <(echo "$actual"))"
[ "$(readlink "$root/libexec/xscreensaver/glimmerkit")" = "../../bin/glimmerkit" ] ||
  fail "the xscreensaver hack does not link to the saver"
[ -x "$root/libexec/xscreensaver/glimmerkit" ] || fail "the xscreensaver hack is not executable"
# The programs read .x meshes through their helper, which they look for at ../libexec/glimmerkit from
# their own folder: it is there, and it reads a mesh.
helper=$root/bin/../libexec/glimmerkit/glimmerkit-mesh-import
[ -x "$helper" ] || fail "the mesh helper is not installed where the programs look for it"
[ "$("$helper" <"$source/tests/fixtures/meshes/tent.x" | head -c 4)" = GKMS ] || fail "the installed mesh helper reads no mesh"

for page in glimmerkit glimmerkit-tool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page(1) renders with warnings: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/share/man/man1/$page.1.gz" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "$page(1) has no $section section"
  done
done
# Every command of the tool and every option of the saver is in its page.
tool_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/share/man/man1/glimmerkit-tool.1.gz" 2>/dev/null)
for c in play render compile dump pack extract info; do
  grep -q "^       $c " <<<"$tool_page" || fail "glimmerkit-tool(1) does not describe $c"
done
saver_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/share/man/man1/glimmerkit.1.gz" 2>/dev/null)
# Every option --help lists is in the page too.
help_options=$("$root/bin/glimmerkit" --help | grep -oE -- '(^| )--[a-z-]+' | tr -d ' ' | sort -u)
[ -n "$help_options" ] || fail "glimmerkit --help lists no long option"
for o in /s /t /p /c -window-id -root $help_options; do
  grep -qF -- "$o" <<<"$saver_page" || fail "glimmerkit(1) does not describe $o"
done

xml=$root/share/xscreensaver/config/glimmerkit.xml
xmllint --noout "$xml" || fail "glimmerkit.xml is not well formed"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = glimmerkit ] || fail "glimmerkit.xml names another program"
for arg in "--picture-position fit" "--volume 50" "--mute" "--no-mute"; do
  xmllint --xpath "//option[@arg-set='$arg']" "$xml" >/dev/null 2>&1 || fail "glimmerkit.xml offers no '$arg'"
done
grep -q '^Exec=glimmerkit /c$' "$root/share/applications/glimmerkit-settings.desktop" ||
  fail "the desktop entry does not open the settings dialog"
# MATE's screen saver runs the entry's command with XSCREENSAVER_WINDOW set, and lists it only with the
# Screensaver category.
mate=$root/share/applications/screensavers/glimmerkit.desktop
grep -q '^Exec=glimmerkit -root$' "$mate" || fail "the screen saver entry does not play in the host's window"
grep -q '^Categories=Screensaver;$' "$mate" || fail "the screen saver entry is not in the Screensaver category"
if command -v desktop-file-validate >/dev/null; then
  for entry in "$mate" "$root/share/applications/glimmerkit-settings.desktop"; do
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
  done
fi

# --help and --version with no display at all; an unknown long option is a usage error.
version=$(sed -n 's/^project(Glimmerkit VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
for program in glimmerkit glimmerkit-tool; do
  bin=$root/bin/$program
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW "$bin" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --help | grep -q '^usage:' || fail "$program --help printed no usage"
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --no-such-option >/dev/null 2>&1
  code=$?
  set -e
  [ "$code" = 2 ] || fail "$program --no-such-option exited $code, not 2"
done
echo "install test passed"
