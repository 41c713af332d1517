// The page around the game's WebAssembly module: the canvas and its scale, Web Audio for the
// effects and the music, the player's files in the browser's storage, replays to download and to
// drop onto the page. The game itself, its input and its music player's rules run in the module;
// this script only carries out what the module asks (Module.xelto) and hands it the page's
// events.
'use strict';

var Module = (function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const messageLine = document.getElementById('message');
  const replayList = document.getElementById('replays');
  const W = 320, H = 240;
  const SAVE = '/save';                 // the player's files, kept in IndexedDB
  const REPLAYS = SAVE + '/replays';
  const MAX_REPLAY_BYTES = 32 << 20;    // the largest replay the game reads
  const EFFECT_GAIN = 0.5;              // the effects at half volume, as the window mixes them

  // ---- the picture ------------------------------------------------------------------------
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(W, H);

  // The largest whole factor of 320 x 240 that fits, in the display's own pixels, so that every
  // game pixel is the same square of screen pixels; ?scale=N asks for one.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const room = full ? [innerWidth, innerHeight] : [innerWidth - 16, innerHeight - 80];
    let factor = Math.max(1, Math.floor(Math.min(room[0] * dpr / W, room[1] * dpr / H)));
    const asked = parseInt(params.get('scale'), 10);
    if (asked >= 1 && asked <= 8) factor = asked;
    canvas.style.width = (W * factor / dpr) + 'px';
    canvas.style.height = (H * factor / dpr) + 'px';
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
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);

  function showMessage(text) { messageLine.textContent = text; }

  // ---- sound ------------------------------------------------------------------------------
  // Browsers start sound only after a key press or a click: until then the game plays silently.
  // Sounds are decoded without a running context (an OfflineAudioContext needs no gesture).
  const audio = {
    ctx: null, effects: null, music: null,
    decoder: new OfflineAudioContext(2, 1, 32000),
    waves: [], playing: [],
  };

  function unlock() {
    if (!audio.ctx) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      try { audio.ctx = new Ctx({ sampleRate: 32000 }); } catch (e) { audio.ctx = new Ctx(); }
      audio.effects = audio.ctx.createGain();
      audio.effects.gain.value = EFFECT_GAIN;
      audio.effects.connect(audio.ctx.destination);
      audio.music = audio.ctx.createGain();
      audio.music.gain.value = music.gain;
      audio.music.connect(audio.ctx.destination);
      audio.ctx.onstatechange = () => { if (audio.ctx.state === 'running') music.resume(); };
    }
    if (audio.ctx.state !== 'running') audio.ctx.resume().catch(() => {});
    if (wantFullScreen) { wantFullScreen = false; toggleFullScreen(); }
  }
  function running() { return audio.ctx && audio.ctx.state === 'running'; }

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
  // Each track was rendered when the page was built: twice round, then the release after a last
  // pass. Played repeating, the second round loops (it carries the first round's release into its
  // beginning, as the synthesizer's own loop does); played once, the first round is followed by
  // the release. Where the track should be is kept by the page's clock, so that a track started
  // before sound was allowed (or before it was fetched) is heard from that place on.
  const music = {
    manifest: null, buffers: {}, names: [], current: null, sources: [], gain: 1,

    load(index, name) {
      this.names[index] = name;
      this.fetchTrack(name);
      return true;
    },
    fetchTrack(name) {
      if (!this.manifest || !this.manifest.tracks[name] || name in this.buffers) return;
      this.buffers[name] = null;
      fetch('music/' + this.manifest.tracks[name].file)
        .then((r) => { if (!r.ok) throw new Error(r.status); return r.arrayBuffer(); })
        .then((bytes) => audio.decoder.decodeAudioData(bytes))
        .then((buffer) => { this.buffers[name] = buffer; this.resume(); },
              (e) => console.warn('xelto: music ' + name + ' not loaded: ' + e));
    },
    track() { return this.current && this.manifest && this.manifest.tracks[this.names[this.current.index]]; },
    start(index, repeat) {
      this.silence();
      this.current = { index: index, repeat: repeat, at: performance.now() };
      this.resume();
    },
    stop() { this.silence(); this.current = null; },
    // A track played once sounds until its release has died away; a repeating one for ever.
    playing() {
      const t = this.track();
      if (!this.current) return false;
      if (this.current.repeat || !t) return true;
      const rate = this.manifest.rate;
      const end = (t.once + (t.tail[1] - t.tail[0])) / rate;
      return (performance.now() - this.current.at) / 1000 < end;
    },
    volume(percent) {
      // The synthesizer's curve: the square of the volume, ramped over the 10 ms of a tick.
      const v = Math.max(0, Math.min(100, percent)) / 100;
      this.gain = v * v;
      if (!audio.music) return;
      const g = audio.music.gain, now = audio.ctx.currentTime;
      g.cancelScheduledValues(now);
      g.setValueAtTime(g.value, now);
      g.linearRampToValueAtTime(this.gain, now + 0.01);
    },
    silence() {
      for (const s of this.sources) { try { s.stop(); } catch (e) { /* not started */ } }
      this.sources = [];
    },
    // Starts the sources of the current track where the page's clock says it is.
    resume() {
      const t = this.track();
      if (!t || this.sources.length || !running()) return;
      const buffer = this.buffers[this.names[this.current.index]];
      if (!buffer) return;
      const rate = this.manifest.rate, ctx = audio.ctx;
      let at = (performance.now() - this.current.at) / 1000;
      const loopStart = t.loop[0] / rate, loopEnd = t.loop[1] / rate, once = t.once / rate;
      const src = ctx.createBufferSource();
      src.buffer = buffer;
      src.connect(audio.music);
      if (this.current.repeat) {
        if (at >= loopEnd) at = loopStart + ((at - loopStart) % (loopEnd - loopStart));
        src.loop = true;
        src.loopStart = loopStart;
        src.loopEnd = loopEnd;
        src.start(0, at);
        this.sources.push(src);
        return;
      }
      const tailStart = t.tail[0] / rate, tailLength = (t.tail[1] - t.tail[0]) / rate;
      const now = ctx.currentTime;
      if (at < once) {
        src.start(now, at, once - at);
        this.sources.push(src);
        const tail = ctx.createBufferSource();
        tail.buffer = buffer;
        tail.connect(audio.music);
        tail.start(now + (once - at), tailStart, tailLength);
        this.sources.push(tail);
      } else if (at < once + tailLength) {
        src.start(now, tailStart + (at - once), tailLength - (at - once));
        this.sources.push(src);
      }
    },
  };
  fetch('music/music.json').then((r) => r.json()).then((m) => {
    music.manifest = m;
    for (const name of music.names) if (name) music.fetchTrack(name);
  }, () => console.warn('xelto: no music on this page'));

  // ---- the player's files -----------------------------------------------------------------
  let syncing = false, syncAgain = false;
  function save() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) showMessage('Your hi score and replays could not be kept in this browser.');
      if (syncAgain) { syncAgain = false; save(); }
    });
  }

  function listReplays() {
    let names = [];
    try { names = FS.readdir(REPLAYS).filter((n) => n.endsWith('.xrp')); } catch (e) { /* none yet */ }
    names.sort().reverse();
    const chosen = replayList.value;
    replayList.textContent = '';
    const head = document.createElement('option');
    head.value = '';
    head.textContent = names.length ? 'Replays (' + names.length + ')' : 'No replays yet';
    replayList.appendChild(head);
    for (const n of names) {
      const o = document.createElement('option');
      o.value = n;
      o.textContent = n.replace(/\.xrp$/, '');
      replayList.appendChild(o);
    }
    if (names.includes(chosen)) replayList.value = chosen;
    else if (names.length) replayList.value = names[0];
  }

  document.getElementById('download').addEventListener('click', () => {
    const name = replayList.value;
    if (!name) { showMessage('No replay chosen.'); return; }
    const bytes = FS.readFile(REPLAYS + '/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  });

  // A replay dropped onto the page is played back; anything else is refused with a line.
  addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (file) playReplayFile(file);
  });
  function playReplayFile(file) {
    if (file.size > MAX_REPLAY_BYTES) {
      showMessage(file.name + ': larger than 32 MB, the limit for a replay');
      return;
    }
    file.arrayBuffer().then((bytes) => {
      const path = '/tmp/dropped.xrp';
      FS.writeFile(path, new Uint8Array(bytes));
      const error = Module.ccall('xelto_play_replay', 'string', ['string'], [path]);
      FS.unlink(path);
      showMessage(error ? file.name + ': ' + error : 'Playing ' + file.name + ' (Esc ends it)');
    }, () => showMessage(file.name + ': cannot be read'));
  }

  // ---- keys, pads, focus ------------------------------------------------------------------
  function onKey(e, down) {
    if (down) unlock();
    if (e.altKey && e.code === 'Enter') {        // the window's full-screen key, never the game's
      if (down && !e.repeat) toggleFullScreen();
      e.preventDefault();
      return;
    }
    if (!Module.calledRun) return;
    const used = Module.ccall('xelto_key', 'number', ['string', 'number', 'number', 'number'],
                              [e.code, e.keyCode || 0, down ? 1 : 0, e.repeat ? 1 : 0]);
    if (used) e.preventDefault();
    if (used === 2) showMessage('');
  }
  addEventListener('keydown', (e) => onKey(e, true));
  addEventListener('keyup', (e) => onKey(e, false));
  addEventListener('pointerdown', unlock);
  // A hidden tab (or another window in front) pauses the game, as losing the focus does.
  function hidden() { if (Module.calledRun) Module.ccall('xelto_hidden', null, [], []); }
  document.addEventListener('visibilitychange', () => { if (document.hidden) hidden(); });
  addEventListener('blur', hidden);
  // A page may be closed at any moment: what the game would save at its end is saved now.
  addEventListener('pagehide', () => {
    if (Module.calledRun) Module.ccall('xelto_page_hidden_for_good', null, [], []);
  });
  // Emscripten reads the pads only once one has been seen.
  addEventListener('gamepadconnected', (e) => showMessage('Pad: ' + e.gamepad.id));

  // ---- the module -------------------------------------------------------------------------
  const args = [];
  if (params.has('timedemo')) args.push('--timedemo');
  if (params.has('frames')) args.push('--frames', String(parseInt(params.get('frames'), 10) || 0));

  return {
    canvas: canvas,
    arguments: args,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    preRun: [() => {
      // The player's folder comes back from the browser's storage before the game starts.
      FS.mkdir(SAVE);
      FS.mount(IDBFS, {}, SAVE);
      Module.addRunDependency('player-files');
      FS.syncfs(true, (err) => {
        if (err) showMessage('This browser keeps no files here: the hi score will not be kept.');
        Module.removeRunDependency('player-files');
      });
    }],
    onRuntimeInitialized: () => { listReplays(); },
    onAbort: (what) => showMessage('The game stopped: ' + what),
    xelto: {
      present(ptr) {
        image.data.set(HEAPU8.subarray(ptr, ptr + W * H * 4));
        ctx2d.putImageData(image, 0, 0);
        if (!shown) { shown = true; performance.mark('xelto-first-frame'); }
      },
      wantFullScreen() { wantFullScreen = true; },
      soundLoad: soundLoad,
      soundPlay: soundPlay,
      musicLoad: (i, name) => music.load(i, name),
      musicStart: (i, repeat) => music.start(i, repeat),
      musicStop: () => music.stop(),
      musicPlaying: () => music.playing(),
      musicVolume: (p) => music.volume(p),
      message(error, text) {
        (error ? console.error : console.warn)('xelto: ' + text);
        showMessage(text);
      },
      filesChanged() { listReplays(); save(); },
      // What the page's sound is doing, for its tests.
      audioState() {
        const decoded = {};
        for (const n in music.buffers) if (music.buffers[n]) decoded[n] = music.buffers[n].length;
        return {
          context: audio.ctx ? audio.ctx.state : 'none', rate: audio.ctx ? audio.ctx.sampleRate : 0,
          track: music.current ? music.names[music.current.index] : '',
          repeat: music.current ? music.current.repeat : false, sources: music.sources.length,
          gain: music.gain, decoded: decoded, manifest: music.manifest,
          effects: audio.waves.map((w) => (w ? w.length : 0)),
        };
      },
      timedemo(line) {
        document.getElementById('timedemo').textContent = line;
        console.log(line);
      },
    },
  };
})();
