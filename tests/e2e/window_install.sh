#!/usr/bin/env bash
# Installing into a scratch prefix puts both programs, the manual page (under
# both names), the desktop entry, its icons and the AppStream metadata where
# they belong; the page
# renders without warnings; uninstalling by the manifest removes them all.
#   usage: window_install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "${1:?build dir}" && pwd)
source_dir=$(cd "${2:?source dir}" && pwd)
command -v man >/dev/null || { echo "man is not installed (man-db)"; exit 1; }

prefix=$(mktemp -d)
manifest="$build/install_manifest.txt"
# A real installation's manifest (for make uninstall) must survive the test.
saved=
if [[ -f "$manifest" ]]; then saved=$(mktemp); cp "$manifest" "$saved"; fi
cleanup() {
  rm -rf "$prefix"
  if [[ -n "$saved" ]]; then mv "$saved" "$manifest"; else rm -f "$manifest"; fi
}
trap cleanup EXIT

failures=0
skipped=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# The page as it stands in the source tree.
warnings=$(MANWIDTH=80 man --warnings -l "$source_dir/share/zanquilo.6" 2>&1 >/dev/null)
check "share/zanquilo.6 renders without warnings${warnings:+: $warnings}" test -z "$warnings"
page=$(MANWIDTH=80 man -l "$source_dir/share/zanquilo.6" 2>/dev/null)
for word in NoSound Practice --help --version ZANQUILO_SEED SDL_AUDIODRIVER TERM zanquilo-window F6 Alt+Return; do
  check "the page mentions $word" grep -q -- "$word" <<<"$page"
done

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1
check "cmake --install succeeds" test $? -eq 0
rm -f "$prefix.log"
for file in bin/zanquilo bin/zanquilo-window share/man/man6/zanquilo.6 share/man/man6/zanquilo-window.6 \
            share/applications/zanquilo.desktop share/metainfo/org.example.zanquilo.metainfo.xml \
            share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/zanquilo.png; do
  check "installed $file" test -e "$prefix/$file"
done
check "both programs are executable" test -x "$prefix/bin/zanquilo" -a -x "$prefix/bin/zanquilo-window"
for name in zanquilo zanquilo-window; do
  warnings=$(MANWIDTH=80 man --warnings -M "$prefix/share/man" "$name" 2>&1 >/dev/null)
  check "man $name renders from the installed tree${warnings:+: $warnings}" test -z "$warnings"
  check "man $name is the game's page" grep -q "sliding-number puzzle" \
    <<<"$(MANWIDTH=80 man -M "$prefix/share/man" "$name" 2>/dev/null)"
done

desktop="$prefix/share/applications/zanquilo.desktop"
check "the desktop entry starts the window program" grep -qx 'Exec=zanquilo-window' "$desktop"
check "the desktop entry names the installed icon" grep -qx 'Icon=zanquilo' "$desktop"
check "the desktop entry is an application" grep -qx 'Type=Application' "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate accepts it" desktop-file-validate "$desktop"
else
  echo "SKIPPED: desktop-file-validate is not installed (desktop-file-utils)"
  skipped=1
fi
check "the installed page names this version" grep -qF "\"Zanquilo $(sed -n \
  's/^project(zanquilo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")\"" "$prefix/share/man/man6/zanquilo.6"

# Uninstall the way make uninstall does.
check "a manifest lists what was installed" grep -q "$prefix/bin/zanquilo-window" "$manifest"
xargs -d '\n' rm -f <"$manifest"
left=$(find "$prefix" -type f | head)
check "uninstalling by the manifest leaves no file${left:+: $left}" test -z "$left"
# A check left out is a skip (77), not a pass.
if ((failures > 0)); then exit 1; fi
exit $((skipped > 0 ? 77 : 0))
