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
  # The Brotli copies of the page's files beside the gzip ones.
  packages+=(brotli)
  # npm for the closure compiler below, unless a node of its own brings one.
  command -v npm >/dev/null || packages+=(npm)
fi
if [[ "${1:-}" == "--test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy tmux xvfb xdotool imagemagick
             sox man-db x11-utils shellcheck
             clang libclang-rt-14-dev  # the fuzz targets: clang's libFuzzer and sanitizers
             openbox   # a window manager under Xvfb, for the window's full screen (Alt+Return)
             # A Wayland desktop nested on Xvfb, and the frame SDL draws on one
             # that draws none (libdecor's plugin, which users get as its
             # recommendation).
             weston libdecor-0-plugin-1-cairo
             xterm fonts-dejavu-core  # the 8-colour terminal's look, in a screenshot
             ncurses-term  # terminfo's xterm-direct, for 24-bit colour said by terminfo
             kitty libgl1-mesa-dri python3)  # a terminal with the kitty keyboard protocol, on
                                             # Mesa's software OpenGL; a pty that answers as it
  # The packages' checks: the archive's linter, the desktop entry's and the
  # AppStream metadata's validators.
  packages+=(lintian desktop-file-utils appstream)
  # The page's end-to-end test and figures: headless Chromium driven by Selenium.
  packages+=(chromium chromium-driver python3-selenium)
fi

# The closure compiler that minifies the page's script: emscripten's own
# version of it, from npm (Debian packages none that emscripten takes).
closure=google-closure-compiler@20220104.0.0
install_closure() {
  [[ "${1:-}" == "--web" || "${1:-}" == "--test" ]] || return 0
  command -v google-closure-compiler >/dev/null && return 0
  echo "Installing $closure from npm"
  if [[ $(id -u) -eq 0 ]]; then
    npm install -g --no-audit --no-fund "$closure"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo npm install -g --no-audit --no-fund "$closure"
  else
    echo "error: cannot install $closure without root: sudo npm install -g $closure" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  install_closure "${1:-}"
  exit 0
fi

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
install_closure "${1:-}"
