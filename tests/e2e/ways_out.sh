#!/usr/bin/env bash
# Every way out of the real game gives the terminal back: one table of ways
# (keys, signals, the terminal going away or stalling), the phase of the game
# they meet, and the exit status a shell sees (128 + the signal for a signal
# that ends the process). After each: that status, `stty -g` as before, the
# cursor visible, the alternate screen left, mouse reports off, and nothing
# on the normal screen but the game's own last lines. Then the starts that
# are refused.
source "$(dirname "$0")/lib.bash" "$1"
STALLED="$BUILD_DIR/tests/stalled_terminal"
[[ -x "$GAME" && -x "$STALLED" ]] || fail "programs not built in $BUILD_DIR"

# The game as the rows start it. A row's prefix may set ZQ_ARGS (the game's
# parameters, NoSound unless set) and ZQ_TERM (env arguments for TERM).
GAME_COMMAND="env ZANQUILO_SEED=5 \${ZQ_TERM:-TERM=tmux-256color} $GAME \${ZQ_ARGS-NoSound} 2>\"\$ZQ_ERR\""

# way: comma-separated steps: a tmux key (C-c, Escape, Y ...), a signal
# (SIGTERM ...) sent with kill, ~TEXT to wait until the pane shows TEXT
# (spaces left out) or the game has ended, "-" for none,
# kill-pane (the terminal goes away), C-z,fg (suspended and resumed from an
# interactive shell, then quit), C-z,stay (Ctrl-Z where no shell can
# continue a stop: the game keeps the terminal and goes on; "lead": the game
# leads the pane's session itself), stalled:SIGNAL or stalled:^C (a terminal
# that has stopped reading, outside tmux).
# phase: where the way meets the game (see reach).
# status: the exit status; "-" when no one is left to see it.
# prefix: shell commands run in the pane before the game.
WAYS_OUT=$(
  cat <<'TABLE'
Escape,Y        play         0
F10,Y           play         0
Y               question     0
C-c             start        255
C-c             dialog       255
C-c             wipe         255
C-c             play         255
C-c             help         255
C-c             goal         255
C-c             question     255
C-c             computer     255
C-c             celebration  255
SIGINT          play         255
SIGTERM         play         143
SIGTERM         wipe         143
SIGTERM         goal         143
SIGHUP          play         129
SIGHUP          dialog       129
C-\             play         131
SIGQUIT         computer     131
SIGSEGV         play         139
SIGABRT         computer     134
SIGBUS          help         135
SIGFPE          dialog       136
SIGILL          play         132
SIGTRAP         play         133
SIGSYS          play         159
SIGPIPE         play         141
SIGUSR1         dialog       138
SIGUSR2         help         140
SIGALRM         play         142
SIGXCPU         computer     152
SIGXFSZ         play         153
SIGVTALRM       goal         154
SIGPROF         question     155
SIGIO           play         157
SIGPWR          play         158
SIGSTKFLT       play         144
SIGRTMIN        play         162
SIGRTMAX        play         192
C-s,SIGTERM     play         143
C-s,Escape,Y    play         0
C-s,C-q,C-c     computer     255
~Doyouwantinstructions?,n,~Level(1-8)?,1,~GoalPattern,u,~IseverythingOK,y open 153 ulimit -f 4; export ZQ_ARGS= SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw
kill-pane       play         -
C-z,fg          play         0
C-z,stay        play         0
C-z,stay        help         0
C-z,stay        play         0      lead
stalled:TERM    computer     143
stalled:HUP     computer     129
stalled:^C      computer     255
stalled:USR1    computer     138
stalled:TERM    goal         143
stalled:HUP     goal         129
stalled:INT     question     255
stalled:TSTP+TERM goal       143
stalled:TSTP+HUP computer    129
stalled:TTIN+TERM question   143
stalled:TTOU+HUP goal        129
stalled:TERM    goal         143    LC_ALL=C
stalled:HUP     goal         129    LC_ALL=C
stalled:^C      goal         255    LC_ALL=C
stalled:TSTP+TERM goal       143    LC_ALL=C
-               refused      0      echo EARLIER-OUTPUT; export ZQ_TERM=TERM=xterm-mono
TABLE
)

# Brings the game in the pane to a phase.
reach() {
  case "$1" in
    start) wait_for "Do you want instructions ?" ;;
    dialog) reach start; keys n; wait_for "Level (1-8) ?" ;;
    wipe)  # the way follows the confirmation at once, inside the wipe
      reach dialog
      keys 1; wait_for "Goal Pattern"
      keys u; wait_for "Is everything OK"
      keys y ;;
    play) to_playfield 2; sleep 0.3 ;;
    help) reach play; keys F2; wait_for "The rules of the game" ;;
    goal) reach play; keys F5; sleep 0.5 ;;  # the goal view blocks for a key
    question) reach play; keys Escape; wait_for "Quit, are you sure ?" ;;
    computer) to_playfield 8; keys F6; sleep 0.5 ;;
    celebration)
      to_playfield 1
      keys F6 + + + + +
      poll "pane | tr -d ' ' | grep -qE 'Welldone|Youdeserve|GoodJob'" 20 || fail "no celebration within 20 s" ;;
    open | refused) ;;
    *) fail "unknown phase $1" ;;
  esac
}

# What the normal screen may show after the game: its own last lines.
check_normal_screen() {
  local status="$1" phase="$2" shown
  shown=$(pane | grep . || true)
  if [[ "$phase" == refused ]]; then
    [[ "$shown" == "Very sorry, Zanquilo only run on the color text mode." ]] ||
      fail "the apology does not stand alone on a cleared screen: $shown"
  elif [[ "$status" == 0 ]]; then
    [[ "$shown" == "Thanks for playing Zanquilo." ]] || fail "want only the farewell, the screen shows: $shown"
  else
    [[ -z "$shown" ]] || fail "the terminal shows more than a clean screen: $shown"
  fi
  [[ ! -s "$PANE_DIR/err" ]] || fail "the game wrote to standard error: $(cat "$PANE_DIR/err")"
}

# A terminal that stops reading (outside tmux: tests/e2e/stalled_terminal):
# the game brought to a phase, then nobody reads and the terminal's buffer is
# filled from outside, so that every write still to come (computer play's
# moves, the way back) meets a full buffer. Then the signals of the way, a
# stop each time followed by the program stopping and, with the next
# signal, SIGCONT. The prefix may set LC_ALL=C: the curses path.
run_stalled() {
  local way="$1" phase="$2" status="$3" prefix="$4" steps out stops
  case "$phase" in
    computer) steps="~instructions?,n,~Level(1-8)?,8,~GoalPattern,u,~IseverythingOK,y,quiet,F6,fill" ;;
    goal) steps="~instructions?,n,~Level(1-8)?,2,~GoalPattern,u,~IseverythingOK,y,quiet,F5,quiet,fill" ;;
    question)
      steps="~instructions?,n,~Level(1-8)?,2,~GoalPattern,u,~IseverythingOK,y,quiet,Escape,quiet,fill" ;;
    *) fail "stalled rows run in computer play, the goal view or the quit question" ;;
  esac
  # shellcheck disable=SC2086 # the prefix is a list of NAME=VALUE words
  out=$(env ZANQUILO_SEED=5 TERM=tmux-256color $prefix "$STALLED" "$way" "$steps" -- "$GAME" NoSound 2>&1) ||
    fail "the stalled terminal could not run the game: $out"
  stops=$(grep -oE 'TSTP|TTIN|TTOU' <<<"$way" | wc -l)
  [[ $(grep -cx "stopped yes" <<<"$out") == "$stops" ]] || fail "the game did not stop: $out"
  grep -qx "status $status" <<<"$out" || fail "want status $status: $out"
  grep -qx "termios same" <<<"$out" || fail "terminal modes changed: $out"
  grep -qx "screen left yes" <<<"$out" || fail "the way back was not written last: $out"
}

# Ctrl-Z at an interactive shell, as a user has it: the game stops, the shell
# comes back on the normal screen with its cursor, and fg brings the same
# screen back; then the game is quit. The game is the shell's job itself: a
# script around it would stop at once and let the shell print on the game's
# screen before the game has given the terminal back.
run_job_control() {
  local phase="$1" status="$2" before shell pid
  new_pane_dir
  open_pane "env PS1='$ ' bash --norc --noprofile -i"
  keys "stty -g >$PANE_DIR/stty.before; ZQ_ERR=$PANE_DIR/err; clear" Enter
  poll "[[ -s $PANE_DIR/stty.before ]]" 5 || fail "the shell did not start"
  keys -l "$GAME_COMMAND"
  keys Enter
  reach "$phase"
  before=$(pane | tr -cd '0-9\n')
  shell=$(pane_info '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x zanquilo) || fail "the game is not the shell's job"
  keys C-z
  poll "[[ \"\$(ps -o stat= -p $pid)\" == T* ]]" 5 || fail "Ctrl-Z did not stop the game"
  wait_for "Stopped" 5
  [[ "$(pane_info '#{alternate_on}')" == 0 ]] || fail "the shell is shown on the alternate screen"
  [[ "$(pane_info '#{cursor_flag}')" == 1 ]] || fail "no cursor at the shell prompt"
  [[ "$(mouse_flags)" == "0 0 0 0 0" ]] || fail "mouse reports on at the shell prompt: $(mouse_flags)"
  keys fg Enter
  wait_for "┌──" 5
  [[ "$(mouse_flags)" != "0 0 0 0 0" ]] || fail "no mouse reports after fg"
  poll "[[ \"\$(pane | tr -cd '0-9\n')\" == *\"$before\"* ]]" 5 || fail "a different screen came back"
  keys Escape
  wait_for "Quit, are you sure ?"
  keys Y
  poll "! kill -0 $pid 2>/dev/null" 5 || fail "the game did not end"
  keys "echo \$? >$PANE_DIR/code; stty -g >$PANE_DIR/stty.after" Enter
  [[ "$(wait_code)" == "$status" ]] || fail "exit status $(cat "$PANE_DIR/code"), want $status"
  check_terminal_restored
}

# Ctrl-Z in a process group no shell could continue (the wrapper of
# start_pane, or the game leading the pane's session): the kernel throws a
# stop away there, so the game must keep its modes and screen and go on.
run_orphan_stop() {
  local phase="$1" status="$2" how="$3" pid tty before
  if [[ "$how" == lead ]]; then
    new_pane_dir
    open_pane "exec env ZANQUILO_SEED=5 TERM=tmux-256color $GAME NoSound"
    pid=$(pane_info '#{pane_pid}')
    [[ "$(ps -o sid= -p "$pid" | tr -d ' ')" == "$pid" ]] || fail "the game does not lead its session"
  else
    # shellcheck disable=SC2016 # expanded in the pane
    start_pane "$GAME_COMMAND" 'ZQ_ERR="$PANE_DIR/err"'
    pid=$(pane_pid)
  fi
  reach "$phase"
  tty=$(pane_info '#{pane_tty}')
  keys C-z
  sleep 0.5
  [[ "$(ps -o stat= -p "$pid")" != T* ]] || fail "the game stopped where no shell can continue it"
  [[ "$(pane_info '#{alternate_on}')" == 1 ]] || fail "the game gave the screen back and went on"
  stty -F "$tty" -a | grep -qw -- -echo || fail "keys echo after Ctrl-Z: $(stty -F "$tty" -a)"
  stty -F "$tty" -a | grep -qw -- -icanon || fail "the terminal is back in cooked mode"
  [[ "$(mouse_flags)" != "0 0 0 0 0" ]] || fail "mouse reports off after Ctrl-Z"
  before=$(pane)
  keys x
  sleep 0.3
  [[ "$(pane)" == "$before" ]] || fail "a key typed after Ctrl-Z showed on the screen"
  # A key still acts: the help's next page, a move on the board.
  if [[ "$phase" == help ]]; then keys Enter; else keys Left Up Right Down; fi
  poll "[[ \"\$(pane)\" != \"\$before\" ]]" 5 || fail "the game no longer answers keys"
  if [[ "$phase" == help ]]; then  # Return through the pages, back to the board
    poll "keys Enter; sleep 0.2; ! pane | tr -d ' ' | grep -qF 'PressReturn'" 10 || fail "the help did not end"
  fi
  keys Escape
  wait_for "Quit, are you sure ?"
  keys Y
  poll "! kill -0 $pid 2>/dev/null" 5 || fail "the game did not end"
  [[ "$how" == lead ]] && return
  [[ "$(wait_code)" == "$status" ]] || fail "exit status $(cat "$PANE_DIR/code"), want $status"
  check_terminal_restored
  check_normal_screen "$status" "$phase"
}

run_row() {
  local way="$1" phase="$2" status="$3" prefix="$4" step pid code
  CASE="$way in $phase${prefix:+ after '$prefix'}"
  case "$way" in
    stalled:*) run_stalled "${way#stalled:}" "$phase" "$status" "$prefix"; return ;;
    C-z,fg) run_job_control "$phase" "$status"; return ;;
    C-z,stay) run_orphan_stop "$phase" "$status" "$prefix"; return ;;
  esac
  # shellcheck disable=SC2016 # expanded in the pane
  start_pane "$GAME_COMMAND" 'cd "$PANE_DIR"; ZQ_ERR="$PANE_DIR/err"; '"$prefix"
  reach "$phase"
  pid=$(pane_pid)
  IFS=, read -r -a steps <<<"$way"
  for step in "${steps[@]}"; do
    [[ -s "$PANE_DIR/code" ]] && break  # keys typed now would show on the normal screen
    case "$step" in
      -) ;;
      kill-pane) tm kill-pane -t p ;;
      \~*) poll "pane | tr -d ' ' | grep -qF -- $(printf %q "${step#\~}") || [[ -s '$PANE_DIR/code' ]]" 10 ||
        fail "the pane never showed ${step#\~}" ;;
      SIG*) kill "-${step#SIG}" "$pid" ;;
      *) keys "$step"; sleep 0.2 ;;
    esac
  done
  if [[ "$status" == - ]]; then
    poll "! kill -0 $pid 2>/dev/null" 5 || fail "the game lives on without its terminal"
    return
  fi
  code=$(wait_code 15)
  [[ "$code" == "$status" ]] || fail "exit status $code, want $status"
  check_terminal_restored
  check_normal_screen "$status" "$phase"
}

# The rows run four at a time, each in a subshell of its own.
WORKERS=4
rows=()
while read -r way phase status prefix; do
  [[ -z "$way" || "$way" == \#* ]] && continue
  rows+=("$way|$phase|$status|$prefix")
done <<<"$WAYS_OUT"
for ((w = 0; w < WORKERS; w++)); do
  (
    for ((i = w; i < ${#rows[@]}; i += WORKERS)); do
      IFS='|' read -r way phase status prefix <<<"${rows[i]}"
      if (run_row "$way" "$phase" "$status" "$prefix") >"$WORK/row.$i.log" 2>&1; then
        echo "ok: $way in $phase"
      else
        echo "FAIL: row $((i + 1)): $way in $phase"
        cat "$WORK/row.$i.log"
      fi
    done
  ) >"$WORK/worker.$w.log" 2>&1 &
done
wait
cat "$WORK"/worker.*.log
if grep -q '^FAIL: row' "$WORK"/worker.*.log; then
  fail "$(cat "$WORK"/worker.*.log | grep -c '^FAIL: row') of ${#rows[@]} ways out failed"
fi

# --- refused starts ---

CASE="not a terminal"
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

for term_env in "TERM=no-such-terminal" "-u TERM"; do
  CASE="env $term_env"
  start_pane "env $term_env $GAME 2>$WORK/err"
  code=$(wait_code 5)
  [[ "$code" == 1 ]] || fail "exit code $code"
  { [[ $(wc -l <"$WORK/err") == 1 ]] && grep -q "^zanquilo: .*TERM" "$WORK/err"; } ||
    fail "want one line naming TERM, got: $(cat "$WORK/err")"
  check_terminal_restored
done

CASE="standard output a file"
start_pane "$GAME >$WORK/out 2>$WORK/err"
code=$(wait_code 5)
[[ "$code" == 1 ]] || fail "exit code $code with standard output not a terminal"
[[ $(wc -l <"$WORK/err") == 1 ]] || fail "want one line on stderr, got: $(cat "$WORK/err")"
[[ ! -s "$WORK/out" ]] || fail "escape sequences went to the file"
check_terminal_restored

echo "ways_out: ok (${#rows[@]} ways out)"
