"""Every key the game reads can be pressed on a phone: the key bar of the
page (backends/web/index.html, its data-key buttons) has it, or the phone
gives it another way, named below. The keys the game reads are taken from
game/*.cpp and presentation/*.cpp (the keys their switches and comparisons
name; the presentation's named keys only) and from the help's key list (presentation/help.cpp), so a new key fails here until the bar
has it.
  usage: key_bar_check.py SOURCE_DIR
"""
import glob
import os
import re
import sys

# The keys the phone gives otherwise than by a button of their own: a
# swipe, or the bar's button for the key that does the same.
OTHER_WAYS = {
    "ArrowUp": "swipe", "ArrowDown": "swipe", "ArrowLeft": "swipe", "ArrowRight": "swipe",
    # The letters that move as the arrows do.
    "w": "swipe", "a": "swipe", "s": "swipe", "d": "swipe",
    "i": "swipe", "j": "swipe", "k": "swipe", "l": "swipe",
    "F10": "Escape",  # both quit
    "=": "+", "_": "-",  # the pace keys without Shift
}
SCAN_NAMES = {"Up": "ArrowUp", "Down": "ArrowDown", "Left": "ArrowLeft", "Right": "ArrowRight"}
NAMED = {"kKeyEsc": "Escape", "kKeyReturn": "Enter", "kKeyTab": "Tab", "kKeyBackspace": "Backspace"}


def bar_keys(html):
    """The data-key of every button in the page's key bar."""
    return re.findall(r'<button[^>]*\bdata-key="([^"]+)"', html)


def game_keys(source_dir):
    """The keys the game's code and its help name, as the bar names them."""
    keys = set()
    paths = [p for folder in ("game", "presentation")
             for p in glob.glob(os.path.join(source_dir, folder, "*.cpp"))]
    for path in sorted(paths):
        with open(path, encoding="utf-8") as f:
            code = re.sub(r"//[^\n]*", "", f.read())
        for scan in re.findall(r"\bkScan(F\d+|Up|Down|Left|Right)\b", code):
            keys.add(SCAN_NAMES.get(scan, scan))
        for name in re.findall(r"\bkKey[A-Z][a-z]+\b", code):
            if name in NAMED:
                keys.add(NAMED[name])
        # A character in a case or a comparison in the game (the
        # presentation's compare the text they show); the game upper-cases
        # letters, the bar sends them as typed without Shift.
        if os.path.basename(os.path.dirname(path)) == "game":
            for char in re.findall(r"(?:case |[=!]= )'(.)'", code):
                keys.add(char.lower())
    with open(os.path.join(source_dir, "presentation", "help.cpp"), encoding="utf-8") as f:
        help_text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', f.read()))
    keys.update(re.findall(r"\b(F\d{1,2})\b", help_text))
    if re.search(r"\bEsc\b|\bESC\b", help_text):
        keys.add("Escape")
    return keys


def missing(keys, bar):
    """The keys a phone cannot give, each with why."""
    out = []
    for key in sorted(keys):
        if key in bar:
            continue
        way = OTHER_WAYS.get(key)
        if way is None:
            out.append("%s: no button in the key bar (add one to backends/web/index.html)" % key)
        elif way != "swipe" and way not in bar:
            out.append("%s: given by the bar's %s, which is not there" % (key, way))
    return out


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "backends", "web", "index.html"), encoding="utf-8") as f:
        bar = set(bar_keys(f.read()))
    keys = game_keys(source)
    # The reading itself must find the game's keys, or a change of the
    # code's spelling would leave nothing to check.
    found_kinds = [any(k.startswith("F") for k in keys), "ArrowUp" in keys, "y" in keys]
    if not bar or not all(found_kinds):
        print("key_bar_check: the bar (%d keys) or the game's keys (%s) were not found" %
              (len(bar), sorted(keys)))
        return 1
    problems = missing(keys, bar)
    for problem in problems:
        print("a key the game reads is missing on phones: " + problem)
    if not problems:
        print("key_bar_check: the %d keys the game reads are all on the phone (%d bar buttons)" %
              (len(keys), len(bar)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
