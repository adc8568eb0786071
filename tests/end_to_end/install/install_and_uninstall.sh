#!/usr/bin/env bash
# Installs the build into a temporary prefix, uses what was installed (the program headless,
# its manual page, its desktop entry, its icons, its AppStream metainfo), uninstalls it and
# checks that no file is left; then the same through a DESTDIR stage, with the saver's settings
# in the folder that XScreenSaver reads, as make install puts them.
# Usage: install_and_uninstall.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
unset DESTDIR TRAZOLIN_SAVER_CONFIG_DIR  # the first round installs into the prefix itself
work=$(mktemp -d)
manifest=$build/install_manifest_trazolin.txt
trap 'rm -rf "$work" "$manifest"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --component trazolin >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

icons=(share/icons/hicolor/48x48/apps/trazolin.png share/icons/hicolor/128x128/apps/trazolin.png
       share/icons/hicolor/256x256/apps/trazolin.png)
metainfo=share/metainfo/io.github.trazolin.trazolin.metainfo.xml
expected=(bin/trazolin lib/trazolin/trazolin-video.so share/man/man1/trazolin.1 share/applications/trazolin.desktop
          "${icons[@]}" share/icons/hicolor/scalable/apps/trazolin.svg "$metainfo"
          share/xscreensaver/config/trazolin.xml)
# A build with the desktop installs its library too.
[[ -f $build/trazolin-desktop.so ]] && expected+=(lib/trazolin/trazolin-desktop.so)
for file in "${expected[@]}"; do
  [[ -f $prefix/$file ]] || fail "$file was not installed"
  grep -qxF "$prefix/$file" "$manifest" || fail "$file is missing from the manifest"
done
[[ $(grep -c "" "$manifest") -eq ${#expected[@]} ]] || fail "the manifest lists other files: $(cat "$manifest")"
[[ -x $prefix/bin/trazolin ]] || fail "bin/trazolin is not executable"

# The installed program runs on its own and draws.
"$prefix/bin/trazolin" --version | grep -q '^trazolin ' || fail "--version"
"$prefix/bin/trazolin" --headless --steps 200 --png "$work/run.png" </dev/null || fail "a headless run failed"
[[ $(head -c 8 "$work/run.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "no PNG written"
# It finds its recording library where it was installed.
"$prefix/bin/trazolin" --headless --steps 200 --record "$work/run.gif" </dev/null || fail "a recorded run failed"
[[ $(head -c 6 "$work/run.gif") == GIF89a ]] || fail "no GIF written"
# And its desktop library: with no display to open, it says so.
if [[ -f $build/trazolin-desktop.so ]]; then
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/trazolin" --window --steps 1 </dev/null \
    >"$work/window.out" 2>"$work/window.log" && fail "a window opened"
  grep -q '^trazolin: no display' "$work/window.log" || fail "the desktop: $(cat "$work/window.log")"
fi

# The manual page renders without a warning, and names the version that the program says.
version=$("$prefix/bin/trazolin" --version | head -n 1 | cut -d' ' -f2)
grep -q "^\.TH TRAZOLIN 1 [0-9-]* \"trazolin $version\" " "$prefix/share/man/man1/trazolin.1" ||
  fail "the manual page's .TH does not name version $version"
# The manual page renders without a warning, the desktop entry and the metainfo are valid:
# without their tools (scripts/install-deps installs them) none can be checked, which is a failure.
for tool in groff desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done
groff -man -Tutf8 -P-cbou -ww "$prefix/share/man/man1/trazolin.1" >"$work/page.txt" 2>"$work/groff.log" ||
  fail "groff could not render the manual page: $(cat "$work/groff.log")"
[[ ! -s $work/groff.log ]] || { cat "$work/groff.log" >&2; fail "the manual page has warnings"; }
for section in NAME SYNOPSIS DESCRIPTION KEYS OPTIONS 'EXIT STATUS' ENVIRONMENT EXAMPLES; do
  grep -q "^$section" "$work/page.txt" || fail "the manual page has no $section section"
done
desktop-file-validate "$prefix/share/applications/trazolin.desktop" || fail "the desktop entry is invalid"
appstreamcli validate --no-net --pedantic "$prefix/$metainfo" >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "the AppStream metainfo is invalid"; }
# Each icon is a PNG of the size of its folder, as scripts/make-icons draws it.
python3 "$source/scripts/make-icons" "$work"
for icon in "${icons[@]}"; do
  size=${icon#share/icons/hicolor/}
  size=${size%%x*}
  [[ $(head -c 24 "$prefix/$icon" | tail -c 8 | od -An -tu4 --endian=big | tr -s ' ') == " $size $size" ]] ||
    fail "$icon is not a $size-pixel PNG"
done
for drawn in trazolin-48.png trazolin-128.png trazolin.png trazolin.svg; do
  cmp -s "$work/$drawn" "$source/docs/$drawn" || fail "docs/$drawn is not what scripts/make-icons draws"
done
# The screen saver's settings file names the hack (its every setting is run in the saver's
# settings program by tests/end_to_end/desktop/screen_saver.py).
python3 - "$prefix/share/xscreensaver/config/trazolin.xml" <<'EOF' || fail "the screen saver's settings file"
import sys, xml.etree.ElementTree as tree
settings = tree.parse(sys.argv[1]).getroot()
assert settings.tag == "screensaver" and settings.get("name") == "trazolin", settings.attrib
EOF

cmake -DMANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >"$work/uninstall.log" ||
  { cat "$work/uninstall.log" >&2; fail "uninstall failed"; }
left=$(find "$prefix" ! -type d)
[[ -z $left ]] || fail "uninstall left $left"

# A staged install is listed without its stage and taken away with the same DESTDIR; the saver's
# settings go where TRAZOLIN_SAVER_CONFIG_DIR says, whatever the prefix.
stage=$work/stage
saver_config=/usr/share/xscreensaver/config
DESTDIR=$stage TRAZOLIN_SAVER_CONFIG_DIR=$saver_config cmake --install "$build" --prefix "$prefix" --component trazolin \
  >"$work/install.log" || { cat "$work/install.log" >&2; fail "the staged install failed"; }
[[ -x $stage$prefix/bin/trazolin && ! -e $prefix/bin/trazolin ]] || fail "DESTDIR was not put in front of the prefix"
[[ -f $stage$saver_config/trazolin.xml && ! -e $stage$prefix/share/xscreensaver ]] ||
  fail "the saver's settings are not in $saver_config"
grep -qxF "$saver_config/trazolin.xml" "$manifest" || fail "the saver's settings are missing from the manifest"
DESTDIR=$stage cmake -DMANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >"$work/uninstall.log" ||
  { cat "$work/uninstall.log" >&2; fail "the staged uninstall failed"; }
left=$(find "$stage" ! -type d)
[[ -z $left ]] || fail "the staged uninstall left $left"
echo "install test: installed ${#expected[@]} files into a temporary prefix, ran them, and uninstalled them all, directly and staged"
