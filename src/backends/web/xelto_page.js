// The page around the game's WebAssembly module: loading it with a progress bar, the canvas and
// its scale, touch controls, Web Audio for the effects and the music, the player's files in the
// browser's storage (IndexedDB, written by transactions of our own that are awaited), replays to
// watch, download, drop or open by their address. The game itself, its input, its screens and its
// music player's rules run in the module; this script only carries out what the module asks
// (Module.xelto) and hands it the page's events.
'use strict';

var Module = (function () {
  const params = new URLSearchParams(location.search);
  // The page's files by their versioned names (written into index.html when the page is built).
  const FILES = window.XELTO_FILES || {
    js: 'xelto.js', wasm: 'xelto.wasm', data: 'xelto.data', music: 'music/music.json', sizes: {},
  };
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const messageLine = $('message');
  const replayList = $('replays');
  const W = 320, H = 240;
  const SAVE = '/save';                 // the player's files, kept in IndexedDB
  const MAX_REPLAY_BYTES = 32 << 20;    // the largest replay the game reads
  const EFFECT_GAIN = 0.5;              // the effects at half volume, as the window mixes them
  // A phone or a tablet: its main pointer is a finger (a laptop with a touch screen keeps its keys).
  const touchDevice = matchMedia('(pointer: coarse)').matches;

  // ---- messages ---------------------------------------------------------------------------
  // A message stays six seconds; one that says why something was refused stays until the next
  // one ('stay'); one about the player's files (nothing kept, a write that failed) until it is
  // put right ('sticky'), and comes back after the others.
  let messageTimer = 0, stickyMessage = '';
  function showMessage(text, kind) {
    clearTimeout(messageTimer);
    if (kind === 'sticky') stickyMessage = text;
    messageLine.textContent = text || stickyMessage;
    if (text && !kind) messageTimer = setTimeout(() => { messageLine.textContent = stickyMessage; }, 6000);
  }
  function clearSticky(text) {
    if (!stickyMessage) return;
    stickyMessage = '';
    showMessage(text || '');
  }

  // ---- the picture ------------------------------------------------------------------------
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(W, H);
  let chosenScale = 0;     // the options screen's choice; 0: the largest that fits
  const asked = parseInt(params.get('scale'), 10);
  if (asked >= 1 && asked <= 8) chosenScale = asked;

  // The room the picture has: the window, less the page's line of buttons (none in full screen,
  // nor on a phone held sideways, where the touch controls lie over the picture's sides).
  function room() {
    const full = document.fullscreenElement === stage;
    const landscapeTouch = touchDevice && innerWidth > innerHeight;
    if (full || landscapeTouch) return [innerWidth, innerHeight];
    // A phone held upright keeps the bottom for the touch controls.
    if (touchDevice) return [innerWidth, innerHeight - 220];
    return [innerWidth - 16, innerHeight - 120];
  }
  // The largest whole factor of 320 x 240 that fits, in the display's own pixels, so that every
  // game pixel is the same square of screen pixels.
  function mostScale() {
    const dpr = window.devicePixelRatio || 1;
    const r = room();
    return Math.max(1, Math.floor(Math.min(r[0] * dpr / W, r[1] * dpr / H)));
  }
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const factor = chosenScale ? Math.min(chosenScale, Math.max(mostScale(), chosenScale)) : mostScale();
    canvas.style.width = (W * factor / dpr) + 'px';
    canvas.style.height = (H * factor / dpr) + 'px';
    document.body.classList.toggle('touch', touchDevice);
    document.body.classList.toggle('portrait', innerHeight > innerWidth);
    document.body.classList.toggle('landscape', innerHeight <= innerWidth);
    return factor;
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  let shown = false;             // the first picture has been drawn
  let wantFullScreen = false;
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  $('fullscreen').addEventListener('click', () => { toggleFullScreen(); stage.focus(); });

  // ---- loading ----------------------------------------------------------------------------
  // The module, its data and the game's first frame come first, with a bar that counts their
  // bytes; the music follows once the first frame is shown, the stage's track first.
  const loading = {
    el: $('loading'), total: 0, got: {},
    show() {
      const got = Object.values(this.got).reduce((a, b) => a + b, 0);
      const total = Math.max(this.total, got);
      const kb = (n) => Math.round(n / 1024).toLocaleString('en') + ' KB';
      this.el.querySelector('.fill').style.width = (total ? 100 * got / total : 0) + '%';
      this.el.querySelector('.what').textContent = 'Loading ' + kb(got) + ' of ' + kb(total);
      this.el.setAttribute('aria-valuenow', String(Math.round(total ? 100 * got / total : 0)));
    },
    done() { this.el.hidden = true; },
  };
  function fetchCounted(url, name) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      const size = Number(r.headers.get('Content-Length')) || 0;
      if (!FILES.sizes[name] && size) { loading.total += size; FILES.sizes[name] = size; }
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      const reader = r.body.getReader(), parts = [];
      let n = 0;
      const pump = () => reader.read().then(({ done, value }) => {
        if (done) {
          const out = new Uint8Array(n);
          let at = 0;
          for (const p of parts) { out.set(p, at); at += p.length; }
          return out.buffer;
        }
        parts.push(value);
        n += value.length;
        // Compressed on the way, the bar counts the bytes the game gets.
        loading.got[name] = n;
        loading.show();
        return pump();
      });
      return pump();
    });
  }

  // ---- sound ------------------------------------------------------------------------------
  // Browsers start sound only after a key press, a click or a touch: until then the game plays
  // silently. Sounds are decoded without a running context (an OfflineAudioContext needs none).
  const audio = {
    ctx: null, effects: null, music: null,
    decoder: new OfflineAudioContext(2, 1, 32000),
    waves: [], playing: [], gains: [1, 1],
  };

  function unlock() {
    if (!audio.ctx) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      try { audio.ctx = new Ctx({ sampleRate: 32000 }); } catch (e) { audio.ctx = new Ctx(); }
      audio.effects = audio.ctx.createGain();
      audio.effects.connect(audio.ctx.destination);
      audio.music = audio.ctx.createGain();
      audio.music.connect(audio.ctx.destination);
      applyLevels();
      audio.ctx.onstatechange = () => {
        if (audio.ctx.state === 'running') { music.resume(); $('sound').hidden = true; }
      };
    }
    if (audio.ctx.state !== 'running') audio.ctx.resume().catch(() => {});
    if (wantFullScreen) { wantFullScreen = false; toggleFullScreen(); }
  }
  function running() { return audio.ctx && audio.ctx.state === 'running'; }
  $('sound').addEventListener('click', () => { unlock(); stage.focus(); });

  // The gains of the options screen's levels, as the game works them out (one curve for both,
  // the window's), times the music's own volume.
  function applyLevels() {
    if (!audio.ctx) return;
    const [m, e] = audio.gains;
    audio.effects.gain.value = EFFECT_GAIN * e;
    const g = audio.music.gain, now = audio.ctx.currentTime;
    g.cancelScheduledValues(now);
    g.setValueAtTime(g.value, now);
    g.linearRampToValueAtTime(music.gain * m, now + 0.01);
  }

  function soundLoad(channel, bytes) {
    audio.waves[channel] = null;
    audio.decoder.decodeAudioData(bytes.buffer).then(
      (buffer) => { audio.waves[channel] = buffer; },
      () => console.warn('xelto: sound ' + channel + ' cannot be decoded'));
  }

  function soundPlay(channel) {
    const buffer = audio.waves[channel];
    if (!buffer || !running()) return;
    const old = audio.playing[channel];
    if (old) { try { old.stop(); } catch (e) { /* already ended */ } }
    const src = audio.ctx.createBufferSource();
    src.buffer = buffer;
    src.connect(audio.effects);
    src.start();
    audio.playing[channel] = src;
  }

  // ---- music ------------------------------------------------------------------------------
  // Each track was rendered when the page was built: one round, then the release after it. The
  // page makes the loop itself: the round with the release of the round before laid over its
  // beginning, as the synthesizer's own loop sounds. Played repeating, the round plays once and
  // then that loop for ever; played once, the round and then the release. Where the track should
  // be is kept by the page's clock, so that a track started before sound was allowed (or before
  // it was fetched) is heard from that place on.
  const opus = !!(window.Audio && new Audio().canPlayType('audio/ogg; codecs=opus'));
  const music = {
    manifest: null, buffers: {}, loops: {}, names: [], current: null, sources: [], gain: 1,
    queue: [], fetching: false, firstHeard: 0,

    load(index, name) {
      this.names[index] = name;
      return true;
    },
    // The stage's track first (the one the game asks for first), the others one after another.
    fetchAll() {
      if (!this.manifest) return;
      const first = this.names.filter(Boolean);
      for (const n of first.concat(Object.keys(this.manifest.tracks))) {
        if (!this.queue.includes(n) && !(n in this.buffers)) this.queue.push(n);
      }
      this.next();
    },
    next() {
      if (this.fetching || !this.queue.length) return;
      const wanted = this.current && this.names[this.current.index];
      const i = wanted && this.queue.includes(wanted) ? this.queue.indexOf(wanted) : 0;
      const name = this.queue.splice(i, 1)[0];
      const t = this.manifest.tracks[name];
      if (!t || name in this.buffers) { this.next(); return; }
      this.fetching = true;
      this.buffers[name] = null;
      const file = opus && t.opus ? t.opus : t.file;
      fetch('music/' + file)
        .then((r) => { if (!r.ok) throw new Error(r.status); return r.arrayBuffer(); })
        .then((bytes) => audio.decoder.decodeAudioData(bytes))
        .then((buffer) => {
          this.buffers[name] = buffer;
          this.loops[name] = this.makeLoop(buffer, t);
          this.resume();
        }, (e) => console.warn('xelto: music ' + name + ' not loaded: ' + e))
        .finally(() => { this.fetching = false; this.next(); });
    },
    // The round with the release laid over its beginning.
    makeLoop(buffer, t) {
      const rate = buffer.sampleRate, scale = rate / this.manifest.rate;
      const length = Math.min(buffer.length, Math.round(t.once * scale));
      const tail0 = Math.round(t.tail[0] * scale), tail1 = Math.min(buffer.length, Math.round(t.tail[1] * scale));
      const loop = audio.decoder.createBuffer(buffer.numberOfChannels, length, rate);
      for (let c = 0; c < buffer.numberOfChannels; ++c) {
        const src = buffer.getChannelData(c), out = loop.getChannelData(c);
        out.set(src.subarray(0, length));
        for (let i = 0; i < tail1 - tail0 && i < length; ++i) out[i] += src[tail0 + i];
      }
      return loop;
    },
    track() { return this.current && this.manifest && this.manifest.tracks[this.names[this.current.index]]; },
    start(index, repeat) {
      this.silence();
      this.current = { index: index, repeat: repeat, at: performance.now() };
      this.next();
      this.resume();
    },
    stop() { this.silence(); this.current = null; },
    // A track played once sounds until its release has died away; a repeating one for ever.
    playing() {
      const t = this.track();
      if (!this.current) return false;
      if (this.current.repeat || !t) return true;
      const end = t.tail[1] / this.manifest.rate;
      return (performance.now() - this.current.at) / 1000 < end;
    },
    volume(percent) {
      // The synthesizer's curve: the square of the volume, ramped over the 10 ms of a tick.
      const v = Math.max(0, Math.min(100, percent)) / 100;
      this.gain = v * v;
      applyLevels();
    },
    silence() {
      for (const s of this.sources) { try { s.stop(); } catch (e) { /* not started */ } }
      this.sources = [];
    },
    // Starts the sources of the current track where the page's clock says it is.
    resume() {
      const t = this.track();
      if (!t || this.sources.length || !running()) return;
      const name = this.names[this.current.index];
      const buffer = this.buffers[name];
      if (!buffer) return;
      const rate = this.manifest.rate, ctx = audio.ctx, now = ctx.currentTime;
      const at = (performance.now() - this.current.at) / 1000;
      const once = t.once / rate, tailLength = (t.tail[1] - t.tail[0]) / rate;
      const play = (buf, when, offset, duration, loop) => {
        const src = ctx.createBufferSource();
        src.buffer = buf;
        src.loop = !!loop;
        src.connect(audio.music);
        if (loop) src.start(when, offset); else src.start(when, offset, duration);
        this.sources.push(src);
      };
      if (!this.firstHeard) { this.firstHeard = performance.now(); performance.mark('xelto-first-music'); }
      if (this.current.repeat) {
        if (at < once) {
          play(buffer, now, at, once - at, false);
          play(this.loops[name], now + (once - at), 0, 0, true);
        } else {
          play(this.loops[name], now, (at - once) % once, 0, true);
        }
        return;
      }
      if (at < once) play(buffer, now, at, once - at + tailLength, false);
      else if (at < once + tailLength) play(buffer, now, at, once + tailLength - at, false);
    },
  };

  // ---- the player's files -----------------------------------------------------------------
  // The files under /save live in the module's memory while the page is open. Each save is one
  // IndexedDB transaction of our own, awaited: the files this tab changed or wrote are put, the
  // ones it knew and its game removed are deleted, nothing else (another tab's replays are never
  // this tab's to delete), and the hi score is put as a record of its own beside the others ever
  // saved, so that the hi score read back is the largest any tab saved, never lower. Tabs tell
  // each other what they saved (BroadcastChannel) and take it in. A write that fails is said on
  // the page and tried again until it goes through.
  const store = {
    db: null, mode: 'opening', known: new Map(), busy: false, current: null, again: false, failures: 0,
    retry: 0, lastError: '', saves: 0, persisted: null, tab: Math.random().toString(36).slice(2),
    channel: window.BroadcastChannel ? new BroadcastChannel('xelto-files') : null,

    open() {
      return new Promise((resolve) => {
        if (!window.indexedDB) { resolve(null); return; }
        let req;
        try { req = indexedDB.open('xelto', 1); } catch (e) { resolve(null); return; }
        req.onupgradeneeded = () => {
          const db = req.result;
          if (!db.objectStoreNames.contains('files')) db.createObjectStore('files');
          if (!db.objectStoreNames.contains('hi')) db.createObjectStore('hi');
        };
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => resolve(null);
        req.onblocked = () => resolve(null);
      });
    },
    // Everything kept, into the module's files; the largest hi score kept.
    load() {
      return this.open().then((db) => {
        if (!db) {
          this.mode = 'memory';
          showMessage('This browser keeps no files for this page: your hi score, options and ' +
                      'replays last only until the page is closed.', 'sticky');
          return 0;
        }
        this.db = db;
        this.mode = 'indexeddb';
        db.onversionchange = () => db.close();
        return new Promise((resolve) => {
          const tx = db.transaction(['files', 'hi'], 'readonly');
          const files = tx.objectStore('files'), his = tx.objectStore('hi');
          const got = { names: [], bodies: [], hi: [] };
          files.getAllKeys().onsuccess = (e) => { got.names = e.target.result; };
          files.getAll().onsuccess = (e) => { got.bodies = e.target.result; };
          his.getAllKeys().onsuccess = (e) => { got.hi = e.target.result; };
          tx.oncomplete = () => {
            got.names.forEach((name, i) => this.put(name, got.bodies[i]));
            resolve(got.hi.length ? Math.max.apply(null, got.hi) : 0);
          };
          tx.onerror = tx.onabort = () => {
            this.mode = 'memory';
            showMessage('Your files in this browser could not be read: this visit keeps nothing.', 'sticky');
            resolve(0);
          };
        });
      });
    },
    // A file into the module's files, as kept.
    put(name, bytes) {
      const path = SAVE + '/' + name;
      const dir = path.slice(0, path.lastIndexOf('/'));
      if (dir !== SAVE) { try { FS.mkdir(dir); } catch (e) { /* there */ } }
      FS.writeFile(path, bytes);
      this.known.set(name, this.sign(bytes));
    },
    // A file's signature: its length and an FNV-1a hash of its bytes.
    sign(bytes) {
      let h = 0x811c9dc5;
      for (let i = 0; i < bytes.length; ++i) { h ^= bytes[i]; h = Math.imul(h, 0x01000193); }
      return bytes.length + ':' + (h >>> 0).toString(16);
    },
    // The module's files now, name -> bytes.
    files() {
      const out = new Map();
      const walk = (dir, prefix) => {
        let names = [];
        try { names = FS.readdir(dir); } catch (e) { return; }
        for (const n of names) {
          if (n === '.' || n === '..') continue;
          const path = dir + '/' + n;
          const st = FS.stat(path);
          if (FS.isDir(st.mode)) walk(path, prefix + n + '/');
          else if (FS.isFile(st.mode)) out.set(prefix + n, FS.readFile(path));
        }
      };
      walk(SAVE, '');
      return out;
    },
    // Saves what changed. The promise is settled when the transaction has committed (or failed).
    save() {
      if (this.mode !== 'indexeddb' || !Module.calledRun) return Promise.resolve();
      if (this.busy) { this.again = true; return this.current; }
      const now = this.files();
      const put = [], removed = [];
      for (const [name, bytes] of now) {
        const sig = this.sign(bytes);
        if (this.known.get(name) !== sig) put.push([name, bytes, sig]);
      }
      for (const name of this.known.keys()) if (!now.has(name)) removed.push(name);
      const hi = Module.ccall('xelto_saved_hi_score', 'number', [], []);
      this.busy = true;
      this.current = new Promise((resolve) => {
        let tx, settled = false;
        const finish = (ok, why) => {
          if (settled) return;
          settled = true;
          clearTimeout(timer);
          this.busy = false;
          if (ok) {
            for (const [name, , sig] of put) this.known.set(name, sig);
            for (const name of removed) this.known.delete(name);
            this.saves += 1;
            if (this.failures) clearSticky('Your hi score and replays are kept again.');
            this.failures = 0;
            this.lastError = '';
            if (this.channel && (put.length || removed.length)) {
              this.channel.postMessage({ from: this.tab, put: put.map((p) => p[0]), removed: removed, hi: hi });
            }
            if (this.persisted === null && navigator.storage && navigator.storage.persist) {
              navigator.storage.persist().then((p) => { this.persisted = p; }, () => { this.persisted = false; });
            }
          } else {
            this.failures += 1;
            this.lastError = why;
            const wait = Math.min(60, 2 ** this.failures);
            showMessage('Your hi score and replays could not be kept in this browser (' + why +
                        '); trying again in ' + wait + ' s.', 'sticky');
            clearTimeout(this.retry);
            this.retry = setTimeout(() => this.save(), wait * 1000);
          }
          resolve(ok);
          if (this.again) { this.again = false; this.save(); }
        };
        // A transaction that says nothing for 20 s has failed.
        const timer = setTimeout(() => { try { tx.abort(); } catch (e) { /* gone */ } finish(false, 'no answer'); }, 20000);
        try {
          tx = this.db.transaction(['files', 'hi'], 'readwrite', { durability: 'strict' });
          const files = tx.objectStore('files');
          for (const [name, bytes] of put) files.put(bytes, name);
          for (const name of removed) files.delete(name);
          if (hi > 0) tx.objectStore('hi').put(Date.now(), hi);
          tx.oncomplete = () => finish(true);
          // A put that fails (a full disk) aborts the whole transaction: nothing is taken as kept.
          tx.onabort = () => finish(false, (tx.error && tx.error.name) || 'aborted');
          // Committed now, not after another round trip: a page being closed gets it through.
          if (tx.commit) tx.commit();
        } catch (e) {
          finish(false, e.name || String(e));
        }
      });
      return this.current;
    },
    // Another tab saved: its files are taken in, its hi score kept where it is larger.
    heard(m) {
      if (!m || m.from === this.tab || !this.db) return;
      if (m.hi > 0) Module.ccall('xelto_merge_hi_score', null, ['number'], [m.hi]);
      for (const name of m.removed || []) {
        if (this.known.has(name)) {
          this.known.delete(name);
          try { FS.unlink(SAVE + '/' + name); } catch (e) { /* gone */ }
        }
      }
      const names = (m.put || []).filter((n) => n !== 'Xelto.ini');
      if (!names.length) { listReplays(); return; }
      const tx = this.db.transaction('files', 'readonly');
      for (const name of names) {
        tx.objectStore('files').get(name).onsuccess = (e) => {
          if (e.target.result) this.put(name, e.target.result);
        };
      }
      tx.oncomplete = () => listReplays();
    },
  };
  if (store.channel) store.channel.onmessage = (e) => store.heard(e.data);
  function save() { return store.save(); }

  // ---- replays ----------------------------------------------------------------------------
  function replayLine(r) {
    const minutes = Math.floor(r.frames / 3600), seconds = Math.floor(r.frames / 60) % 60;
    const parts = [(r.practice ? 'Practice ' : '') + (r.when || '--'),
                   r.score.toLocaleString('en'), 'rank ' + r.rank,
                   minutes + ':' + String(seconds).padStart(2, '0')];
    if (r.cleared) parts.push('clear');
    if (r.refused) parts.push(r.refused.startsWith('DAMAGED') ? 'damaged' : 'another stage');
    return parts.join('  ·  ');
  }
  function listReplays() {
    if (!Module.calledRun) return;
    let list = [];
    try { list = JSON.parse(Module.ccall('xelto_replays', 'string', [], [])); } catch (e) { /* none */ }
    const chosen = replayList.value;
    replayList.textContent = '';
    const head = document.createElement('option');
    head.value = '';
    head.textContent = list.length ? 'Your replays (' + list.length + ')' : 'No replays yet';
    replayList.appendChild(head);
    for (const r of list) {
      const o = document.createElement('option');
      o.value = r.name;
      o.textContent = replayLine(r);
      replayList.appendChild(o);
    }
    const names = list.map((r) => r.name);
    if (names.includes(chosen)) replayList.value = chosen;
    else if (names.length) replayList.value = names[0];
  }

  $('download').addEventListener('click', () => {
    const name = replayList.value;
    if (!name) { showMessage('No replay chosen.'); return; }
    const bytes = FS.readFile(SAVE + '/replays/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });
  $('play').addEventListener('click', () => {
    const name = replayList.value;
    if (!name) { showMessage('No replay chosen.'); return; }
    unlock();
    playReplay(FS.readFile(SAVE + '/replays/' + name), replayLine(
      JSON.parse(Module.ccall('xelto_replays', 'string', [], [])).find((r) => r.name === name) || { name }));
    stage.focus();
  });

  // A replay is checked by the game (played through unseen: its hashes, its end, its score and
  // clear as its header claims them), then played in the theatre; else refused with the reason.
  function playReplay(bytes, what) {
    if (!Module.calledRun) { pendingReplay = [bytes, what]; return; }
    showMessage('Checking ' + what + '…', 'stay');
    // The check runs the whole game: the line above is shown first.
    requestAnimationFrame(() => setTimeout(() => {
      FS.writeFile('/tmp/handed.xrp', bytes);
      const error = Module.ccall('xelto_play_replay', 'string', [], []);
      if (error) {
        replayStatus = 'refused: ' + error;
        showMessage(what + ' cannot be played: ' + error, 'stay');
      } else {
        replayStatus = 'playing';
        showMessage('Playing ' + what + ': Space pauses, Tab runs it ×4, ← → seek, Esc ends it.');
        // ?fast: four times as fast from the start, as Tab makes it.
        if (params.has('fast') && what.startsWith('the replay at ')) {
          for (const down of [1, 0]) {
            Module.ccall('xelto_key', 'number', ['string', 'number', 'number', 'number', 'number'],
                         ['Tab', 9, down, 0, 0]);
          }
        }
      }
    }, 0));
  }
  let pendingReplay = null, replayStatus = 'none';

  // A replay dropped onto the page is played back; anything else is refused with a line.
  addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    if (file.size > MAX_REPLAY_BYTES) {
      showMessage(file.name + ': larger than 32 MB, the limit for a replay');
      return;
    }
    file.arrayBuffer().then((bytes) => playReplay(new Uint8Array(bytes), file.name),
                            () => showMessage(file.name + ': cannot be read'));
  });

  // ?replay=URL: a replay fetched from its address (the page's own, or one that allows it by
  // CORS), checked and played as a dropped one.
  function replayFromAddress(url) {
    const what = 'the replay at ' + url;
    const tooLarge = 'larger than 32 MB, the limit for a replay';
    const controller = new AbortController();
    fetch(url, { credentials: 'omit', signal: controller.signal }).then((r) => {
      if (!r.ok) throw new Error('the server answered ' + r.status);
      if ((Number(r.headers.get('Content-Length')) || 0) > MAX_REPLAY_BYTES) throw new Error(tooLarge);
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      // Read as it comes, and given up past the limit: a server that never ends fills nothing.
      const reader = r.body.getReader(), parts = [];
      let n = 0;
      const pump = () => reader.read().then(({ done, value }) => {
        if (done) return new Blob(parts).arrayBuffer();
        n += value.length;
        if (n > MAX_REPLAY_BYTES) { controller.abort(); throw new Error(tooLarge); }
        parts.push(value);
        return pump();
      });
      return pump();
    }).then((bytes) => {
      if (bytes.byteLength > MAX_REPLAY_BYTES) throw new Error(tooLarge);
      playReplay(new Uint8Array(bytes), what);
    }).catch((e) => {
      replayStatus = 'refused: ' + (e.message || e);
      showMessage(what + ' cannot be fetched: ' + (e.message || e), 'stay');
    });
  }

  // ---- the score board --------------------------------------------------------------------
  // Each finished game the board could list goes to the board the page was served from (it
  // answers /v1/health beside the page) or to the one named by [online] server= of the settings,
  // under [online] name=, with the token the board issued for that name (kept in the settings).
  // Nothing is sent without a board or a name. Until the board has answered for it, a game waits
  // in the outbox (/save/outbox, kept in the browser's storage with the player's other files:
  // at most 100 games and 20 MB, the oldest dropped first) and goes out again at the next load.
  // Below the picture: the last game's result and the top 10 of the rank on the title screen.
  const OUTBOX = SAVE + '/outbox';
  const OUTBOX_MOST = 100, OUTBOX_MOST_BYTES = 20 << 20;
  const BOARD_SEEN = 'xelto-board-seen';   // this page has had a board: offline is said as such
  const online = {
    base: null,        // the board's address, ending in '/'; null: none
    state: 'asking',   // asking, none (no board), board, offline
    settings: { server: '', name: '', token: '' },
    sending: false, held: false, rank: 0, shownRank: 0, topAsked: 0,
    el: $('online'), result: $('online-result'), top: $('top'), topTitle: $('top-title'),
    topNote: $('top-note'), nameBox: $('online-name'), nameInput: $('name'),

    readSettings() {
      try { this.settings = JSON.parse(Module.ccall('xelto_online', 'string', [], [])); } catch (e) { /* none */ }
    },
    // Where the board is: the settings' server, else the page's own when a board answers there.
    find() {
      this.readSettings();
      this.nameInput.value = this.settings.name;
      let base = this.settings.server;
      // The board serves the page under /play/, its API beside that folder. A page served
      // anywhere else asks nobody (a static server would only answer 404).
      const folder = location.pathname.replace(/[^/]*$/, '');
      const own = /\/play\/$/.test(folder) ? location.origin + folder.replace(/play\/$/, '') : '';
      if (base) base = base.replace(/\/*$/, '/');
      if (!base && !own) { this.state = 'none'; this.show(); return Promise.resolve(); }
      return this.ask(base || own, 'v1/health', 10000).then((h) => {
        if (!h || h.ok !== true) throw new Error('no board');
        this.base = base || own;
        this.state = 'board';
        try { localStorage.setItem(BOARD_SEEN, this.base); } catch (e) { /* private mode */ }
      }).catch(() => {
        let seen = '';
        try { seen = localStorage.getItem(BOARD_SEEN) || ''; } catch (e) { /* private mode */ }
        this.base = base || (own && seen === own ? own : null);
        this.state = this.base ? 'offline' : 'none';
      }).then(() => this.show());
    },
    // A GET of the board's, its JSON answer; a request that hangs is given up.
    ask(base, path, ms) {
      const c = new AbortController();
      const timer = setTimeout(() => c.abort(), ms || 15000);
      return fetch(base + path, { credentials: 'omit', cache: 'no-store', signal: c.signal })
        .then((r) => r.json().catch(() => ({})).then((j) => {
          if (!r.ok) { const e = new Error(j.error || 'the board answered ' + r.status); e.status = r.status; throw e; }
          return j;
        })).finally(() => clearTimeout(timer));
    },
    show() {
      this.el.hidden = this.state === 'none';
      if (this.state === 'none') return;
      this.nameBox.hidden = false;
      if (this.state === 'offline') {
        this.top.textContent = '';
        this.topNote.textContent = 'The score board at ' + this.base + ' cannot be reached: your games wait ' +
          'in this browser and are sent when it answers.';
      }
      const waiting = this.waiting().length;
      if (waiting && !this.result.textContent) this.say(waiting + (waiting === 1 ? ' game waits' : ' games wait') + ' to be sent.');
      if (!this.settings.name && this.state === 'board') this.say('Choose a name below to send your games to the board.');
    },
    say(text) { this.result.textContent = text; },

    // The outbox's files, oldest first (their names begin with the game's date and time).
    waiting() {
      let names = [];
      try { names = FS.readdir(OUTBOX); } catch (e) { return []; }
      return names.filter((n) => /^\d{8}-\d{6}-\d+(-\d+)?\.xrp$/.test(n)).sort();
    },
    // A game into the outbox, and the oldest out beyond its bounds.
    put(text, about) {
      try { FS.mkdir(OUTBOX); } catch (e) { /* there */ }
      const d = (about.date || '').replace(/[^0-9]/g, '');
      let name = d.length >= 14 ? d.slice(0, 8) + '-' + d.slice(8, 14) : '00000000-000000';
      name += '-' + about.score;
      const taken = new Set(this.waiting());
      let file = name + '.xrp';
      for (let n = 2; taken.has(file); ++n) file = name + '-' + n + '.xrp';
      FS.writeFile(OUTBOX + '/' + file, text);
      const files = this.waiting();
      let bytes = files.reduce((n, f) => n + FS.stat(OUTBOX + '/' + f).size, 0);
      const dropped = [];
      while (files.length && (files.length > OUTBOX_MOST || bytes > OUTBOX_MOST_BYTES)) {
        const f = files.shift();
        bytes -= FS.stat(OUTBOX + '/' + f).size;
        FS.unlink(OUTBOX + '/' + f);
        dropped.push(f);
      }
      if (dropped.length) {
        console.warn('xelto: the outbox keeps 100 games or 20 MB: dropped ' + dropped.join(', '));
      }
      save();
      return file;
    },
    remove(file) {
      try { FS.unlink(OUTBOX + '/' + file); } catch (e) { /* gone */ }
      save();
    },

    // A game the player played has ended.
    gameEnded(text, about) {
      if (this.state === 'none') return;
      if (about.notSent) { this.say(about.notSent); return; }
      if (!this.settings.name) { this.say('NO NAME IS SET: THE GAME IS NOT SENT'); return; }
      this.put(text, about);
      this.send();
    },
    // The outbox's games, one at a time, oldest first, until one is not answered for.
    send() {
      if (this.sending || this.held || !this.base || !this.settings.name) return;
      const file = this.waiting()[0];
      if (!file) return;
      this.sending = true;
      this.submit(file).then((more) => {
        this.sending = false;
        if (more) this.send();
      });
    },
    // Sends one game: true when the board answered for it (the file gone), false when it waits.
    submit(file) {
      const headers = { 'X-Xelto-Player': this.settings.name, 'Content-Type': 'application/x-xelto-replay' };
      if (this.settings.token) headers.Authorization = 'Bearer ' + this.settings.token;
      let body;
      try { body = FS.readFile(OUTBOX + '/' + file); } catch (e) { return Promise.resolve(true); }
      const c = new AbortController();
      const timer = setTimeout(() => c.abort(), 30000);
      this.say('Sending the game of ' + file.replace(/\.xrp$/, '') + '…');
      return fetch(this.base + 'v1/runs', { method: 'POST', headers: headers, body: body,
                                             credentials: 'omit', signal: c.signal })
        .then((r) => r.json().catch(() => ({})).then((j) => [r, j]))
        .then(([r, j]) => {
          clearTimeout(timer);
          if (r.status === 202 && typeof j.id === 'string') {
            if (j.token) this.keepToken(j.token);
            this.state = 'board';
            return this.poll(file, j.id);
          }
          const why = String(j.error || 'the board answered ' + r.status).slice(0, 400);
          // The game itself refused: it leaves the outbox. The name refused, or the board busy:
          // it waits for the next load, and so do the games after it.
          if (r.status === 400 || r.status === 413 || r.status === 415) {
            this.remove(file);
            this.say('REFUSED: ' + why);
            return true;
          }
          return this.keep(why);
        }, () => { clearTimeout(timer); return this.keep('THE BOARD CANNOT BE REACHED'); });
    },
    keep(why) {
      this.held = true;
      this.say('KEPT TO SEND AT THE NEXT START: ' + why);
      return false;
    },
    keepToken(token) {
      const why = Module.ccall('xelto_keep_token', 'string', ['string'], [token]);
      if (why) console.warn('xelto: the board\'s token is not kept: ' + why);
      this.readSettings();
      save();
    },
    // A sent game's status: after 0.5 s, then twice the wait up to 10 s, for ten minutes.
    poll(file, id) {
      const started = Date.now();
      return new Promise((resolve) => {
        const look = (wait) => setTimeout(() => {
          this.ask(this.base, 'v1/runs/' + id).then((run) => {
            if (run.status === 'verified') {
              this.remove(file);
              const place = Number(run.place), rank = Number(run.rank);
              this.say('PLACED ' + ordinal(place) + ' ON RANK ' + rank);
              this.placed = { id: id, rank: rank };
              this.refreshTop(rank);
              resolve(true);
            } else if (run.status === 'refused' && !run.duplicate_of) {
              this.remove(file);
              this.say('REFUSED: ' + String(run.reason || '').slice(0, 400));
              resolve(true);
            } else if (run.status === 'refused') {
              // A copy of a run the board judged: that run's answer is this game's.
              this.poll(file, run.duplicate_of).then(resolve);
            } else if (Date.now() - started > 600000) {
              resolve(this.keep('THE BOARD HAS NOT ANSWERED FOR IT'));
            } else {
              look(Math.min(10000, wait * 2));
            }
          }, () => {
            if (Date.now() - started > 600000) resolve(this.keep('THE BOARD CANNOT BE REACHED'));
            else look(Math.min(10000, wait * 2));
          });
        }, wait);
        look(500);
      });
    },

    // The top 10 of the rank the title screen shows (looked at each second).
    follow() {
      if (this.state !== 'board' || !Module.calledRun) return;
      let s = null;
      try { s = JSON.parse(Module.ccall('xelto_state', 'string', [], [])); } catch (e) { return; }
      if (s && s.rank >= 1 && s.rank !== this.shownRank && s.state === 0) this.refreshTop(s.rank);
    },
    refreshTop(rank) {
      const asked = ++this.topAsked;
      this.shownRank = rank;
      this.topTitle.textContent = 'Top 10 on rank ' + rank;
      return this.ask(this.base, 'v1/top?rank=' + rank + '&n=10').then((t) => {
        if (asked !== this.topAsked) return;
        const entries = Array.isArray(t.entries) ? t.entries.slice(0, 10) : [];
        this.top.textContent = '';
        for (const e of entries) {
          const li = document.createElement('li');
          const cells = [String(e.place) + '.', String(e.player), Number(e.score).toLocaleString('en'),
                         clock(Number(e.frames)) + (e.cleared ? ' clear' : '')];
          for (const c of cells) {
            const span = document.createElement('span');
            span.textContent = c;
            li.appendChild(span);
          }
          const a = document.createElement('a');
          a.textContent = 'Watch';
          a.href = '?replay=' + encodeURIComponent(this.base + 'v1/runs/' + e.id + '/replay');
          a.setAttribute('aria-label', 'Watch the game of ' + e.player + ', ' + e.score);
          li.appendChild(a);
          if (this.placed && this.placed.id === e.id) li.className = 'yours';
          this.top.appendChild(li);
        }
        this.topNote.textContent = entries.length ? '' : 'No game on this board yet.';
      }, () => {
        if (asked !== this.topAsked) return;
        this.top.textContent = '';
        this.topNote.textContent = 'The score board cannot be reached: the top 10 shows when it answers.';
      });
    },
  };
  function ordinal(n) {
    const tens = n % 100, ones = n % 10;
    const suffix = tens >= 11 && tens <= 13 ? 'TH' : ones === 1 ? 'ST' : ones === 2 ? 'ND' : ones === 3 ? 'RD' : 'TH';
    return n + suffix;
  }
  function clock(frames) {
    return Math.floor(frames / 3600) + ':' + String(Math.floor(frames / 60) % 60).padStart(2, '0');
  }
  online.nameBox.addEventListener('submit', (e) => {
    e.preventDefault();
    if (!Module.calledRun) return;
    const name = online.nameInput.value.trim();
    const why = Module.ccall('xelto_set_online_name', 'string', ['string'], [name]);
    if (why) { online.say('That name cannot be kept: ' + why); return; }
    online.readSettings();
    save();
    online.say(name ? 'Your games are sent to the board as ' + name + '.' : 'Your games are not sent.');
    online.held = false;
    online.send();
  });

  // ---- keys, pads, touch, focus -----------------------------------------------------------
  // The keys are the game's only while the picture has the focus: the page's buttons and the
  // browser's own shortcuts keep theirs.
  function onKey(e, down) {
    if (down) unlock();
    if (e.altKey && e.code === 'Enter') {        // the window's full-screen key, never the game's
      if (down && !e.repeat) toggleFullScreen();
      e.preventDefault();
      return;
    }
    if (!Module.calledRun) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    const used = Module.ccall('xelto_key', 'number', ['string', 'number', 'number', 'number', 'number'],
                              [e.code, e.keyCode || 0, down ? 1 : 0, e.repeat ? 1 : 0, mods]);
    if (used) e.preventDefault();
    if (used === 2) showMessage('');
  }
  stage.addEventListener('keydown', (e) => onKey(e, true));
  stage.addEventListener('keyup', (e) => onKey(e, false));
  stage.addEventListener('pointerdown', () => { unlock(); stage.focus(); });
  addEventListener('pointerdown', unlock);
  // Keys held when the focus went elsewhere would never come up for the game.
  stage.addEventListener('blur', () => { if (Module.calledRun) Module.ccall('xelto_hidden', null, [], []); });
  // A hidden tab (or another window in front) pauses the game, as losing the focus does; and a
  // hidden page may be closed or thrown away without another word, so what it would keep at its
  // end is kept now.
  function hidden() { if (Module.calledRun) Module.ccall('xelto_hidden', null, [], []); }
  function keepNow() {
    if (!Module.calledRun) return;
    Module.ccall('xelto_save_now', null, [], []);
    save();
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) { hidden(); keepNow(); } });
  addEventListener('blur', hidden);
  addEventListener('pagehide', keepNow);
  // Emscripten reads the pads only once one has been seen; a pad's press starts no sound.
  addEventListener('gamepadconnected', (e) => {
    showMessage('Pad ready: ' + e.gamepad.id.replace(/\s*\(.*$/, '') +
                (running() ? '' : '. Click or tap the page once for sound.'));
  });

  // The touch controls: a stick and the fire and dash buttons, each finger followed on its own.
  const touch = { stick: null, sx: 0, sy: 0, fire: new Set(), dash: new Set() };
  function sendTouch() {
    if (!Module.calledRun) return;
    Module.ccall('xelto_touch', null, ['number', 'number', 'number'],
                 [touch.sx, touch.sy, (touch.fire.size ? 1 : 0) | (touch.dash.size ? 2 : 0)]);
    $('fire').classList.toggle('held', touch.fire.size > 0);
    $('dash').classList.toggle('held', touch.dash.size > 0);
  }
  function stickMove(e) {
    const el = $('stick'), r = el.getBoundingClientRect();
    const dx = e.clientX - (r.left + r.width / 2), dy = e.clientY - (r.top + r.height / 2);
    const reach = r.width / 2, dead = reach * 0.3;
    // Eight ways, as the stick of a pad: each axis counts past a third of the way out.
    touch.sx = dx > dead ? 1 : dx < -dead ? -1 : 0;
    touch.sy = dy > dead ? 1 : dy < -dead ? -1 : 0;
    const k = Math.min(1, reach / Math.max(1, Math.hypot(dx, dy)));
    $('knob').style.transform = 'translate(' + dx * k * 0.6 + 'px,' + dy * k * 0.6 + 'px)';
    sendTouch();
  }
  function stickEnd(e) {
    if (touch.stick !== e.pointerId) return;
    touch.stick = null;
    touch.sx = touch.sy = 0;
    $('knob').style.transform = '';
    sendTouch();
  }
  $('stick').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    touch.stick = e.pointerId;
    $('stick').setPointerCapture(e.pointerId);
    unlock();
    stickMove(e);
  });
  $('stick').addEventListener('pointermove', (e) => { if (touch.stick === e.pointerId) stickMove(e); });
  for (const ev of ['pointerup', 'pointercancel', 'lostpointercapture']) $('stick').addEventListener(ev, stickEnd);
  for (const id of ['fire', 'dash']) {
    const el = $(id);
    el.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      el.setPointerCapture(e.pointerId);
      unlock();
      touch[id].add(e.pointerId);
      sendTouch();
    });
    for (const ev of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      el.addEventListener(ev, (e) => { touch[id].delete(e.pointerId); sendTouch(); });
    }
  }
  // The pause button is Esc.
  $('pause').addEventListener('pointerdown', (e) => {
    e.preventDefault();
    unlock();
    if (!Module.calledRun) return;
    for (const down of [1, 0]) {
      Module.ccall('xelto_key', 'number', ['string', 'number', 'number', 'number', 'number'],
                   ['Escape', 27, down, 0, 0]);
    }
  });
  document.getElementById('touch').addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- offline ----------------------------------------------------------------------------
  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !params.has('nosw')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('xelto: no offline copy: ' + e));
  }

  // ---- the module -------------------------------------------------------------------------
  const args = [];
  if (params.has('timedemo')) args.push('--timedemo');
  if (params.has('frames')) args.push('--frames', String(parseInt(params.get('frames'), 10) || 0));

  const fetched = {};
  for (const name of ['wasm', 'data']) {
    loading.total += FILES.sizes[name] || 0;
    fetched[name] = fetchCounted(FILES[name], name);
  }
  loading.show();

  const module = {
    canvas: canvas,
    arguments: args,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    locateFile: (path) => (path.endsWith('.wasm') ? FILES.wasm : path.endsWith('.data') ? FILES.data : path),
    // The module and its data come through the bar's own fetches.
    instantiateWasm(imports, done) {
      fetched.wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((r) => done(r.instance, r.module),
              (e) => showMessage('The game could not be loaded: ' + e, 'stay'));
      return {};
    },
    getPreloadedPackage: () => dataBytes,
    preRun: [() => {
      // The player's folder comes back from the browser's storage before the game starts.
      FS.mkdir(SAVE);
      Module.addRunDependency('player-files');
      store.load().then((hi) => {
        if (hi > 0) args.push('--hi', String(hi));
        Module.removeRunDependency('player-files');
      });
    }],
    postRun: [() => {
      listReplays();
      const url = params.get('replay');
      if (url) replayFromAddress(url);
      if (pendingReplay) { playReplay(pendingReplay[0], pendingReplay[1]); pendingReplay = null; }
      stage.focus();
      // The board, once the game runs: the outbox's games go out again, oldest first.
      online.find().then(() => { online.send(); online.follow(); });
      setInterval(() => online.follow(), 1000);
    }],
    onAbort: (what) => showMessage('The game stopped: ' + what, 'stay'),
    xelto: {
      present(ptr) {
        image.data.set(HEAPU8.subarray(ptr, ptr + W * H * 4));
        ctx2d.putImageData(image, 0, 0);
        if (!shown) {
          shown = true;
          performance.mark('xelto-first-frame');
          loading.done();
          fetch(FILES.music).then((r) => r.json()).then((m) => {
            music.manifest = m;
            music.fetchAll();
          }, () => console.warn('xelto: no music on this page'));
        }
      },
      wantFullScreen() { wantFullScreen = true; },
      soundLoad: soundLoad,
      soundPlay: soundPlay,
      musicLoad: (i, name) => music.load(i, name),
      musicStart: (i, repeat) => music.start(i, repeat),
      musicStop: () => music.stop(),
      musicPlaying: () => music.playing(),
      musicVolume: (p) => music.volume(p),
      levels(m, e) { audio.gains = [m, e]; applyLevels(); },
      scale(factor) {
        if (factor > 0) chosenScale = factor;
        return fit();
      },
      mostScale: () => mostScale(),
      isFullScreen: () => document.fullscreenElement === stage,
      toggleFullScreen() { wantFullScreen = true; },
      message(error, text) {
        (error ? console.error : console.warn)('xelto: ' + text);
        showMessage(text);
      },
      filesChanged() { listReplays(); save(); },
      watched(hash) {
        replayStatus = 'done ' + hash;
        showMessage('The replay played to its end: final ' + hash + '. Press a key to play.');
      },
      // What the page's sound and storage are doing, for its tests.
      audioState() {
        const decoded = {};
        for (const n in music.buffers) if (music.buffers[n]) decoded[n] = music.buffers[n].length;
        return {
          context: audio.ctx ? audio.ctx.state : 'none', rate: audio.ctx ? audio.ctx.sampleRate : 0,
          track: music.current ? music.names[music.current.index] : '',
          repeat: music.current ? music.current.repeat : false, sources: music.sources.length,
          gain: music.gain, decoded: decoded, manifest: music.manifest, opus: opus,
          effects: audio.waves.map((w) => (w ? w.length : 0)), gains: audio.gains,
        };
      },
      storageState() {
        return { mode: store.mode, saves: store.saves, failures: store.failures, busy: !!store.busy,
                 lastError: store.lastError, persisted: store.persisted, known: Array.from(store.known.keys()) };
      },
      gameEnded: (text, about) => online.gameEnded(text, about),
      // A game into the outbox as a game that ended is put there, for the tests of its bounds.
      outboxPut: (text, about) => online.put(text, about),
      // What the page's online play is doing, for its tests.
      onlineState() {
        return { state: online.state, base: online.base, name: online.settings.name,
                 token: !!online.settings.token, sending: online.sending, held: online.held,
                 waiting: online.waiting(), result: online.result.textContent, rank: online.shownRank };
      },
      replayStatus: () => replayStatus,
      save: () => save(),
      timedemo(line) {
        $('timedemo').textContent = line;
        console.log(line);
      },
    },
  };
  // The module's script once its data is here (the script takes the data as it starts).
  let dataBytes = null;
  fetched.data.then((bytes) => {
    dataBytes = bytes;
    const script = document.createElement('script');
    script.src = FILES.js;
    script.async = true;
    document.body.appendChild(script);
  }, (e) => showMessage('The game could not be loaded: ' + e.message, 'stay'));
  return module;
})();
