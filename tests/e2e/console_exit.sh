#!/usr/bin/env bash
# Every way out of the terminal back end gives the terminal back (stty -g as
# before, cursor visible, normal screen): Ctrl-C (exit code 255, also while
# pausing), SIGTERM (143), SIGHUP (129), the pane killed, a crash signal.
# A terminal without colours reads as the monochrome display; standard input
# or output that is not a terminal is refused at once with one line.
source "$(dirname "$0")/console_lib.bash"

probe_pid() {
  wait_log ready
  sed -n 's/^pid //p' "$LOG"
}

CURRENT="Ctrl-C while waiting for a key"
start_probe screen80
probe_pid >/dev/null
keys C-c
code=$(wait_code)
[[ "$code" == 255 ]] || fail "exit code $code, want 255"
pane | grep -q "Thanks" && fail "farewell printed after Ctrl-C"
check_terminal_restored

CURRENT="Ctrl-C while pausing"
start_probe idle
wait_log "display 3 colour 1"
poll "pane | grep -qF 'P R O B E'" 5 || fail "idle screen not shown"
keys C-c
code=$(wait_code 5)
[[ "$code" == 255 ]] || fail "exit code $code, want 255"
grep -q '^idle' "$LOG" && fail "the idle loop ran to its end despite Ctrl-C"
check_terminal_restored

for signal in TERM:143 HUP:129; do
  CURRENT="SIG${signal%:*}"
  start_probe screen40
  pid=$(probe_pid)
  kill "-${signal%:*}" "$pid"
  code=$(wait_code)
  [[ "$code" == "${signal#*:}" ]] || fail "exit code $code, want ${signal#*:}"
  check_terminal_restored
done

CURRENT="SIGTERM while pausing"
start_probe idle
poll "pane | grep -qF 'P R O B E'" 5 || fail "idle screen not shown"
pid=$(sed -n 's/^pid //p' "$LOG")
kill -TERM "$pid"
code=$(wait_code 5)
[[ "$code" == 143 ]] || fail "exit code $code, want 143"
check_terminal_restored

CURRENT="the pane killed"
start_probe screen80
pid=$(probe_pid)
tm kill-pane -t p
poll "! kill -0 $pid 2>/dev/null" 5 || fail "the probe lives on after its terminal went away"

for signal in SEGV:139 ABRT:134; do
  CURRENT="SIG${signal%:*}"
  start_probe screen40
  pid=$(probe_pid)
  kill "-${signal%:*}" "$pid"
  code=$(wait_code)
  [[ "$code" == "${signal#*:}" ]] || fail "exit status $code, want ${signal#*:} (killed by the signal)"
  check_terminal_restored
done

CURRENT="Ctrl-Z and fg"
# Job control needs an interactive shell, and the probe must be its own job:
# under a wrapper script the shell would see the job stopped as soon as the
# wrapper stops and print its prompt while the probe still restores the
# terminal.
tm kill-server 2>/dev/null || true
RUN=$((RUN + 1))
SOCK="zq$$.$RUN"
rm -f "$LOG" "$WORK"/stty.* "$WORK/code"
tm -f /dev/null new-session -d -s p -x 100 -y 30 "env PS1='$ ' bash --norc --noprofile -i"
tm set-option -g status off >/dev/null
keys "stty -g >$WORK/stty.before" Enter
poll "[[ -s $WORK/stty.before ]]" 5 || fail "the shell did not start"
keys "TERM=tmux-256color ZQ_PROBE_LOG=$LOG $PROBE screen40" Enter
pid=$(probe_pid)
wait_pane "┌─────┬─────┐"
keys C-z
poll "[[ \"\$(ps -o stat= -p $pid)\" == T* ]]" 5 || fail "Ctrl-Z did not stop the probe"
wait_pane "Stopped"
[[ "$(pane_info '#{alternate_on}')" == 0 ]] || fail "the shell is shown on the alternate screen"
[[ "$(pane_info '#{cursor_flag}')" == 1 ]] || fail "no cursor at the shell prompt"
keys fg Enter
wait_pane "┌─────┬─────┐"
poll "[[ \"\$(pane -S $((TOP + 9)) -E $((TOP + 9)) | cut -c41-)\" == '│   7 │  42 │' ]]" 5 ||
  fail "the screen did not come back in place after fg"
keys a
wait_log 97
keys q
wait_log "exit 0"
keys "echo \$? >$WORK/code; stty -g >$WORK/stty.after" Enter
code=$(wait_code)
[[ "$code" == 0 ]] || fail "exit code $code after fg and q"
check_terminal_restored

CURRENT="monochrome terminal"
start_probe screen80 xterm-mono
code=$(wait_code)
[[ "$code" == 0 ]] || fail "exit code $code"
grep -qx "display 7 colour 0" "$LOG" || fail "DisplayMode is not 7 on xterm-mono: $(cat "$LOG")"
pane | grep -qx "probe: monochrome display (mode 7)" || fail "the final screen is not on the normal screen"
check_terminal_restored

CURRENT="the game on a monochrome terminal"
start_pane "env TERM=xterm-mono $GAME"
code=$(wait_code)
[[ "$code" == 0 ]] || fail "exit code $code"
pane | grep -qx "Very sorry, Zanquilo only run on the color text mode." ||
  fail "the apology is not readable after the game"
check_terminal_restored

CURRENT="not a terminal"
for program in "$PROBE" "$GAME"; do
  name=$(basename "$program")
  rc=0
  timeout 5 "$program" </dev/null >"$WORK/out" 2>"$WORK/err" || rc=$?
  [[ $rc != 124 ]] || fail "$name waited with standard input not a terminal"
  [[ $rc != 0 ]] || fail "$name exit code 0 with standard input not a terminal"
  [[ $(wc -l <"$WORK/err") == 1 ]] || fail "$name: want one line on stderr, got: $(cat "$WORK/err")"
  grep -q "^$name: .*terminal" "$WORK/err" || fail "$name: unclear error: $(cat "$WORK/err")"
  [[ ! -s "$WORK/out" ]] || fail "$name wrote to standard output: $(cat "$WORK/out")"
done
# A terminal type nobody knows, and none at all.
for term_env in "TERM=no-such-terminal" "-u TERM"; do
  start_pane "env $term_env $GAME 2>$WORK/err"
  code=$(wait_code 5)
  [[ "$code" == 1 ]] || fail "exit code $code with env $term_env"
  [[ $(wc -l <"$WORK/err") == 1 ]] && grep -q "^zanquilo: .*TERM" "$WORK/err" ||
    fail "env $term_env: want one line naming TERM, got: $(cat "$WORK/err")"
  check_terminal_restored
done
# Standard input a terminal, standard output a file.
start_pane "$GAME >$WORK/out 2>$WORK/err"
code=$(wait_code 5)
[[ "$code" == 1 ]] || fail "exit code $code with standard output not a terminal"
[[ $(wc -l <"$WORK/err") == 1 ]] || fail "want one line on stderr, got: $(cat "$WORK/err")"
[[ ! -s "$WORK/out" ]] || fail "escape sequences went to the file"
check_terminal_restored

echo "console_exit: ok"
