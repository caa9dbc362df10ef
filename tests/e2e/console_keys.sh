#!/usr/bin/env bash
# Keys through the terminal back end in tmux arrive as the PC's codes: a lone
# Esc, function keys, cursor keys, editing keys, the keypad, UTF-8 letters;
# with the matching terminal description and with a mismatched one (linux)
# that leaves sequences for the back end's own definitions. Unknown escape
# sequences, NUL, characters outside code page 437 and a long pasted burst
# do no harm.
source "$(dirname "$0")/lib.bash" "$1"

# tmux key name, then the line the probe logs for it.
KEY_TABLE=(
  Escape 27
  F1 "0 59" F2 "0 60" F3 "0 61" F4 "0 62" F5 "0 63"
  F6 "0 64" F7 "0 65" F8 "0 66" F9 "0 67" F10 "0 68"
  F11 "0 133" F12 "0 134"
  Up "0 72" Down "0 80" Left "0 75" Right "0 77"
  Home "0 71" End "0 79" PPage "0 73" NPage "0 81" IC "0 82" DC "0 83"
  Enter 13 Tab 9 BSpace 8 BTab "0 15"
  a 97 Z 90 "+" 43 "é" 130 "Ü" 154
  KP8 56 KP4 52 KP6 54 KP2 50 KP- 45 KP+ 43 KPEnter 13
)

# Sends each key alone and waits for its line before the next, so each one
# is seen as a separate key press.
check_keys() {
  local n=0 i
  for ((i = 0; i < ${#KEY_TABLE[@]}; i += 2)); do
    local key="${KEY_TABLE[i]}" want="${KEY_TABLE[i + 1]}"
    if [[ "$key" == "+" || "$key" == "é" || "$key" == "Ü" ]]; then keys -l "$key"; else keys "$key"; fi
    n=$((n + 1))
    poll "[[ \$(logged_keys | wc -l) -ge $n ]]" 5 || fail "no key logged for $key"
    local got
    got=$(logged_keys | sed -n "${n}p")
    [[ "$got" == "$want" ]] || fail "$key arrived as '$got', want '$want'"
  done
}

for term in tmux-256color linux; do
  CASE="keys, TERM=$term"
  start_probe screen80 "$term"
  wait_log ready
  check_keys
  keys q
  [[ "$(wait_code)" == 0 ]] || fail "exit code after q"
  check_terminal_restored
done

CASE="harmless input"
start_probe screen80
wait_log ready
# Unknown sequences (CSI with odd parameters, an SS3 nobody sends), NUL, a
# character outside code page 437, then a marker. Ctrl-Up, in xterm's
# modified form, is the Up arrow.
keys -l $'\e[99;99~'
keys -l $'\e[1;5A'
keys -l $'\eOz'
keys C-Space
keys -l "€"
keys -l "m"
wait_log 109
[[ "$(logged_keys | tr '\n' ' ')" == "0 72 109 " ]] ||
  fail "stray keys from harmless input: $(logged_keys | tr '\n' ' ')"
# A long pasted burst: every character arrives, in order, and the program
# still answers afterwards.
burst=$(printf 'abcdefghij%.0s' $(seq 1 200))
keys -l "$burst"
poll "[[ \$(logged_keys | wc -l) -ge 2002 ]]" 30 || fail "the burst did not arrive: $(logged_keys | wc -l) keys"
expected=$(printf '%s' "$burst" | od -An -tu1 -v | tr -s ' ' '\n' | grep .)
[[ "$(logged_keys | tail -n 2000)" == "$expected" ]] || fail "the burst arrived changed"
keys Escape
poll "[[ \$(logged_keys | tail -n 1) == 27 ]]" 5 || fail "Esc after the burst not seen"
keys q
[[ "$(wait_code)" == 0 ]] || fail "exit code after q"
check_terminal_restored

CASE="Esc during a pause"
# Pressed while the program pauses after a move, as computer play does: the
# key check right after that pause sees the Esc (the time out that tells a
# lone Esc from a key's sequence counts from when the byte came, not from
# when the pause ended), so no further move is made. A '+' the same way.
start_probe paced
wait_log ready
wait_log "move 2"
keys -l "+"
wait_log "key 43 after move 2" 5
wait_log "move 4"
keys Escape
wait_log "key 27 after move 4" 5
grep -q '^move 5$' "$PROBE_LOG" && fail "a move was made after the Esc"
[[ "$(wait_code)" == 0 ]] || fail "exit code after Esc"

echo "console_keys: ok"
