#!/usr/bin/env bash
# Builds the binary packages from a copy of the source tree (the files git
# knows, with their changes, and new files not ignored) in OUT_DIR, so that
# the tree is left as it was and builds in other folders do not meet:
#   scripts/build-deb.sh OUT_DIR [JOBS]
# leaves OUT_DIR/*.deb (paths printed one per line at the end) with their
# .buildinfo and .changes. DEB_BUILD_OPTIONS and SOURCE_DATE_EPOCH are used
# as dpkg-buildpackage uses them; without SOURCE_DATE_EPOCH the date of the
# newest debian/changelog entry stands for it.
set -euo pipefail
out=${1:?usage: build-deb.sh OUT_DIR [JOBS]}
jobs=${2:-6}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-buildpackage dpkg-parsechangelog dh; do
  command -v "$tool" >/dev/null ||
    { echo "error: $tool is missing (scripts/install-deps.sh --test installs it)" >&2; exit 1; }
done

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
mkdir -p "$out"
out=$(cd "$out" && pwd)
tree="$out/zanquilo-$upstream"
rm -rf "$tree" "$out"/zanquilo*_"$version"_*.deb "$out"/zanquilo_"$version"_*.{buildinfo,changes}
mkdir -p "$tree"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Deleted files still in the index are left out.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done |
    tar -c --null -T - -f -) | tar -x -C "$tree"
else
  (cd "$root" && tar -c --exclude='./build*' --exclude='./obj-*' -f - .) | tar -x -C "$tree"
fi

log="$out/build.log"
echo "building the packages of zanquilo $version in $tree (log: $log)"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -b "-j$jobs") >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
rm -rf "$tree"
ls "$out"/zanquilo*_"$version"_*.deb
