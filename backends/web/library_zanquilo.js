// The page side of the web back end (web_backend.cpp): the canvas, the
// turns the program gives the browser, the keyboard, the mouse, the speaker on
// WebAudio, and the end of the game. Touch is library_touch.js.
var ZanquiloPage = {
  $zqPage: {
    backend: 0,
    keyBuffer: 0,
    keyFieldSize: 0,
    canvas: null,
    context: null,
    // The whole 640 x 400 frame, kept to draw the canvas again at a new size.
    frame: null,
    frameContext: null,
    image: null,
    imageWords: null,
    pixels: 0,
    width: 0,
    height: 0,
    // How fit() drew the canvas: its pixels for each of the frame's (a
    // whole number; 0 until the first fit), at this device pixel ratio.
    scale: 0,
    ratio: 0,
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
    figures: {firstFrame: null, frames: 0, draws: null, keys: [], finished: null,
              deferredReady: null, deferredJoined: null, deferredWaited: false},
    // The finish's module, compiled (deferred_loader.js), and the exports
    // of the page's own that it imports.
    deferred: null,
    primary: null,
    prefetching: false,

    // What zq_page_halt throws through the program's frames to drop them:
    // emscripten's own word for leaving compiled code for the event loop.
    halt: 'unwind',
    // Runs the suspended program on; it ends there when it halts.
    run: function(resume) {
      try {
        resume();
      } catch (e) {
        if (e !== zqPage.halt) throw e;
      }
    },

    // The finish's module, fetched and compiled while the game goes on; a
    // failure (offline, without the service worker yet) leaves it to the
    // first call into it.
    prefetch: function() {
      if (zqPage.prefetching) return;
      zqPage.prefetching = true;
      fetch('zanquilo.deferred.wasm', {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw response.status;
        return response.arrayBuffer();
      }).then(function(bytes) {
        return WebAssembly.compile(bytes);
      }).then(function(module) {
        zqPage.deferred = zqPage.deferred || module;
        zqPage.figures.deferredReady = performance.now();
      }, function() {});
    },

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

    // The screen as large as its place on the page allows, in whole device
    // pixels, and crisp: the canvas holds the frame at the whole scale just
    // above that size (every glyph pixel a square of the same size) and the
    // browser smooths only the last step down. The page's layout gives the
    // place (the canvas's grid area); fit() runs again at every resize, a
    // turned phone, a new pixel ratio.
    fit: function() {
      var canvas = zqPage.canvas;
      if (!canvas) return;
      var ratio = window.devicePixelRatio || 1;
      var width = zqPage.width, height = zqPage.height;
      canvas.style.width = canvas.style.height = '100%';
      var place = canvas.getBoundingClientRect();
      // A multiple of 8 device pixels wide, so the height is whole too.
      var device = 8 * Math.floor(Math.min(place.width * ratio, place.height * ratio * width / height) / 8);
      device = Math.max(8, device);
      var scale = Math.max(1, Math.ceil(device / width));
      canvas.style.width = device / ratio + 'px';
      canvas.style.height = device * height / width / ratio + 'px';
      if (canvas.width !== width * scale || canvas.height !== height * scale) {
        canvas.width = width * scale;
        canvas.height = height * scale;
        zqPage.context = canvas.getContext('2d', {alpha: false});
      }
      zqPage.context.imageSmoothingEnabled = false;
      zqPage.scale = scale;
      zqPage.ratio = ratio;
      zqPage.present(0, 0, width, height);
    },

    // Part of the frame onto the canvas, each pixel a square of scale.
    present: function(x, y, width, height) {
      var scale = zqPage.scale;
      if (!zqPage.frame || !scale) return;
      zqPage.context.drawImage(zqPage.frame, x, y, width, height, x * scale, y * scale,
                               width * scale, height * scale);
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

    // A key as a keydown event names it (its `key` and `code` values), from
    // the keyboard (with the event, for its modifiers) or the touch keys;
    // returns the program's answer.
    key: function(key, code, timeStamp, event) {
      stringToUTF8(key, zqPage.keyBuffer, zqPage.keyFieldSize);
      stringToUTF8(code, zqPage.keyBuffer + zqPage.keyFieldSize, zqPage.keyFieldSize);
      var held = event || {};
      var answer = _zq_web_key(zqPage.backend, !!held.ctrlKey, !!held.altKey, !!held.shiftKey,
                               !!held.metaKey);
      if (answer & 2) {
        var keys = zqPage.figures.keys;
        keys.push({key: key, at: timeStamp, handled: performance.now()});
        if (keys.length > 256) keys.shift();
        zqPage.wake();
      }
      return answer;
    },

    onKeyDown: function(event) {
      if (!zqPage.backend || event.isComposing) return;
      zqPage.gesture();
      if (zqPage.key(event.key || '', event.code || '', event.timeStamp, event) & 1) {
        event.preventDefault();
      }
    },

    // A press of a button at a point of the page, in CSS pixels; the
    // program keeps the main button's on the screen as clicks.
    press: function(button, clientX, clientY) {
      var canvas = zqPage.canvas, box = canvas.getBoundingClientRect();
      if (!zqPage.scale || !box.width) return;
      _zq_web_press(zqPage.backend, button, clientX - box.left, clientY - box.top,
                    canvas.width / box.width, zqPage.scale);
    },

    // Every button's press on the canvas goes to the program; the wheel and
    // the context menu are left to the browser. A finger's are touch's.
    onPointerDown: function(event) {
      if (!zqPage.backend || event.pointerType === 'touch') return;
      zqPage.gesture();
      zqPage.press(event.button, event.clientX, event.clientY);
    },
  },

  zq_page_attach__deps: ['$zqPage', '$zqTouch'],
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
    page.context = page.canvas.getContext('2d', {alpha: false});
    page.frame = document.createElement('canvas');
    page.frame.width = width;
    page.frame.height = height;
    page.frameContext = page.frame.getContext('2d', {alpha: false});
    page.channel = new MessageChannel();
    page.channel.port1.onmessage = function() {
      var resume = page.resume;
      page.resume = null;
      if (resume) page.run(resume);
    };
    window.addEventListener('keydown', page.onKeyDown);
    page.canvas.addEventListener('pointerdown', page.onPointerDown);
    window.addEventListener('resize', page.fit);
    // A new pixel ratio (the page zoomed, the window on another display)
    // is not always a resize, but it changes the canvas's device pixels.
    if (window.ResizeObserver) {
      try {
        new ResizeObserver(function() {
          if ((window.devicePixelRatio || 1) !== page.ratio) page.fit();
        }).observe(page.canvas, {box: 'device-pixel-content-box'});
      } catch (e) {}
    }
    page.figures.draws = new Float64Array(5 * 256);
    // The speaker's tone on any context (an offline one, to measure it).
    page.figures.voice = page.voice;
    window.zanquilo = page.figures;
    zqTouch.attach();
    page.fit();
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
    page.frameContext.putImageData(page.image, x, y);
    page.present(x, y, width, height);
    var now = performance.now();
    var figures = page.figures;
    if (figures.firstFrame === null) {
      figures.firstFrame = now;
      page.prefetch();
    }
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
        setTimeout(function() { zqPage.run(wakeUp); }, Math.ceil(milliseconds));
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

  // After a break's finish: the game's frames are dropped where they are.
  zq_page_halt__deps: ['$zqPage'],
  zq_page_halt: function() {
    throw zqPage.halt;
  },

  zq_page_finish__deps: ['$zqPage'],
  zq_page_finish: function(farewell, exitCode) {
    var page = zqPage;
    page.backend = 0;  // keys belong to the browser again
    document.documentElement.classList.add('over');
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
