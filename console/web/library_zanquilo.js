// The page side of the web back end (web_backend.cpp): the canvas, the
// turns the program gives the browser, the keyboard, the mouse, the speaker on
// WebAudio, and the end of the game.
var ZanquiloPage = {
  $zqPage: {
    backend: 0,
    keyBuffer: 0,
    keyFieldSize: 0,
    canvas: null,
    context: null,
    image: null,
    imageWords: null,
    pixels: 0,
    width: 0,
    height: 0,
    // How fit() drew the canvas: device pixels to the CSS pixel, and device
    // pixels to the canvas pixel (0 until the first fit).
    ratio: 1,
    scale: 0,
    waiter: null,
    waitTimer: 0,
    channel: null,
    resume: null,
    audio: null,
    // The speaker's level (the fundamental's amplitude, full scale 1), the
    // length of its fades in seconds and its latency in ms: the module's,
    // the same as the window's (zq_page_speaker).
    level: 0,
    ramp: 0,
    latency: 0,
    wave: null,
    gestured: false,
    wanted: false,
    oscillator: null,
    gain: null,
    toneStart: 0,
    shift: null,
    idleTimer: 0,
    waiting: [],
    resuming: false,
    // Figures for bench/: when the first frame was drawn (performance.now
    // milliseconds), how many were, the last 256 (time, x, y, width,
    // height, in a ring that allocates nothing), and the keys taken.
    figures: {firstFrame: null, frames: 0, draws: null, keys: [], finished: null},

    // The program resumes from a message, outside the event that woke it.
    later: function(resume) {
      zqPage.resume = resume;
      zqPage.channel.port2.postMessage(0);
    },
    wake: function() {
      var waiter = zqPage.waiter;
      if (!waiter) return;
      zqPage.waiter = null;
      clearTimeout(zqPage.waitTimer);
      zqPage.later(waiter);
    },

    // Whole-number scaling in device pixels, so every glyph pixel is the
    // same size; the canvas keeps its 640 x 400 pixels.
    fit: function() {
      var canvas = zqPage.canvas;
      if (!canvas) return;
      var ratio = window.devicePixelRatio || 1;
      var used = 0;
      for (var node = document.body.firstElementChild; node; node = node.nextElementSibling) {
        if (node !== canvas && node.offsetParent !== null) {
          var style = getComputedStyle(node);
          used += node.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
        }
      }
      var width = document.documentElement.clientWidth * ratio;
      var height = (window.innerHeight - used) * ratio;
      var scale = Math.max(1, Math.floor(Math.min(width / zqPage.width, height / zqPage.height)));
      canvas.style.width = (zqPage.width * scale / ratio) + 'px';
      canvas.style.height = (zqPage.height * scale / ratio) + 'px';
      zqPage.ratio = ratio;
      zqPage.scale = scale;
    },

    // Browsers let a page sound only after a user's gesture (a key or a
    // press). The audio context is made for the first tone that comes after
    // one, so a game without sound (?nosound) never makes one; a tone that
    // came before any gesture is lost, and the next gesture makes it.
    gesture: function() {
      zqPage.gestured = true;
      if (zqPage.wanted) zqPage.openAudio();
    },
    openAudio: function() {
      if (zqPage.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        zqPage.audio = new Context({latencyHint: 'interactive'});
      } catch (e) {
        return;
      }
      // The browser takes some milliseconds to build the wave's tables: now,
      // before any tone is timed.
      zqPage.wave = zqPage.makeWave(zqPage.audio);
      if (zqPage.audio.state === 'suspended') zqPage.audio.resume();
      zqPage.idleLater();
    },

    // The speaker's square wave as the window's: its odd harmonics, the
    // fundamental at the speaker's level, the others at 1/k of it. The
    // browser plays a periodic wave band-limited, dropping the harmonics
    // at or above half its rate: no aliases, and above a third of the rate
    // a sine.
    makeWave: function(context) {
      var count = 4096;  // harmonics enough for 12 Hz at 48 kHz
      var real = new Float32Array(count), imag = new Float32Array(count);
      for (var k = 1; k < count; k += 2) imag[k] = 1 / k;
      return context.createPeriodicWave(real, imag, {disableNormalization: true});
    },
    // One tone on a context, from t: the wave through a gain that fades in.
    voice: function(context, frequency, t) {
      var oscillator = context.createOscillator();
      oscillator.setPeriodicWave(context === zqPage.audio ? zqPage.wave : zqPage.makeWave(context));
      oscillator.frequency.setValueAtTime(frequency, t);
      var gain = context.createGain();
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(zqPage.level, t + zqPage.ramp);
      oscillator.connect(gain);
      gain.connect(context.destination);
      oscillator.start(t);
      return {oscillator: oscillator, gain: gain};
    },

    // A running context costs its audio thread the same work in silence:
    // after a second without a tone it is suspended, and woken for the next.
    idleLater: function() {
      clearTimeout(zqPage.idleTimer);
      zqPage.idleTimer = setTimeout(function() {
        var audio = zqPage.audio;
        if (audio.state === 'running' && !zqPage.oscillator && !zqPage.waiting.length) {
          audio.suspend();
        }
      }, 1000);
    },

    // The audio clock runs apart from the page's. While the speaker is
    // silent the shift between them follows the furthest the audio has run
    // ahead (so a fresh event is never late) and creeps back otherwise.
    // While a tone sounds it holds, so the tone keeps its length; an event
    // that comes too late for its time sounds at once.
    audioTime: function(at) {
      var audio = zqPage.audio;
      var want = audio.currentTime * 1000 - performance.now();
      if (!zqPage.oscillator) {
        var error = zqPage.shift === null ? 0 : want - zqPage.shift;
        if (zqPage.shift === null || error > 0 || error < -200) {
          zqPage.shift = want;
        } else {
          zqPage.shift += error / 8;
        }
      }
      return Math.max((at + zqPage.shift) / 1000, audio.currentTime);
    },

    // Events that came while the context woke up: the first sounds at once
    // (one latency from now), the others keep their spacing after it.
    wakeAudio: function() {
      var audio = zqPage.audio;
      if (zqPage.resuming) return;
      zqPage.resuming = true;
      audio.resume().then(function() {
        zqPage.resuming = false;
        var waiting = zqPage.waiting;
        zqPage.waiting = [];
        if (!waiting.length) return;
        zqPage.shift = Math.max(audio.currentTime * 1000 - performance.now(),
                                audio.currentTime * 1000 + zqPage.latency - waiting[0][1]);
        for (var i = 0; i < waiting.length; i++) {
          zqPage.sound(waiting[i][0], Math.max((waiting[i][1] + zqPage.shift) / 1000, audio.currentTime));
        }
        if (!zqPage.oscillator) zqPage.idleLater();
      }, function() {
        zqPage.resuming = false;
        zqPage.waiting = [];
      });
    },

    // One square wave at a time, as the PC speaker: an oscillator from each
    // start to the next stop, its frequency changed in place, its edges
    // softened by a fade inside the tone so nothing clicks.
    sound: function(frequency, t) {
      var level = zqPage.level, ramp = zqPage.ramp;
      if (frequency > 0) {
        if (zqPage.oscillator) {
          zqPage.oscillator.frequency.setValueAtTime(frequency, t);
          return;
        }
        var voice = zqPage.voice(zqPage.audio, frequency, t);
        zqPage.oscillator = voice.oscillator;
        zqPage.gain = voice.gain;
        zqPage.toneStart = t;
      } else if (zqPage.oscillator) {
        var start = zqPage.toneStart;
        t = Math.max(t, start);
        var fade = Math.min(ramp, (t - start) / 2);
        var envelope = zqPage.gain.gain;
        if (t - start < 2 * ramp) {
          // Too short for the whole fade in: in and out in halves.
          envelope.cancelScheduledValues(start);
          envelope.setValueAtTime(0, start);
          envelope.linearRampToValueAtTime(level, start + fade);
        }
        envelope.setValueAtTime(level, t - fade);
        envelope.linearRampToValueAtTime(0, t);
        zqPage.oscillator.stop(t);
        zqPage.oscillator = null;
        zqPage.gain = null;
      }
    },

    onKeyDown: function(event) {
      if (!zqPage.backend || event.isComposing) return;
      zqPage.gesture();
      stringToUTF8(event.key || '', zqPage.keyBuffer, zqPage.keyFieldSize);
      stringToUTF8(event.code || '', zqPage.keyBuffer + zqPage.keyFieldSize, zqPage.keyFieldSize);
      var answer = _zq_web_key(zqPage.backend, event.ctrlKey, event.altKey, event.shiftKey,
                               event.metaKey);
      if (answer & 1) event.preventDefault();
      if (answer & 2) {
        var keys = zqPage.figures.keys;
        keys.push({key: event.key, at: event.timeStamp, handled: performance.now()});
        if (keys.length > 256) keys.shift();
        zqPage.wake();
      }
    },

    // Every button's press on the canvas goes to the program, which keeps
    // the main button's on the screen as clicks; the wheel and the context
    // menu are left to the browser.
    onPointerDown: function(event) {
      if (!zqPage.backend) return;
      zqPage.gesture();
      var box = zqPage.canvas.getBoundingClientRect();
      _zq_web_press(zqPage.backend, event.button, event.clientX - box.left,
                    event.clientY - box.top, zqPage.ratio, zqPage.scale);
    },
  },

  zq_page_attach__deps: ['$zqPage'],
  zq_page_attach: function(backend, pixels, width, height, keyBuffer, keyFieldSize) {
    var page = zqPage;
    if (!backend) {
      page.backend = 0;
      return;
    }
    page.backend = backend;
    page.pixels = pixels;
    page.width = width;
    page.height = height;
    page.keyBuffer = keyBuffer;
    page.keyFieldSize = keyFieldSize;
    page.canvas = document.getElementById('screen');
    page.canvas.width = width;
    page.canvas.height = height;
    page.context = page.canvas.getContext('2d', {alpha: false});
    page.channel = new MessageChannel();
    page.channel.port1.onmessage = function() {
      var resume = page.resume;
      page.resume = null;
      if (resume) resume();
    };
    window.addEventListener('keydown', page.onKeyDown);
    page.canvas.addEventListener('pointerdown', page.onPointerDown);
    window.addEventListener('resize', page.fit);
    page.fit();
    page.figures.draws = new Float64Array(5 * 256);
    // The speaker's tone on any context (an offline one, to measure it).
    page.figures.voice = page.voice;
    window.zanquilo = page.figures;
  },

  zq_page_speaker__deps: ['$zqPage'],
  zq_page_speaker: function(level, rampSeconds, latencyMilliseconds) {
    zqPage.level = level;
    zqPage.ramp = rampSeconds;
    zqPage.latency = latencyMilliseconds;
  },

  zq_page_draw__deps: ['$zqPage'],
  zq_page_draw: function(x, y, width, height) {
    var page = zqPage;
    // Only the changed rectangle is copied out of the module's memory: a
    // putImageData of the whole frame with a dirty rectangle costs the
    // browser the whole frame.
    if (!page.image || page.image.width !== width || page.image.height !== height) {
      page.image = new ImageData(width, height);
      page.imageWords = new Uint32Array(page.image.data.buffer);
    }
    var words = page.imageWords, to = 0;
    for (var row = 0; row < height; row++) {
      var from = (page.pixels >> 2) + (y + row) * page.width + x;
      for (var column = 0; column < width; column++) words[to++] = HEAPU32[from + column];
    }
    page.context.putImageData(page.image, x, y);
    var now = performance.now();
    var figures = page.figures;
    if (figures.firstFrame === null) figures.firstFrame = now;
    var slot = 5 * (figures.frames++ % 256);
    figures.draws[slot] = now;
    figures.draws[slot + 1] = x;
    figures.draws[slot + 2] = y;
    figures.draws[slot + 3] = width;
    figures.draws[slot + 4] = height;
  },

  zq_page_sleep__deps: ['$zqPage'],
  zq_page_sleep: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (milliseconds >= 4) {
        setTimeout(wakeUp, Math.ceil(milliseconds));
        return;
      }
      // Short sleeps by messages: timers set from inside timers are held to
      // 4 ms or more once they nest.
      var until = performance.now() + milliseconds;
      var check = function() {
        if (performance.now() >= until) {
          wakeUp();
        } else {
          zqPage.later(check);
        }
      };
      zqPage.later(check);
    });
  },

  zq_page_wait_key__deps: ['$zqPage'],
  zq_page_wait_key: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      zqPage.waiter = wakeUp;
      if (milliseconds >= 0) {
        zqPage.waitTimer = setTimeout(zqPage.wake, Math.ceil(milliseconds));
      }
    });
  },

  zq_page_tone__deps: ['$zqPage'],
  zq_page_tone: function(frequency, at) {
    var page = zqPage;
    if (!page.audio) {
      page.wanted = true;
      if (page.gestured) page.openAudio();
    }
    var audio = page.audio;
    if (!audio) return;  // no key yet: the browser would not let it sound
    clearTimeout(page.idleTimer);
    if (audio.state !== 'running' || page.waiting.length) {
      page.waiting.push([frequency, at]);
      page.wakeAudio();
      return;
    }
    page.sound(frequency, page.audioTime(at));
    if (!page.oscillator) page.idleLater();
  },

  // The query's length in UTF-8 bytes, written into the buffer when it
  // holds it and its terminating zero (the caller asks first with size 0).
  zq_page_query: function(buffer, size) {
    var search = window.location.search || '';
    var length = lengthBytesUTF8(search);
    if (size > length) stringToUTF8(search, buffer, size);
    return length;
  },

  zq_page_finish__deps: ['$zqPage'],
  zq_page_finish: function(farewell, exitCode) {
    var page = zqPage;
    page.backend = 0;  // keys belong to the browser again
    if (page.oscillator) {
      page.oscillator.stop();
      page.oscillator = null;
    }
    var line = document.getElementById('keys');
    line.textContent = '';
    var text = UTF8ToString(farewell);
    if (text) {
      var words = document.createElement('span');
      words.id = 'farewell';
      words.textContent = text + ' ';
      line.appendChild(words);
    }
    var again = document.createElement('button');
    again.id = 'again';
    again.textContent = 'Play again';
    again.onclick = function() { window.location.reload(); };
    line.appendChild(again);
    again.focus();
    page.fit();
    page.figures.finished = performance.now();
  },
};

mergeInto(LibraryManager.library, ZanquiloPage);
