"""The page in headless Chromium: the start screen read from the canvas, keys
through the dialog to a 3 x 3 board, legal and illegal moves, a click beside
the blank and presses that do nothing, F1 and Return,
the speaker's tones from a log of the WebAudio calls and their spectra
rendered offline, the query
string's parameters, Ctrl+Break, quitting with the farewell on the page.
  usage: web_play.py WEB_DIR WORK_DIR
"""
import os
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import webpage
from webpage import BLACK, BLUE, LIGHT_BLUE, WHITE, YELLOW

results = {"passed": 0, "failed": 0}


def check(what, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else " (%s)" % detail))
    return ok


# The 3 x 3 board's number cells, two columns each (rows and columns 1 to 3).
def number_cell(r, c):
    return 17 + 3 * (c - 1), 10 + 2 * (r - 1)


def board(screen):
    """The nine numbers row by row, 0 for the blank, or None if unreadable."""
    out = []
    for r in (1, 2, 3):
        for c in (1, 2, 3):
            column, row = number_cell(r, c)
            text = screen.text(column, row, 2).strip()
            if text == "":
                out.append(0)
            elif text.isdigit():
                out.append(int(text))
            else:
                return None
    return out if sorted(out) == list(range(9)) else None


def read_board(page, timeout=2.0):
    """The board as the page shows it; the hint blinks through every colour,
    blue on the blue board too, so a reading may have to be taken again."""
    return page.wait_for("a readable board", lambda: board(page.read(40)), timeout)


# What each arrow does, and whether it can with the blank at (r, c): the
# number beside the blank moves into it, so Up takes the one below.
MOVES = {Keys.ARROW_UP: (1, 0), Keys.ARROW_DOWN: (-1, 0), Keys.ARROW_LEFT: (0, 1),
         Keys.ARROW_RIGHT: (0, -1)}


def moved_from(blank, key):
    dr, dc = MOVES[key]
    r, c = blank[0] + dr, blank[1] + dc
    return (r, c) if 1 <= r <= 3 and 1 <= c <= 3 else None


def swapped(numbers, source):
    """The board after the number at source moves into the blank."""
    out = list(numbers)
    i = numbers.index(0)
    j = (source[0] - 1) * 3 + source[1] - 1
    out[i], out[j] = out[j], 0
    return out


def canvas_width(page):
    return page.js("return document.getElementById('screen').getBoundingClientRect().width")


# The canvas's place on the page, its size and its pixels.
FIT = """const c = document.getElementById('screen'), r = c.getBoundingClientRect();
let used = 0;
for (const e of document.body.children) {
  if (e !== c && e.tagName !== 'SCRIPT' && e.getClientRects().length) {
    const s = getComputedStyle(e);
    used += e.getBoundingClientRect().height + parseFloat(s.marginTop) + parseFloat(s.marginBottom);
  }
}
return {width: r.width, height: r.height, store: c.width, ratio: devicePixelRatio,
        room: [innerWidth, innerHeight - used], page: [innerWidth, innerHeight],
        style: getComputedStyle(c).imageRendering};"""


def largest(fit):
    """The screen is the largest that fits its room, to 8 device pixels, in
    its own shape; the canvas holds it at a whole scale that the browser
    shrinks by less than one step more."""
    ratio, (room_w, room_h) = fit["ratio"], fit["room"]
    return (fit["width"] <= room_w + 0.01 and fit["height"] <= room_h + 0.01 and
            min(room_w - fit["width"], room_h - fit["height"]) * ratio < 8 and
            abs(fit["width"] / fit["height"] - 1.6) < 0.002 and fit["store"] % 640 == 0 and
            640 * (fit["store"] / 640 - 1) < fit["width"] * ratio <= fit["store"] + 0.5)


def fitted(page, width, height, ratio):
    """How the canvas fits a page of width x height CSS pixels at ratio, once
    it is the largest that fits (or how it was when the wait ran out)."""
    last = {}

    def fit():
        last.update(page.js(FIT))
        return last if last["page"] == [width, height] and last["ratio"] == ratio and largest(last) else None
    try:
        return page.wait_for("the canvas fitted to %d x %d at %g" % (width, height, ratio), fit, timeout=3)
    except AssertionError:
        return last


def set_metrics(page, width, height, ratio):
    """The page as a display of width x height CSS pixels at ratio device
    pixels to the CSS pixel; returns once the canvas is fitted to it."""
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
    return fitted(page, width, height, ratio)


def blank_of(numbers):
    i = numbers.index(0)
    return i // 3 + 1, i % 3 + 1


def to_board(page, query):
    page.open(query)
    page.wait_for("the instructions question",
                  lambda: page.read(80).find("Do you want instructions ?"))
    page.keys(Keys.RETURN)
    page.wait_for("the level question", lambda: page.read(80).find("Level (1-8) ?"))
    page.keys("1")
    page.wait_for("the goal question", lambda: page.read(80).find("Goal Pattern"))
    page.keys("u")
    page.wait_for("the confirmation", lambda: page.read(80).find("Is everything OK (y/n)?"))
    page.keys("y")
    return page.wait_for("the 3 x 3 board", lambda: board(page.read(40)), timeout=30)


def wait_board_change(page, before, timeout=3.0):
    try:
        return page.wait_for("the board to change",
                             lambda: (lambda b: b if b and b != before else None)(board(page.read(40))),
                             timeout)
    except AssertionError:
        return None


def start_screen(page):
    page.open("?seed=7")
    s = page.wait_for("the instructions question",
                      lambda: (lambda s: s if s.find("Do you want instructions ?") else None)(page.read(80)))
    check("frame corners ╔ ╗ ╚ ╝ at the screen's corners",
          [s.char(1, 1), s.char(80, 1), s.char(1, 24), s.char(80, 24)] == ["╔", "╗", "╚", "╝"],
          repr([s.char(1, 1), s.char(80, 1), s.char(1, 24), s.char(80, 24)]))
    check("frame edges ═ and ║", s.char(10, 24) == "═" and s.char(1, 12) == "║" and s.char(80, 12) == "║")
    frame = s.colours(1, 1) | s.colours(80, 24) | s.colours(2, 24, 78) | s.colours(1, 2) | s.colours(80, 23)
    check("the frame light blue on black", frame == {(LIGHT_BLUE, BLACK)}, str(frame))
    check("the version bar white on blue", s.text(1, 25, 19) == " Zanquilo Version 2" and
          s.colours(2, 25, 18) <= {(WHITE, BLUE), (None, BLUE)}, s.row_text(25))
    check("the question white on black", s.colours(27, 10, 26) <= {(WHITE, BLACK), (None, BLACK)})
    # The title on the top edge: a letter every other cell, the frame between.
    letters = "ZANQUILO"
    columns = [30 + 2 * i for i in range(1, len(letters) + 1)]
    check("the marquee's letters at columns 32 to 46 of row 1",
          "".join(s.char(c, 1) for c in columns) == letters, s.row_text(1))
    check("the frame between the letters", all(s.char(c + 1, 1) == "═" for c in columns[:-1]))
    first = [s.cell(c, 1)[1] for c in columns]
    check("the letters in the marquee's colours (9 to 15) on black",
          all(f in range(9, 16) for f in first) and all(s.cell(c, 1)[2] == BLACK for c in columns),
          str(first))
    changed = page.wait_for("the marquee to cycle its colours", lambda: [
        page.read(80).cell(c, 1)[1] for c in columns] != first, timeout=5)
    check("the marquee cycles its colours", changed)
    # Crisp at any size: the canvas holds the screen at a whole scale (the
    # reading above found every glyph pixel a square of one colour), which
    # the browser shrinks by less than one step more; the largest size that
    # fits, in whole device pixels, at 1, 1.25 and 1.5 device pixels to the
    # CSS pixel. (Chromium's emulation of a new pixel ratio sends no event
    # of its own, so each comes with a new size.)
    for width, height, ratio in ((1400, 857, 1), (1400, 1000, 1), (1200, 1000, 1.5), (700, 500, 1),
                                 (1001, 777, 1.25)):
        got = set_metrics(page, width, height, ratio) if (width, height) != (1400, 857) else fitted(
            page, 1400, 857, 1)
        check("%d x %d CSS pixels at %g: the screen the largest that fits, %.1f x %.1f" % (
            width, height, ratio, got["width"], got["height"]),
            got["page"] == [width, height] and largest(got) and got["style"] == "auto", str(got))
        s = page.read(80)
        check("%d x %d at %g: every glyph pixel a square of one colour" % (width, height, ratio),
              all(c[0] is not None for c in s.cells), s.dump())
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def play(page):
    numbers = to_board(page, "?seed=7")
    time.sleep(0.3)
    numbers = read_board(page)
    s = page.read(40)
    check("a 3 x 3 board of 1 to 8 and the blank", numbers is not None, s.dump())
    nums = [sorted(s.colours(*number_cell(r, c), 2), key=str) for r in (1, 2, 3) for c in (1, 2, 3)]
    check("the numbers yellow on the blue board (the hint blinks in its own colours)",
          sum(1 for r in (1, 2, 3) for c in (1, 2, 3)
              if (YELLOW, BLUE) in s.colours(*number_cell(r, c), 2)) >= 7, str(nums))

    # A legal move: the number beside the blank moves into it, with a click.
    blank = blank_of(numbers)
    legal = next(k for k in MOVES if moved_from(blank, k))
    source = moved_from(blank, legal)
    tones_before = len(webpage.tones(page.audio_log()))
    page.keys(legal)
    # Reading the canvas holds the page's thread for a while: not while the
    # click sounds, whose end the page has yet to schedule.
    time.sleep(0.3)
    after = wait_board_change(page, numbers)
    expected = list(numbers)
    expected[(blank[0] - 1) * 3 + blank[1] - 1] = numbers[(source[0] - 1) * 3 + source[1] - 1]
    expected[(source[0] - 1) * 3 + source[1] - 1] = 0
    check("a legal arrow moves the number beside the blank into it", after == expected,
          "%s -> %s, expected %s" % (numbers, after, expected))
    time.sleep(0.3)
    clicks = webpage.tones(page.audio_log())[tones_before:]
    check("one tone for the move", len(clicks) == 1, str(clicks))
    check("the page made one audio context, for its tones", page.audio_contexts() == 1,
          str(page.audio_contexts()))
    if clicks:
        frequency, start, stop, entry = clicks[0]
        check("the move's click: 125 Hz", frequency == 125, str(frequency))
        check("lasting 60 ms", stop is not None and abs((stop - start) - 0.060) < 0.0005,
              "%s" % (None if stop is None else stop - start))
        check("scheduled ahead on the audio clock", entry["t"] > entry["now"] and entry["state"] == "running",
              "start %.4f, clock %.4f" % (entry["t"], entry["now"]))

    # After a second of silence the page suspends the audio; the next click
    # wakes it and is as long.
    time.sleep(1.5)
    numbers = after
    blank = blank_of(numbers)
    key = next(k for k in MOVES if moved_from(blank, k))
    tones_before = len(webpage.tones(page.audio_log()))
    page.keys(key)
    time.sleep(0.3)
    after = wait_board_change(page, numbers)
    clicks = webpage.tones(page.audio_log())[tones_before:]
    check("the click after a silence: 125 Hz for 60 ms", len(clicks) == 1 and clicks[0][0] == 125 and
          clicks[0][2] is not None and abs(clicks[0][2] - clicks[0][1] - 0.060) < 0.0005, str(clicks))
    all_tones = webpage.tones(page.audio_log())
    check("one square wave at a time, each stopped before the next starts",
          all(t[2] is not None for t in all_tones[:-1]) and
          all(a[2] <= b[1] + 1e-9 for a, b in zip(all_tones, all_tones[1:])), str(all_tones[:8]))

    # A left click on a number beside the blank moves it, as its arrow
    # would, with the same click tone; the page at 1.5 device pixels to the
    # CSS pixel (scale 3), so the press goes through both.
    numbers = after
    width = canvas_width(page)
    set_metrics(page, 1400, 1000, 1.5)
    blank = blank_of(numbers)
    source = next(moved_from(blank, k) for k in MOVES if moved_from(blank, k))
    column, row = number_cell(*source)
    tones_before = len(webpage.tones(page.audio_log()))
    page.mouse(*page.cell_point(column + 1, row, 40))
    time.sleep(0.3)
    after = wait_board_change(page, numbers)
    check("a click on the number beside the blank moves it into the blank", after == swapped(numbers, source),
          "%s -> %s, clicked %s" % (numbers, after, source))
    clicks = webpage.tones(page.audio_log())[tones_before:]
    check("with the move's 125 Hz click", len(clicks) == 1 and clicks[0][0] == 125, str(clicks))
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    page.wait_for("the canvas as it was", lambda: canvas_width(page) == width, timeout=3)

    # The other buttons and the wheel on that number move nothing, nor does
    # a left press beside the canvas on its row.
    numbers = after
    blank = blank_of(numbers)
    source = next(moved_from(blank, k) for k in MOVES if moved_from(blank, k))
    column, row = number_cell(*source)
    x, y = page.cell_point(column + 1, row, 40)
    tones_before = len(webpage.tones(page.audio_log()))
    page.mouse(x, y, "right")
    page.mouse(x, y, "middle")
    page.wheel(x, y)
    page.mouse(page.cell_point(1, row, 40)[0] - 20, y)
    time.sleep(0.5)
    check("a right or middle click, the wheel, a press beside the canvas: the board as it was",
          read_board(page) == numbers)
    check("and no sound", len(webpage.tones(page.audio_log())) == tones_before)

    # An illegal move: nothing changes, nothing sounds. Where every arrow
    # can move, one more legal move first takes the blank to an edge.
    numbers = read_board(page)
    blank = blank_of(numbers)
    illegal = next((k for k in MOVES if not moved_from(blank, k)), None)
    if illegal is None:
        page.keys(Keys.ARROW_UP)
        numbers = wait_board_change(page, numbers)
        blank = blank_of(numbers)
        illegal = next(k for k in MOVES if not moved_from(blank, k))
        time.sleep(0.2)
    tones_before = len(webpage.tones(page.audio_log()))
    page.keys(illegal)
    time.sleep(0.5)
    check("an illegal arrow leaves the board as it was", read_board(page) == numbers)
    check("and makes no sound", len(webpage.tones(page.audio_log())) == tones_before)

    # The letter keys of the key table move too: K takes the number above
    # the blank down, when there is one.
    if blank[0] > 1:
        page.keys("k")
        moved = wait_board_change(page, numbers)
        check("K moves the number above the blank down", moved is not None and
              blank_of(moved) == (blank[0] - 1, blank[1]), str(moved))
        numbers = moved or numbers

    # F1: the quick reference; Return: the board again, as it was.
    page.keys(Keys.F1)
    page.wait_for("the quick reference", lambda: page.read(80).find("Quick Reference"))
    s = page.read(80)
    check("F1 shows the quick reference", s.find("Press Return to resume the game.") is not None, s.dump())
    page.keys(Keys.RETURN)
    back = page.wait_for("the board after Return", lambda: board(page.read(40)), timeout=10)
    check("Return gives the board back as it was", back == numbers, "%s / %s" % (back, numbers))

    # F5 shows the goal (the usual formation) until a key.
    page.keys(Keys.F5)
    goal = page.wait_for("the goal view", lambda: (lambda b: b if b == [1, 2, 3, 4, 5, 6, 7, 8, 0] else None)(
        board(page.read(40))), timeout=5)
    check("F5 shows the goal", goal is not None)
    page.keys(Keys.SPACE)
    back = page.wait_for("the board after the goal", lambda: (lambda b: b if b == numbers else None)(
        board(page.read(40))), timeout=5)
    check("a key gives the board back", back == numbers)

    # The browser's own F1, F3, F5, F6, F10 and arrows are kept from it.
    prevented = {k["key"]: k["prevented"] for k in page.key_log()}
    check("the page kept F1, F5 and the arrows from the browser",
          all(prevented.get(k) for k in ["F1", "F5", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"]
              if k in prevented) and prevented.get("F1") and prevented.get("F5"), str(prevented))
    page.keys(Keys.F3)  # sound off
    page.keys(Keys.F3)  # and on again
    time.sleep(0.3)
    prevented = {k["key"]: k["prevented"] for k in page.key_log()}
    check("and F3", prevented.get("F3") is True, str(prevented))

    # Esc asks on the title row; Y ends the game: the farewell on the page.
    page.keys(Keys.ESCAPE)
    page.wait_for("the quit question", lambda: (YELLOW, BLUE) in page.read(40).colours(10, 1, 20))
    page.keys("y")
    farewell = page.wait_for("the farewell", lambda: page.js(
        "const f = document.getElementById('farewell'); return f && f.textContent"), timeout=15)
    check("the farewell line on the page", farewell.strip() == "Thanks for playing Zanquilo.", farewell)
    s = page.read(80)
    check("and on the canvas", s.text(1, 1, 28) == "Thanks for playing Zanquilo.", s.row_text(1))
    # The screen reader's copy (#access) is there but out of sight: one
    # pixel, clipped away.
    shown = page.js("""return Array.from(document.body.querySelectorAll('*'))
        .filter(e => e.tagName !== 'SCRIPT' && e.getClientRects().length && !e.closest('#access'))
        .map(e => e.tagName.toLowerCase() + (e.id ? '#' + e.id : ''))""")
    check("nothing on the page but the title, the canvas and the line",
          shown == ["h1", "canvas#screen", "p#keys", "span#farewell", "button#again"], str(shown))
    hidden = page.js("""const a = document.getElementById('access'), r = a.getBoundingClientRect(),
        s = getComputedStyle(a);
        return [r.width, r.height, s.clipPath, s.overflow]""")
    check("and the screen reader's copy out of sight", hidden == [1, 1, "inset(50%)", "hidden"], str(hidden))
    prevented_before = len(page.key_log())
    page.keys(Keys.F1)
    time.sleep(0.2)
    after_end = page.key_log()[prevented_before:]
    check("after the game the keys are the browser's again", after_end and not after_end[-1]["prevented"],
          str(after_end))
    page.driver.find_element(By.ID, "again").click()
    page.wait_for("the start screen again", lambda: page.read(80).find("Do you want instructions ?"))
    check("Play again starts a new game", True)


# The page's tone, as the speaker plays it, rendered offline at both usual
# rates: band-limited (nothing 70 dB near the fundamental that is no
# harmonic of it), its fundamental at the window's level, 6500 of 32768,
# and no sample beyond it. The game's tones, and the edges of the range.
def speaker_spectrum(page):
    level = 6500 / 32768
    tones = [37, 125, 150, 500, 519, 750, 1000, 1500, 2500, 3333, 5000, 7800, 10000, 10009, 11025,
             12000, 12009, 16000]
    for rate in (48000, 44100):
        rows = webpage.spectrum(page, rate, tones)
        worst = max(rows, key=lambda r: r["db"])
        check("%d Hz: no tone with anything that is no harmonic within 70 dB (worst %.1f dB, %d Hz at %d Hz)"
              % (rate, worst["db"], worst["frequency"], worst["at"]), worst["db"] <= -70, str(rows))
        check("%d Hz: the fundamental at the window's level" % rate,
              all(abs(r["fundamental"] / level - 1) < 0.01 for r in rows),
              str([(r["frequency"], round(r["fundamental"] / level, 4)) for r in rows]))
        check("%d Hz: no sample beyond it" % rate, all(r["peak"] <= level * 1.001 for r in rows),
              str([(r["frequency"], round(r["peak"] / level, 4)) for r in rows]))


def parameters(page):
    # The whole query is read, however long: a seed after 3,000 bytes of it
    # gives the board that seed gives alone.
    padded = to_board(page, "?pad=" + "x" * 3000 + "&seed=7")
    alone = to_board(page, "?seed=7")
    check("a seed after 3,000 bytes of query is honoured", padded == alone, "%s %s" % (padded, alone))
    numbers = to_board(page, "?nosound&practice&seed=7")
    s = page.read(40)
    check("?practice: the title bar says Practice Mode", "Practice Mode" in s.row_text(1), s.row_text(1))
    blank = blank_of(numbers)
    key = next(k for k in MOVES if moved_from(blank, k))
    page.keys(key)
    check("?nosound: a move", wait_board_change(page, numbers) is not None)
    time.sleep(0.3)
    check("makes no sound", webpage.tones(page.audio_log()) == [], str(webpage.tones(page.audio_log())))
    check("and the page made no audio context", page.audio_contexts() == 0, str(page.audio_contexts()))

    # F6: the computer plays (the board moves by itself); Esc gives it back.
    numbers = read_board(page)
    page.keys(Keys.F6)
    played = wait_board_change(page, numbers, timeout=5)
    check("F6: the computer moves the numbers", played is not None)
    page.keys(Keys.ESCAPE)
    time.sleep(0.3)
    numbers = read_board(page)
    time.sleep(1.2)
    check("Esc stops it: the board stays as it is", read_board(page) == numbers)
    blank = blank_of(numbers)
    key = next(k for k in MOVES if moved_from(blank, k))
    page.keys(key)
    numbers = wait_board_change(page, numbers)
    check("and the arrows move again", numbers is not None)

    # F10 asks on the title row too; N goes on with the game.
    page.keys(Keys.F10)
    page.wait_for("the quit question", lambda: (YELLOW, BLUE) in page.read(40).colours(10, 1, 20))
    page.keys("n")
    back = page.wait_for("the board after N", lambda: (lambda b: b if b == numbers else None)(
        board(page.read(40))), timeout=10)
    check("F10 then N: the game goes on with the board as it was", back == numbers)
    prevented = {k["key"]: k["prevented"] for k in page.key_log()}
    check("the page kept F6 and F10 from the browser", prevented.get("F6") is True and
          prevented.get("F10") is True, str(prevented))

    # Ctrl+Break ends the program at once: no farewell, a way to play again.
    page.ctrl_key(Keys.PAUSE)
    again = page.wait_for("the way to play again", lambda: page.js(
        "return document.getElementById('again') !== null"), timeout=5)
    check("Ctrl+Break ends the game", again and page.js("return document.getElementById('farewell')") is None)


def main():
    folder, work = sys.argv[1], sys.argv[2]
    for name in ("index.html", "zanquilo.js", "zanquilo.wasm"):
        if not os.path.isfile(os.path.join(folder, name)):
            print("missing %s in %s: build the page with make web" % (name, folder))
            return 1
    try:
        with webpage.Page(folder, work) as page:
            for step in (start_screen, play, speaker_spectrum, parameters):
                try:
                    step(page)
                except AssertionError as e:
                    check(step.__name__, False, str(e))
    finally:
        webpage.clean(work)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
