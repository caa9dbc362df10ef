#!/usr/bin/env bash
# The real game in tmux, fed what terminals and programs writing to them
# send besides keys: strings (OSC, DCS, APC, PM, SOS, ended by BEL or ST)
# and control sequences no key sends, in every phase of the game, change
# nothing, and the next key still acts; a key's sequence split by a slow
# link, for 1 ms up to 3 s, is that key; one whose rest never comes is
# dropped whole.
source "$(dirname "$0")/lib.bash" "$1"

# Each kind of string and sequence, holding letters and digits that would
# act in some phase if they were read as keys (y quits at the question, 2
# picks a level, w a s d move).
NOISE=(
  $'\e]2;y2wasd\a'
  $'\e]11;rgb:0000/y/wasd\e\\'
  $'\eP1$ry2wasd\e\\'
  $'\e_Gi=1;y2wasd\e\\'
  $'\e^y2wasd\e\\'
  $'\eXy2wasd\a'
  $'\e[?62;22c'
  $'\e[2 q'
  $'\e[?1u'
)

send_noise() {
  local s
  for s in "${NOISE[@]}"; do keys -l "$s"; done
}

# The 3 x 3 board as nine fields, row by row, "_" for the blank.
board() { pane | grep '│' | awk -F'│' '{ for (i = 2; i <= 4; i++) { g = $i; gsub(/ /, "", g); printf "%s ", (g == "" ? "_" : g) } }'; }
blank_at() {
  local fields i
  read -r -a fields <<<"$(board)"
  for i in "${!fields[@]}"; do [[ "${fields[$i]}" == _ ]] && echo "$i"; done
  return 0
}
# moved DIRECTION: the board after that move (the number beside the blank
# moves into it), or nothing when the move is not legal.
moved() {
  local fields b row col to
  read -r -a fields <<<"$(board)"
  b=$(blank_at)
  row=$((b / 3)) col=$((b % 3))
  case "$1" in
    up) ((row < 2)) && to=$((b + 3)) ;;
    down) ((row > 0)) && to=$((b - 3)) ;;
    left) ((col < 2)) && to=$((b + 1)) ;;
    right) ((col > 0)) && to=$((b - 1)) ;;
  esac
  [[ -n "${to:-}" ]] || return 0
  fields[b]=${fields[to]}
  fields[to]=_
  printf '%s ' "${fields[@]}"
}

# The screen settles (no change for half a second) and is returned.
settled() {
  local last now
  last=$(pane)
  for ((i = 0; i < 50; i++)); do
    sleep 0.5
    now=$(pane)
    [[ "$now" == "$last" ]] && break
    last=$now
  done
  printf '%s' "$now"
}

# --- noise in each phase ---

start_game() { start_pane "env ZANQUILO_SEED=7 $GAME NoSound Practice"; }

shows() { pane | tr -d ' ' | grep -qF -- "${1// /}"; }

# noise_at PHASE KEY CONDITION: the noise leaves the screen as it is, and
# the game still running; then KEY acts (CONDITION holds).
noise_at() {
  CASE="noise at the $1"
  local before
  before=$(settled)
  send_noise
  [[ "$(settled)" == "$before" ]] || fail "the noise changed the screen"
  [[ ! -s "$PANE_DIR/code" ]] || fail "the game ended"
  keys "$2"
  poll "$3" 10 || fail "$2 after the noise did not act"
}

# One game through its phases.
start_game
wait_for "Do you want instructions ?"
noise_at "start screen" n 'shows "Level (1-8) ?"'
noise_at "level dialog" 1 'shows "Goal Pattern"'
keys u; wait_for "Is everything OK"
keys y; wait_for "┌──"
sleep 0.3
keys Escape; wait_for "Quit, are you sure ?"
noise_at "quit question" n '! shows "Quit, are you sure ?"'
keys F2; wait_for "The rules of the game"
noise_at "help pages" Enter 'shows "To move the numbers"'
poll "keys Enter; sleep 0.2; ! shows 'Press Return'" 10 || fail "the help did not end"
wait_for "┌──"
sleep 0.3
field=$(board)
keys F5
poll '[[ "$(board)" != "$field" ]]' 5 || fail "the goal view did not show"
noise_at "goal view" x '[[ "$(board)" == "$field" ]]'
# Last, as the move may end the round.
sleep 0.3
want=$(moved up) key=Up
if [[ -z "$want" ]]; then want=$(moved down) key=Down; fi
noise_at "playfield" "$key" "[[ \"\$(board)\" == \"$want\" ]]"
tm kill-server

# During computer play an Esc, or + and -, would act: the computer plays
# on at its pace, untouched.
CASE="noise during computer play"
start_game
to_playfield 8
sleep 0.3
field=$(board)
keys F6
poll "[[ \"\$(board)\" != \"$field\" ]]" 10 || fail "the computer did not play"
send_noise
sleep 0.3
shows "Quit, are you sure ?" && fail "the noise asked to quit"
moving=$(board)
poll "[[ \"\$(board)\" != \"$moving\" ]]" 10 || fail "the computer stopped after the noise"
tm kill-server

# --- keys split by a slow link ---

CASE="split keys"
start_game
to_playfield 1
sleep 0.3
# first part|rest|the move (its arrow, or the other way when not legal)
while IFS='|' read -r first rest axis; do
  for pause in 0.001 0.03 0.3 1 3; do
    case "$axis" in
      horizontal) dir=left other=right ;;
      *) dir=up other=down ;;
    esac
    want=$(moved "$dir")
    if [[ -z "$want" ]]; then dir=$other want=$(moved "$other"); fi
    # The rest's final byte names the arrow of the direction chosen.
    case "$dir" in up) final=A ;; down) final=B ;; right) final=C ;; left) final=D ;; esac
    keys -l "$(printf '%b' "$first")"
    sleep "$pause"
    keys -l "$(printf '%b' "$rest")$final"
    poll "[[ \"\$(board)\" == \"$want\" ]]" 5 ||
      fail "$(printf %q "$first") | ${pause}s | $rest$final: $(board), want $want ($dir)"
  done
done <<'SPLITS'
\e[||horizontal
\eO||vertical
\e[1;2||vertical
SPLITS

CASE="a string split by a slow link"
for pause in 0.03 1 3; do
  before=$(board)
  keys -l $'\e]2;wa'
  sleep "$pause"
  keys -l $'sd\a'
  sleep 0.3
  [[ "$(board)" == "$before" ]] || fail "a string split for ${pause}s moved: $(board)"
done

# A prefix whose rest never comes is dropped whole once the sequence delay
# (5 s) has passed; the byte that would have ended it, coming later, is
# dropped with it, and the key after that acts.
CASE="a prefix whose rest never comes"
before=$(board)
keys -l $'\e['
sleep 5.5
keys -l "D"
sleep 0.3
[[ "$(board)" == "$before" ]] || fail "the late end of a cut sequence moved: $(board)"
want=$(moved left)
key=Left
if [[ -z "$want" ]]; then want=$(moved right) key=Right; fi
keys "$key"
poll "[[ \"\$(board)\" == \"$want\" ]]" 5 || fail "$key after a cut sequence: $(board), want $want"

quit_game

# While a sequence's rest is awaited the game goes on: the probe's paced
# moves (one a second, a key check after each, as computer play makes
# them) keep coming, and the rest, two moves later, still makes the key.
CASE="a late rest while the game goes on"
start_probe paced
wait_log "move 2"
keys -l $'\e['
wait_log "move 4" 4
keys -l "A"
wait_log "key 0 after move 4" 3
keys Escape
[[ "$(wait_code)" == 0 ]] || fail "exit code after Esc"
echo "terminal_input: ok"
