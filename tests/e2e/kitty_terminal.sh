#!/usr/bin/env bash
# The terminal back end in a real kitty (Debian's, under Xvfb with Mesa's
# software OpenGL): the keyboard protocol is pushed at the start (Ctrl-J
# then comes as its own key, not as the line feed a terminal without it
# sends) and popped on the way out: kitty keeps the alternate screen's flags
# when it is left, so a query there after the exit tells.
source "$(dirname "$0")/lib.bash" "$1"
for tool in kitty Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing: cannot run the checks"; exit 77; }
done
[[ -x "$PROBE" ]] || fail "$PROBE not built"
xvfb_start 1280x800

# The probe, then the alternate screen's keyboard flags once it has gone.
cat >"$WORK/inner.sh" <<INNER
ZQ_PROBE_LOG='$WORK/probe.log' '$PROBE' screen80
echo \$? >'$WORK/code'
stty raw -echo
printf '\033[?1049h\033[?u'
IFS= read -r -s -t 5 -d u reply
printf '\033[?1049l'
stty sane
printf '%s\n' "\${reply#?}" >'$WORK/flags'
INNER

CASE="start"
LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE --class zqkitty bash "$WORK/inner.sh" \
  >"$WORK/kitty.log" 2>&1 &
end_at_exit $!
PROBE_LOG="$WORK/probe.log"
wait_log ready 60
wid=$(xdotool search --sync --classname zqkitty | head -n 1)
[[ -n "$wid" ]] || fail "no kitty window"
# The answer may come just after the first screen: a key proves it came.
poll "xdotool key --window $wid ctrl+j; sleep 0.2; grep -qx 10 '$PROBE_LOG'" 10 ||
  fail "Ctrl-J did not come as its own key: the protocol was not pushed ($(logged_keys | tr '\n' ' '))"
grep -qx 13 "$PROBE_LOG" && echo "note: Ctrl-J came as Return before the push"
xdotool key --window "$wid" Escape
wait_log 27 5
# F3, which kitty sends as CSI R.
xdotool key --window "$wid" F3
wait_log "0 61" 5

CASE="way out"
xdotool key --window "$wid" q
poll "[[ -s '$WORK/flags' ]]" 15 || fail "the flags were not read after the exit"
[[ "$(cat "$WORK/code")" == 0 ]] || fail "exit status $(cat "$WORK/code")"
[[ "$(cat "$WORK/flags")" == "[?0" ]] || fail "keyboard flags after the exit: $(cat "$WORK/flags")"
echo "kitty_terminal: ok"
