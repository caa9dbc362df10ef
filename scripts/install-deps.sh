#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   scripts/install-deps.sh          what building and playing need
#   scripts/install-deps.sh --web    also what building the web page needs
#   scripts/install-deps.sh --deb    also what building the Debian packages needs
#   scripts/install-deps.sh --test   also what the tests and benchmarks need
set -euo pipefail

packages=(cmake make g++ pkg-config libncurses-dev libsdl2-dev zlib1g-dev console-data)
if [[ "${1:-}" == "--deb" || "${1:-}" == "--test" ]]; then
  # dpkg-buildpackage and dh; the package build runs the unit tests (GoogleTest,
  # and python3 for the key bar's check).
  packages+=(dpkg-dev debhelper libgtest-dev libgmock-dev python3)
fi
if [[ "${1:-}" == "--web" || "${1:-}" == "--test" ]]; then
  # The page is built with Debian's emscripten (it brings its clang, lld and binaryen).
  packages+=(emscripten)
fi
if [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy tmux xvfb xdotool imagemagick
             sox man-db x11-utils shellcheck
             clang libclang-rt-14-dev  # the fuzz targets: clang's libFuzzer and sanitizers
             openbox   # a window manager under Xvfb, for the window's full screen (Alt+Return)
             xterm fonts-dejavu-core  # the 8-colour terminal's look, in a screenshot
             ncurses-term)  # terminfo's xterm-direct, for 24-bit colour said by terminfo
  # The packages' checks: the archive's linter, the desktop entry's and the
  # AppStream metadata's validators.
  packages+=(lintian desktop-file-utils appstream)
  # The page's end-to-end test and figures: headless Chromium driven by Selenium.
  packages+=(chromium chromium-driver python3-selenium)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
cmd=(apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}")
export DEBIAN_FRONTEND=noninteractive
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq
  "${cmd[@]}"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo -E apt-get update -qq
  sudo -E "${cmd[@]}"
else
  echo "error: these packages are missing and I cannot install them without root:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
