"""The web page in headless Chromium, for the end-to-end test and bench/.

A static server of its own on 127.0.0.1, Chromium through chromedriver, the
canvas read back as text cells (the glyphs matched against the console font
the page is built from) and a log of the WebAudio calls, recorded by a
script that runs before the page's own.
"""
import functools
import gzip
import http.server
import json
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

FONT = "/usr/share/consolefonts/default8x16.psf.gz"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# The 16 PC colours as the page draws them (the window's VGA palette).
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
BLACK, BLUE, BROWN, LIGHT_BLUE, YELLOW, WHITE = 0, 1, 6, 9, 14, 15

# Runs in every page before its scripts: every oscillator's start and stop,
# every scheduled value, with the audio clock at the call; how many audio
# contexts the page made; and whether the page kept the browser from acting
# on each key.
RECORDER = r"""
(() => {
  const log = [];
  window.__audio = log;
  window.__contexts = 0;
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) { super(...args); window.__contexts++; }
  };
  const ids = new WeakMap();
  let next = 1;
  const id = (o) => { if (!ids.has(o)) ids.set(o, next++); return ids.get(o); };
  const osc = OscillatorNode.prototype;
  const start = osc.start, stop = osc.stop;
  osc.start = function (t) {
    log.push({op: 'start', node: id(this), param: id(this.frequency), type: this.type,
              t: t, now: this.context.currentTime, state: this.context.state});
    return start.apply(this, arguments);
  };
  osc.stop = function (t) {
    log.push({op: 'stop', node: id(this), t: t === undefined ? null : t,
              now: this.context.currentTime});
    return stop.apply(this, arguments);
  };
  const set = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function (v, t) {
    log.push({op: 'set', param: id(this), value: v, t: t});
    return set.apply(this, arguments);
  };
  window.__keys = [];
  window.addEventListener('keydown', (e) => {
    setTimeout(() => window.__keys.push({key: e.key, prevented: e.defaultPrevented}), 0);
  });
})();
"""

# The canvas as cells: for each cell its colours (0xRRGGBB, in the order
# first met) and 16 rows of 8 bits, set where the pixel has the first
# colour. The canvas holds the 640 x 400 screen at a whole scale; in 40
# columns a glyph pixel is two screen pixels; a cell where the canvas
# pixels of one glyph pixel differ is reported as ragged.
READER = r"""
const width = arguments[0];
const canvas = document.getElementById('screen');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const scale = canvas.width / 640, pitch = canvas.width;
const cw = 640 / width, dot = cw / 8, cells = [];
for (let row = 0; row < 25; row++) {
  for (let col = 0; col < width; col++) {
    const colours = [], rows = [];
    let ragged = false;
    for (let y = 0; y < 16; y++) {
      let bits = 0;
      for (let x = 0; x < 8; x++) {
        const at = (((row * 16 + y) * pitch + col * cw + x * dot) * scale) * 4;
        const v = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
        for (let dy = 0; dy < scale; dy++) {
          for (let dx = 0; dx < dot * scale; dx++) {
            const b = at + 4 * (dy * pitch + dx);
            if (((data[b] << 16) | (data[b + 1] << 8) | data[b + 2]) !== v) ragged = true;
          }
        }
        let i = colours.indexOf(v);
        if (i < 0) { colours.push(v); i = colours.length - 1; }
        if (i === 0) bits |= 0x80 >> x;
      }
      rows.push(bits);
    }
    cells.push([colours, rows, ragged]);
  }
}
return JSON.stringify([canvas.width, canvas.height, cells]);
"""


# The first frame the page drew over the point (x, y) of its 640 x 400
# screen after it handled input number `index` of its figures' list `ring`
# ("keys" or "taps"): [ms from the handling, ms from the event's time
# stamp], or null while there is none.
DRAWN_AFTER = r"""
const k = zanquilo[arguments[0]][arguments[1]], f = zanquilo, d = f.draws;
if (!k) return null;
for (let n = Math.max(0, f.frames - 256); n < f.frames; n++) {
  const i = 5 * (n % 256);
  if (d[i] >= k.handled && d[i + 1] <= arguments[2] && arguments[2] < d[i + 1] + d[i + 3] &&
      d[i + 2] <= arguments[3] && arguments[3] < d[i + 2] + d[i + 4])
    return [d[i] - k.handled, d[i] - k.at];
}
return null"""


def load_glyphs(path=FONT):
    """The font's 256 glyphs (code page 437 order) as {16 row bytes: byte}."""
    with gzip.open(path) as f:
        data = f.read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        raise RuntimeError(path + ": not an 8x16 PSF1 font")
    glyphs = {}
    # Spaces first, so a blank cell reads as a space rather than as 0 or 255.
    for byte in [0x20] + list(range(0x21, 0x100)) + list(range(0x00, 0x20)):
        bitmap = tuple(data[4 + 16 * byte: 4 + 16 * byte + 16])
        glyphs.setdefault(bitmap, byte)
    return glyphs


class Screen:
    """One reading of the canvas: rows 1-25, columns 1-width (as the PC counts)."""

    def __init__(self, width, cells):
        self.width = width
        self.cells = cells  # [(byte or None, fg or None, bg or None)], row after row

    def cell(self, column, row):
        return self.cells[(row - 1) * self.width + (column - 1)]

    def char(self, column, row):
        byte = self.cell(column, row)[0]
        if byte is None:
            return "?"
        return " " if byte < 0x20 else bytes([byte]).decode("cp437")

    def text(self, column, row, length):
        return "".join(self.char(column + i, row) for i in range(length))

    def row_text(self, row):
        return self.text(1, row, self.width)

    def find(self, words):
        """(column, row) of the first place the words are written, or None."""
        for row in range(1, 26):
            at = self.row_text(row).find(words)
            if at >= 0:
                return at + 1, row
        return None

    def colours(self, column, row, length=1):
        """The set of (fg, bg) of the cells; a blank cell has fg None."""
        return {self.cell(column + i, row)[1:] for i in range(length)}

    def dump(self):
        return "\n".join(self.row_text(row) for row in range(1, 26))


class Page:
    def __init__(self, folder, work):
        self.folder = folder
        self.work = work
        self.glyphs = load_glyphs()
        self.server = None
        self.driver = None
        # Every request the server answered: {"path", "status", "bytes"}.
        self.requests = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, extra_flags=()):
        handler = functools.partial(_QuietHandler, directory=self.folder, requests=self.requests)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        # Chromium leaves folders behind in TMPDIR: keep them in the build.
        os.makedirs(self.work, exist_ok=True)
        os.environ["TMPDIR"] = self.work
        tempfile.tempdir = None
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ["--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required",
                     "--window-size=1400,1000", "--disable-extensions",
                     "--user-data-dir=" + os.path.join(self.work, "profile")] + list(extra_flags):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})

    def stop(self):
        if self.driver:
            self.driver.quit()
            self.driver = None
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.server.server_address[1]

    def open(self, query=""):
        self.driver.get(self.url + query)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def drawn_after(self, ring, index, x, y, timeout=3):
        """Waits for the frame DRAWN_AFTER finds; returns its two times."""
        return self.wait_for("the change on the canvas", lambda: self.js(DRAWN_AFTER, ring, index, x, y),
                             timeout)

    def read(self, width):
        canvas_w, canvas_h, raw = json.loads(self.js(READER, width))
        if canvas_w % 640 or canvas_w * 400 != canvas_h * 640:
            raise AssertionError("canvas is %d x %d, not a whole multiple of 640 x 400" % (canvas_w, canvas_h))
        cells = []
        for colours, rows, ragged in raw:
            cells.append(self._decode(colours, tuple(rows), ragged))
        return Screen(width, cells)

    def _decode(self, colours, rows, ragged):
        index = [PALETTE.index(c) if c in PALETTE else None for c in colours]
        if ragged or None in index or len(index) > 2:
            return (None, None, None)
        if len(index) == 1:
            return (0x20, None, index[0])
        inverse = tuple(~r & 0xFF for r in rows)
        # The first colour is the glyph's or the background's; backgrounds
        # are the eight dark colours.
        choices = [(rows, index[0], index[1]), (inverse, index[1], index[0])]
        choices.sort(key=lambda c: c[2] >= 8)
        for bitmap, fg, bg in choices:
            if bitmap in self.glyphs:
                return (self.glyphs[bitmap], fg, bg)
        return (None, None, None)

    def wait_for(self, what, predicate, timeout=20.0):
        """Polls predicate() until it is true; returns its value or raises."""
        end = time.monotonic() + timeout
        last = None
        while time.monotonic() < end:
            try:
                last = predicate()
            except (IndexError, KeyError):
                last = None
            if last:
                return last
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def keys(self, *keys):
        chain = ActionChains(self.driver)
        for key in keys:
            chain.send_keys(key)
        chain.perform()

    def cell_point(self, column, row, width):
        """The middle of a text cell (1-based, of a screen width columns wide)
        in the page's CSS pixels, wherever and however large the canvas is."""
        left, top, w, h = self.js("const r = document.getElementById('screen').getBoundingClientRect();"
                                  "return [r.left, r.top, r.width, r.height]")
        cell = 640 / width
        return left + ((column - 1) * cell + cell / 2) * w / 640, top + ((row - 1) * 16 + 8) * h / 400

    def mouse(self, x, y, button="left"):
        """A press and release of a mouse button at (x, y), as the browser's
        input: the page gets trusted pointer and mouse events."""
        for kind in ("mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": button, "clickCount": 1})

    def wheel(self, x, y):
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": 120})

    def ctrl_key(self, key):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(key).key_up(Keys.CONTROL).perform()

    def audio_log(self):
        return self.js("return window.__audio || []")

    def audio_contexts(self):
        return self.js("return window.__contexts")

    def key_log(self):
        return self.js("return window.__keys || []")


def tones(log):
    """The speaker's tones in a WebAudio log: [(frequency, start, stop)] in audio seconds."""
    values = {}
    for entry in log:
        if entry["op"] == "set":
            values.setdefault(entry["param"], []).append((entry["t"], entry["value"]))
    stops = {e["node"]: e["t"] for e in log if e["op"] == "stop"}
    out = []
    for entry in log:
        if entry["op"] != "start" or entry["type"] != "custom":  # the page's periodic wave
            continue
        start = entry["t"]
        at_start = [v for t, v in values.get(entry["param"], []) if t <= start + 1e-9]
        frequency = at_start[-1] if at_start else None
        out.append((frequency, start, stops.get(entry["node"]), entry))
    return out


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the page's types, prints nothing, and logs each answer (its
    path, status and body's bytes) into the list `requests` when given."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})

    def __init__(self, *args, requests=None, **kwargs):
        self.requests = requests
        self.entry = None
        super().__init__(*args, **kwargs)

    def log_request(self, code="-", size="-"):
        if self.requests is not None:
            self.entry = {"path": self.path, "status": int(code), "bytes": 0}
            self.requests.append(self.entry)

    def send_header(self, keyword, value):
        if self.entry is not None and keyword.lower() == "content-length":
            self.entry["bytes"] = int(value)
        super().send_header(keyword, value)

    def log_message(self, *args):
        pass


# The page's own tone (window.zanquilo.voice) rendered offline for a second
# and more at a rate, and read under a four-term Blackman-Harris window
# (side lobes 92 dB down): the fundamental's amplitude, the peak, and the
# strongest component further than 8 Hz from every harmonic below half the
# rate (the browser's oscillator is a little off its frequency, which a
# narrower guard would take for something else), in dB under the fundamental.
SPECTRUM = r"""
const [rate, frequencies, done] = arguments;
function transform(re, im) {
  const n = re.length;
  if (n === 1) return;
  let p = 2;
  while (n % p) p++;
  const m = n / p, parts = [];
  for (let r = 0; r < p; r++) {
    const pr = new Float64Array(m), pi = new Float64Array(m);
    for (let j = 0; j < m; j++) { pr[j] = re[j * p + r]; pi[j] = im[j * p + r]; }
    transform(pr, pi);
    parts.push([pr, pi]);
  }
  for (let k = 0; k < n; k++) {
    let xr = 0, xi = 0;
    for (let r = 0; r < p; r++) {
      const a = -2 * Math.PI * ((r * k) % n) / n, c = Math.cos(a), s = Math.sin(a);
      const [pr, pi] = parts[r];
      xr += pr[k % m] * c - pi[k % m] * s;
      xi += pr[k % m] * s + pi[k % m] * c;
    }
    re[k] = xr; im[k] = xi;
  }
}
(async () => {
  const out = [];
  for (const f of frequencies) {
    const context = new OfflineAudioContext(1, Math.round(rate * 1.3), rate);
    window.zanquilo.voice(context, f, 0).oscillator.stop(1.25);
    const x = (await context.startRendering()).getChannelData(0);
    const n = rate, from = Math.round(rate * 0.1);
    const re = new Float64Array(n), im = new Float64Array(n);
    let peak = 0, gain = 0;
    for (let i = 0; i < x.length; i++) peak = Math.max(peak, Math.abs(x[i]));
    for (let i = 0; i < n; i++) {
      const t = 2 * Math.PI * i / (n - 1);
      const w = 0.35875 - 0.48829 * Math.cos(t) + 0.14128 * Math.cos(2 * t) - 0.01168 * Math.cos(3 * t);
      re[i] = w * x[from + i];
      gain += w;
    }
    transform(re, im);
    const amplitude = (bin) => 2 * Math.hypot(re[bin], im[bin]) / gain;
    const nyquist = rate / 2;
    const beside = (hz) => [hz, rate - hz].some((at) => {
      const below = Math.floor(at / f) * f;
      return [below, below + f].some((h) => h > 0 && h < nyquist && Math.abs(at - h) <= 8);
    });
    let other = 0, at = 0;
    for (let bin = 9; bin <= nyquist; bin++) {
      if (beside(bin)) continue;
      const a = amplitude(bin);
      if (a > other) { other = a; at = bin; }
    }
    let fundamental = 0;
    for (let bin = f - 2; bin <= f + 2; bin++) fundamental = Math.max(fundamental, amplitude(bin));
    out.push({frequency: f, fundamental: fundamental, peak: peak,
              db: 20 * Math.log10(Math.max(other, 1e-12) / fundamental), at: at});
  }
  done(out);
})();
"""


def spectrum(page, rate, frequencies):
    page.driver.set_script_timeout(300)
    return page.driver.execute_async_script(SPECTRUM, rate, frequencies)


def clean(work):
    shutil.rmtree(work, ignore_errors=True)
