#!/usr/bin/env python3
"""A terminal that answers the program's queries as a chosen terminal does,
for the terminal back end's keyboard protocol: the console probe runs in a
pty of its own, its output is kept whole, keys are written in the
terminal's own form and the probe's log says what it read.

  answering_pty.py kitty|attributes|silent|ways-out PROBE LOG [--measure N]
  answering_pty.py game GAME LOG
  answering_pty.py kitty|attributes GAME LOG --measure-game N
  answering_pty.py kitty|silent GAME LOG --measure-start N

kitty       answers CSI ? u with its flags and the device attributes request
attributes  answers the device attributes request only (a terminal without
            the protocol)
silent      answers nothing

Prints "ok" and exits 0 when every check holds; else says which failed and
exits 1. With --measure, prints the Esc key's delay (from its bytes'
write to the probe's log line) over N presses instead of the key checks;
with --measure-game, the delay from the Esc to the quit question drawn by
the real game during play; with --measure-start, the time to the game's
first frame.
"""
import fcntl
import os
import re
import pty
import random
import select
import signal
import statistics
import struct
import sys
import termios
import time

QUERY = b"\033[?u"
ATTRIBUTES_REQUEST = b"\033[c"
KITTY_FLAGS = b"\033[?0u"
KITTY_ATTRIBUTES = b"\033[?62;c"
PUSH = b"\033[>1u"
POP = b"\033[<u"
ALTERNATE_ON = b"\033[?1049h"
ALTERNATE_OFF = b"\033[?1049l"


class Failure(Exception):
    pass


class Session:
    def __init__(self, mode, argv, log, job_control=False):
        self.mode = mode
        self.log = log
        self.output = b""
        self.answered = 0  # bytes of output already looked at for queries
        open(log, "w").close()
        env = dict(os.environ, TERM="xterm-256color", ZQ_PROBE_LOG=log, LC_ALL="C.UTF-8")
        if job_control:
            # A shell with job control above the probe, so that a stop
            # really stops it (a session leader's stop would be thrown away),
            # and brings it back with fg.
            script = '"$@"; echo "stopped $?"; fg >/dev/null'
            argv = ["bash", "-c", "set -m; " + script, "bash"] + argv
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # A terminal of 30 rows and 100 columns, room for every screen.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
            os.execvpe(argv[0], argv, env)

    def pump(self, seconds):
        """Reads what the program writes for `seconds`, answering queries."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data
            self.answer()

    def answer(self):
        fresh = self.output[max(0, self.answered - 8):]
        self.answered = len(self.output)
        if self.mode == "kitty" and QUERY in fresh:
            os.write(self.fd, KITTY_FLAGS)
        if self.mode in ("kitty", "attributes") and ATTRIBUTES_REQUEST in fresh:
            os.write(self.fd, KITTY_ATTRIBUTES)

    def lines(self):
        with open(self.log) as f:
            return [line.rstrip("\n") for line in f]

    def keys(self):
        skip = ("pid", "display", "ready", "exit")
        return [line for line in self.lines() if not line.startswith(skip)]

    def until(self, condition, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            self.pump(0.0005)
        if not condition():
            raise Failure("timed out waiting for " + what)

    def send(self, data):
        os.write(self.fd, data)

    def finish(self, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pump(0.1)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        raise Failure("the program did not end")


def expect(condition, what):
    if not condition:
        raise Failure(what)


def key_line(session, send, want, what):
    """Sends `send`, and the probe must log exactly `want` for it."""
    before = len(session.keys())
    session.send(send)
    session.until(lambda: len(session.keys()) > before, 5, what)
    session.pump(0.1)  # nothing more comes of it
    got = session.keys()[before:]
    expect(got == [want], f"{what}: logged {got}, want [{want!r}]")


def check(mode, probe, log):
    session = Session(mode, [probe, "screen80"], log)
    session.until(lambda: "ready" in session.lines(), 10, "the probe's first screen")
    expect(QUERY + ATTRIBUTES_REQUEST in session.output, "the protocol was not asked for")
    if mode == "kitty":
        session.until(lambda: PUSH in session.output, 5, "the push of flag 1")
        out = session.output
        expect(out.index(PUSH) > out.index(ALTERNATE_ON), "pushed before the alternate screen")
        key_line(session, b"\033[27u", "27", "Esc as CSI 27 u")
        key_line(session, b"\033[106;5u", "10", "Ctrl-J as CSI 106;5 u")
        key_line(session, b"\033[57419u", "0 72", "keypad Up")
        # A lone ESC is a sequence's start: the rest after a pause is Esc.
        before = len(session.keys())
        session.send(b"\033")
        session.pump(0.2)
        expect(len(session.keys()) == before, "a lone ESC byte was taken for a key")
        key_line(session, b"[27u", "27", "Esc split after its ESC")
    else:
        # Whatever comes later, the probe draws and reads keys as ever.
        session.pump(0.3)
        expect(PUSH not in session.output, "pushed a protocol the terminal has not")
        key_line(session, b"\033", "27", "a lone Esc")
        key_line(session, b"\n", "13", "Ctrl-J, the line feed, as Return")
    session.send(b"q")
    code = session.finish()
    out = session.output
    expect(code == 0, f"exit status {code}")
    farewell = out.rfind(b"Thanks for playing")
    expect(farewell > 0, "no farewell")
    if mode == "kitty":
        expect(POP in out, "the mode was not popped")
        pop = out.rindex(POP)
        expect(pop > out.rindex(PUSH), "popped before the last push")
        expect(pop < out.rindex(ALTERNATE_OFF) < farewell, "popped after the alternate screen")
    else:
        expect(POP not in out, "popped a mode never pushed")


def check_ways_out(probe, log):
    """With the protocol: Ctrl-Z pops it before the stop and pushes it again
    on the way back; Ctrl-C, now a key, still ends the program as the break
    and pops it."""
    session = Session("kitty", [probe, "screen80"], log, job_control=True)
    session.until(lambda: "ready" in session.lines(), 10, "the probe's first screen")
    session.until(lambda: PUSH in session.output, 5, "the push of flag 1")
    mark = len(session.output)
    session.send(b"\033[122;5u")  # Ctrl-Z
    session.until(lambda: b"stopped" in session.output[mark:], 5, "the stop")
    stopped = session.output[mark:]
    expect(stopped.find(POP) != -1 and stopped.find(POP) < stopped.find(ALTERNATE_OFF),
           "not popped on the alternate screen before the stop")
    session.until(lambda: PUSH in session.output[mark + stopped.find(b"stopped"):], 5,
                  "the push again on resume")
    key_line(session, b"\033[27u", "27", "Esc after the resume")
    mark = len(session.output)
    session.send(b"\033[99;5u")  # Ctrl-C
    session.finish()
    ended = session.output[mark:]
    expect(any(line.startswith("exit ") and line != "exit 0" for line in session.lines()),
           f"Ctrl-C did not end the probe as the break: {session.lines()[-3:]}")
    expect(POP in ended and ended.rindex(POP) < ended.rindex(ALTERNATE_OFF),
           "not popped after Ctrl-C")


def measure(mode, probe, log, presses):
    session = Session(mode, [probe, "screen80"], log)
    session.until(lambda: "ready" in session.lines(), 10, "the probe's first screen")
    if mode == "kitty":
        session.until(lambda: PUSH in session.output, 5, "the push of flag 1")
    session.pump(0.3)  # the answers taken, so that no Esc joins one
    esc = b"\033[27u" if mode == "kitty" else b"\033"
    delays = []
    for _ in range(presses):
        before = len(session.keys())
        start = time.monotonic()
        session.send(esc)
        session.until(lambda: len(session.keys()) > before, 5, "the Esc")
        delays.append((time.monotonic() - start) * 1000)
        session.pump(0.03)
    session.send(b"q")
    session.finish()
    print(f"{mode}: Esc delay over {presses} presses: median {statistics.median(delays):.1f} ms, "
          f"range {min(delays):.1f}-{max(delays):.1f} ms")


def shown(data):
    """The text in some output, escape sequences and spaces taken out (a
    40-column screen writes each character two columns wide)."""
    text = re.sub(rb"\033\[[0-?]*[ -/]*[@-~]|\033[()][0-9A-Za-z]|\033.", b"", data)
    return text.replace(b" ", b"").decode("utf-8", "replace")


def to_playfield(session):
    for want, key in (("Doyouwantinstructions?", b"n"), ("Level(1-8)?", b"1"),
                      ("GoalPattern", b"u"), ("Iseverythingok", b"y")):
        session.until(lambda: want.lower() in shown(session.output).lower(), 20, want)
        session.send(key)
    session.pump(2)  # the playfield's wipe


def check_game(game, log):
    """The real game with the protocol: Esc as CSI 27 u asks to quit, y
    ends it; popped on the alternate screen, before the farewell."""
    session = Session("kitty", ["env", "ZANQUILO_SEED=7", game, "NoSound"], log)
    to_playfield(session)
    expect(PUSH in session.output, "the protocol was not pushed")
    mark = len(session.output)
    session.send(b"\033[27u")
    session.until(lambda: "Quit,areyou" in shown(session.output[mark:]), 5, "the quit question")
    session.send(b"y")
    code = session.finish()
    out = session.output
    expect(code == 0, f"exit status {code}")
    farewell = out.rfind(b"Thanks for playing Zanquilo.")
    expect(farewell > 0, "no farewell")
    pop = out.rfind(POP)
    expect(out.rindex(PUSH) < pop < out.rindex(ALTERNATE_OFF) < farewell,
           "not popped on the alternate screen before the farewell")


def measure_game(mode, game, log, presses):
    """The Esc key's delay in the real game: from its bytes' write until the
    quit question is drawn, during play."""
    env_game = ["env", "ZANQUILO_SEED=7", game, "NoSound", "Practice"]
    session = Session(mode, env_game, log)
    to_playfield(session)
    if mode == "kitty":
        expect(PUSH in session.output, "the protocol was not pushed")
    esc = b"\033[27u" if mode == "kitty" else b"\033"
    delays = []
    rng = random.Random(7)
    for _ in range(presses):
        mark = len(session.output)
        start = time.monotonic()
        session.send(esc)
        session.until(lambda: "Quit,areyou" in shown(session.output[mark:]), 5, "the question")
        delays.append((time.monotonic() - start) * 1000)
        session.send(b"n")
        # At a random point of the game's own cadence (the hint's blink).
        session.pump(0.3 + rng.uniform(0, 0.05))
    os.kill(session.pid, signal.SIGTERM)
    session.finish()
    print(f"{mode}: Esc to the quit question in the game, {presses} presses: median "
          f"{statistics.median(delays):.1f} ms, range {min(delays):.1f}-{max(delays):.1f} ms")


def measure_start(mode, game, log, runs):
    """From the start of the game to its first frame's box corner, over
    `runs` starts: no answer is waited for, whatever the terminal answers."""
    times = []
    for _ in range(runs):
        start = time.monotonic()
        session = Session(mode, [game, "NoSound"], log)
        session.until(lambda: "\u2554".encode() in session.output, 10, "the first frame")
        times.append((time.monotonic() - start) * 1000)
        os.kill(session.pid, signal.SIGTERM)
        session.finish()
    print(f"{mode}: first frame over {runs} starts: median {statistics.median(times):.1f} ms, "
          f"range {min(times):.1f}-{max(times):.1f} ms")


def main():
    mode, probe, log = sys.argv[1:4]
    try:
        if len(sys.argv) > 5 and sys.argv[4] == "--measure":
            measure(mode, probe, log, int(sys.argv[5]))
            return 0
        if len(sys.argv) > 5 and sys.argv[4] == "--measure-start":
            measure_start(mode, probe, log, int(sys.argv[5]))
            return 0
        if len(sys.argv) > 5 and sys.argv[4] == "--measure-game":
            measure_game(mode, probe, log, int(sys.argv[5]))
            return 0
        if mode == "ways-out":
            check_ways_out(probe, log)
        elif mode == "game":
            check_game(probe, log)
        else:
            check(mode, probe, log)
    except Failure as failure:
        print(f"FAIL [{mode}]: {failure}")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
