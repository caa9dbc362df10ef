#!/usr/bin/env bash
# The Debian packages as a user and the archive's tools meet them: built
# twice at once in two folders of different names (byte-identical .debs),
# lintian with no error or warning, the desktop entry and the AppStream
# metadata valid, each file where the policy puts it and owned by root, no
# build folder inside any file, the dependencies the programs need and no
# more. As root, also installed with apt, started in tmux and quit, and
# purged without a file left behind. Skipped (77) without the Debian tools;
# the checks that ran stand, and the script still ends in 77, when it is
# not root or the packages are installed already.
#   usage: deb_package.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.bash" "$1"
SOURCE_DIR=$(cd "${2:?usage: deb_package.sh BUILD_DIR SOURCE_DIR}" && pwd)

missing=()
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  skip "missing ${missing[*]} (scripts/install-deps.sh --test installs them)"
  finish
fi

CASE="two builds"
version=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Version)
upstream=${version%-*}
# The unit tests run in their own build; here only the packages are wanted.
export DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$SOURCE_DIR/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
first="$WORK/a"
second="$WORK/second/folder/of/another/length"
"$SOURCE_DIR/scripts/build-deb.sh" "$first" 4 >"$WORK/first.out" 2>&1 &
first_pid=$!
"$SOURCE_DIR/scripts/build-deb.sh" "$second" 4 >"$WORK/second.out" 2>&1 ||
  fail "the second build failed: $(cat "$WORK/second.out")"
wait "$first_pid" || fail "the first build failed: $(cat "$WORK/first.out")"
debs=()
while read -r deb; do debs+=("$deb"); done < <(grep '\.deb$' "$WORK/first.out")
names=$(for deb in "${debs[@]}"; do basename "$deb"; done | sort | tr '\n' ' ')
check "build-deb.sh prints the four packages ($names)" test "$names" == \
  "zanquilo-dbgsym_${version}_amd64.deb zanquilo-window-dbgsym_${version}_amd64.deb zanquilo-window_${version}_amd64.deb zanquilo_${version}_amd64.deb " \
  -o "$(dpkg --print-architecture)" != amd64
for deb in "${debs[@]}"; do
  check "$(basename "$deb") is the same byte for byte from both folders" cmp "$deb" "$second/$(basename "$deb")"
done
terminal="$first/zanquilo_${version}_$(dpkg --print-architecture).deb"
window="$first/zanquilo-window_${version}_$(dpkg --print-architecture).deb"
[[ -f "$terminal" && -f "$window" ]] || fail "no packages in $first: $(ls "$first")"

CASE="lintian"
# lintian says on standard error that it runs as root; only its findings count.
status=0
findings=$(lintian --fail-on error,warning "${debs[@]}" 2>"$WORK/lintian.err") || status=$?
check "lintian finds nothing (status $status)${findings:+: $findings}" test $status -eq 0 -a -z "$findings"

CASE="contents"
# package | the files it must hold, exactly (the dbgsym packages are left to dh)
expected_files() {
  case $1 in
    zanquilo)
      printf '%s\n' ./usr/games/zanquilo ./usr/share/doc/zanquilo/changelog.Debian.gz \
        ./usr/share/doc/zanquilo/copyright ./usr/share/lintian/overrides/zanquilo \
        ./usr/share/man/man6/zanquilo.6.gz ;;
    zanquilo-window)
      printf '%s\n' ./usr/games/zanquilo-window ./usr/share/applications/zanquilo.desktop \
        ./usr/share/doc/zanquilo-window/changelog.Debian.gz ./usr/share/doc/zanquilo-window/copyright \
        ./usr/share/lintian/overrides/zanquilo-window \
        ./usr/share/man/man6/zanquilo-window.6.gz ./usr/share/metainfo/org.example.zanquilo.metainfo.xml
      for size in 16 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x$size/apps/zanquilo.png"; done ;;
  esac
}
for deb in "$terminal" "$window"; do
  package=$(dpkg-deb -f "$deb" Package)
  listing=$(dpkg -c "$deb")
  files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
  want=$(expected_files "$package" | sort)
  check "$package holds exactly its files${files:+ }$(diff <(echo "$want") <(echo "$files") | grep '^[<>]' | tr '\n' ' ')" \
    test "$files" == "$want"
  check "every entry of $package is owned by root/root" test -z "$(awk '$2 != "root/root"' <<<"$listing")"
  check "the programs of $package are 0755, the rest 0644 or directories 0755" test -z "$(awk '
    $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
    $6 ~ /^\.\/usr\/games\// { if ($1 != "-rwxr-xr-x") print; next }
    $1 != "-rw-r--r--" && $1 !~ /^l/ { print }' <<<"$listing")"
  mkdir -p "$WORK/root"
  dpkg-deb -x "$deb" "$WORK/root"
done
root="$WORK/root"
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$root/usr/share/applications/zanquilo.desktop"
status=0
validation=$(appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.zanquilo.metainfo.xml" 2>&1) ||
  status=$?
check "appstreamcli validates the metadata: $validation" test $status -eq 0
metainfo=$(cat "$root/usr/share/metainfo/org.example.zanquilo.metainfo.xml")
for part in '<summary>' '<description>' '<screenshot type="default">' '<content_rating type="oars-' \
            '<control>keyboard</control>' '<control>pointing</control>' '<project_license>' \
            "<release version=\"$upstream\""; do
  check "the metadata has $part" grep -qF -- "$part" <<<"$metainfo"
done
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x$size/apps/zanquilo.png"
  # The PNG header: the signature, then IHDR's width and height.
  header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  check "the ${size}x$size icon is a PNG of that size" \
    test "${header:0:16}" == 89504e470d0a1a0a -a $((16#${header:32:8})) -eq "$size" \
    -a $((16#${header:40:8})) -eq "$size"
done
for folder in "$first" "$second" "$SOURCE_DIR" "$BUILD_DIR"; do
  named=$(grep -rlaF -- "$folder" "$root" || true)
  check "no file of the packages names the folder $folder${named:+: $named}" test -z "$named"
done
for program in zanquilo zanquilo-window; do
  named=$(strings -a "$root/usr/games/$program" | grep -F -e "$first" -e "$second" -e "$SOURCE_DIR" || true)
  check "strings finds no build folder in $program${named:+: $named}" test -z "$named"
done

CASE="dependencies"
depends=$(dpkg-deb -f "$terminal" Depends | tr ',' '\n' | sed 's/ *(.*//; s/^ *//' | sort | tr '\n' ' ')
check "zanquilo depends on what it links and nothing else ($depends)" \
  test "$depends" == "libc6 libncursesw6 libtinfo6 "
check "zanquilo recommends the SDL library it loads for sound" \
  test "$(dpkg-deb -f "$terminal" Recommends)" == libsdl2-2.0-0
depends=$(dpkg-deb -f "$window" Depends)
check "zanquilo-window depends on this version of zanquilo ($depends)" grep -qF "zanquilo (= $version)" <<<"$depends"
check "zanquilo-window depends on a package with the VGA font" grep -qF "console-data" <<<"$depends"
check "zanquilo-window links SDL" grep -qF "libsdl2-2.0-0" <<<"$depends"

CASE="apt"
if [[ $(id -u) -ne 0 ]]; then
  skip "installing with apt and purging need root"
  finish
fi
# One installation on this machine at a time, whoever's test it is.
exec 9>/run/lock/zanquilo-package-test.lock
flock -w 600 9 || fail "another installation test held the lock for 10 minutes"
if dpkg-query -W -f='${db:Status-Status}\n' zanquilo zanquilo-window 2>/dev/null | grep -qx installed; then
  skip "zanquilo is installed on this machine already; the test does not touch it"
  finish
fi
apt=(apt-get -o DPkg::Lock::Timeout=600 -y --no-install-recommends)
listing() { { find /usr /etc /opt /var/games -xdev 2>/dev/null || true; } | sort; }
listing >"$WORK/before"
# The packages' dependencies are on this machine already (they built them).
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$terminal" "$window" >"$WORK/install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$WORK/install.log")"
installed=$(dpkg -L zanquilo zanquilo-window | sort -u)
check "/usr/games/zanquilo --version says $upstream" test "$(/usr/games/zanquilo --version)" == "zanquilo $upstream"
check "/usr/games/zanquilo-window --version says $upstream" \
  test "$(/usr/games/zanquilo-window --version)" == "zanquilo-window $upstream"
start_pane "env ZANQUILO_SEED=1 TERM=tmux-256color /usr/games/zanquilo NoSound"
to_playfield 1
quit_game
CASE="purge"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge zanquilo zanquilo-window >"$WORK/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(cat "$WORK/purge.log")"
listing >"$WORK/after"
left=$(while read -r path; do
  if [[ -e "$path" && ! -d "$path" ]]; then echo "$path"; fi
done <<<"$installed")
check "none of the installed files is left${left:+: $left}" test -z "$left"
# New paths since the listing before that no package owns (others may install
# packages meanwhile: what they bring is theirs).
new=$(comm -13 "$WORK/before" "$WORK/after" | while read -r path; do
  if ! dpkg -S "$path" >/dev/null 2>&1; then echo "$path"; fi
done)
check "the purge leaves no new file behind${new:+: $new}" test -z "$new"
check "dpkg knows neither package any more" \
  test -z "$(dpkg-query -W -f='${db:Status-Status}\n' zanquilo zanquilo-window 2>/dev/null | grep -v not-installed)"
finish
