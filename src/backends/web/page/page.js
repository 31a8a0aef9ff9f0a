// The page around the show: the start screen, the canvas, the keys and
// the steering by touch, the sound's worklet, the message box, the screen
// kept on, and the end of the show. The program runs on a web worker of
// its own (morvane.js, built with Emscripten) and meets the page in shared
// memory: the words and areas that
// src/backends/web/page_shared.h lays out, whose places the program hands
// over through `attach`. The page never waits for the program: it writes
// keys, focus and requests, draws the newest frame at each of the
// display's refreshes, and wakes whoever waits.
//
// The address may carry ?seed=N (the same random choices on every run, as
// the desktop's --seed N) and ?silent (no sound, the song's pace kept).
import { windowsKey } from './keys.js';
import { Drag } from './drag.js';

const frameWidth = 640;
const frameHeight = 480;
// The program's mixing rate: the sound's context is made at the viewer's
// first gesture, before the program asks for it, since a browser starts
// sound only after one.
const soundRate = 44100;
const quantumFrames = 128; // the AudioWorklet's
const reloadedKey = 'morvane: loaded again for the service worker';
// The shared words that the page and its worklet use, and the frame locks'
// states, as src/backends/web/page_shared.h has them.
const wordsUsed = [
  'input_signal', 'keys_written', 'keys_taken', 'focused', 'visible', 'start_requests', 'box_open',
  'frames_published', 'newest_frame', 'frame_lock_0', 'frame_lock_1', 'frames_drawn', 'sound_ready',
  'sound_playing', 'sound_written', 'sound_read', 'sound_missing', 'sound_loud', 'sound_wake_at', 'sound_lowest',
];
const frameFree = 0;
const frameReading = 2;

const element = (id) => document.getElementById(id);
const stage = element('stage');
const screen = element('screen');
const canvas = element('show');
const startPanel = element('start');
const startHint = element('start-hint');
const startPicture = startPanel.querySelector('img');
const endedPanel = element('ended');
const again = element('again');
const box = element('box');
const controls = element('controls');
const escapeButton = element('escape');
const fullScreen = element('full-screen');
// A device with a touch screen, and one with a mouse or a touchpad.
const touchScreen = navigator.maxTouchPoints > 0;
const finePointer = matchMedia('(any-pointer: fine)').matches;

// 'loading' until the page knows it can play, then 'start', 'starting',
// 'running', 'ended'; 'stopped' where it cannot go on.
let state = 'loading';
// While the show is on, from its start screen, a swipe over the page is
// the show's (page.css).
const showStates = new Set(['start', 'starting', 'running']);
function setState(next) {
  state = next;
  document.documentElement.classList.toggle('show', showStates.has(next));
}
let compiled = null; // the promise of the program's compiled WebAssembly
let scriptLoaded = null; // the promise of morvane.js, loaded
let programPrepared = false;
let program = null; // the promise of the running module
let shared = null; // views of the shared memory, once the program is there
let runsAsked = 0; // runs asked for before it was
let audio = null;
let worklet = null;
let lastDrawn = 0;
// When the viewer asked for the current run, and when its first frame came
// (performance.now()), for the benchmark of the start.
let runAskedAt = 0;
let firstFrameAt = 0;
let soundFramesHeld = 0; // by the page beyond the worklet
let soundLowWater = 0; // the fewest frames the ring should ever hold
const keysTyped = {}; // by virtual key, for the tests
const image = new ImageData(frameWidth, frameHeight);
const canvasContext = canvas.getContext('2d', { alpha: false });

// ---- What the browser lacks ---------------------------------------------

function whatIsMissing() {
  const missing = [];
  if (typeof WebAssembly !== 'object') return ['WebAssembly'];
  let sharedMemory = false;
  try {
    sharedMemory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true }).buffer instanceof SharedArrayBuffer;
  } catch {
    sharedMemory = false;
  }
  // i8x16.splat and i8x16.popcnt: a module that only a browser with
  // WebAssembly's SIMD takes.
  const simd = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11];
  if (!WebAssembly.validate(new Uint8Array(simd))) missing.push("WebAssembly's SIMD instructions");
  if (!self.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined' || !sharedMemory)
    missing.push('WebAssembly threads (SharedArrayBuffer, which a browser gives only to a page that is cross-origin isolated)');
  if (typeof AudioWorkletNode === 'undefined') missing.push('the Web Audio API with AudioWorklet');
  return missing;
}

// An isolated page, or false where none can be had. Where the host sent
// no isolating headers, the service worker adds them: registered, it
// serves the page once more, and a page it serves still not isolated means
// that the browser will not isolate it at all.
async function isolated() {
  if (self.crossOriginIsolated) {
    sessionStorage.removeItem(reloadedKey);
    return true;
  }
  if (!('serviceWorker' in navigator) || !self.isSecureContext || sessionStorage.getItem(reloadedKey)) return false;
  try {
    await navigator.serviceWorker.register('service-worker.js');
    await navigator.serviceWorker.ready;
  } catch (error) {
    console.warn(`morvane: the service worker could not be registered (${error.message})`);
    return false;
  }
  sessionStorage.setItem(reloadedKey, '1');
  location.reload();
  return new Promise(() => {});
}

function showNotice(title, text) {
  setState('stopped');
  for (const panel of [startPanel, endedPanel]) panel.hidden = true;
  canvas.hidden = true;
  escapeButton.hidden = true;
  letScreenSleep();
  element('notice-title').textContent = title;
  element('notice-text').textContent = text;
  element('notice').hidden = false;
  console.error(`morvane: ${title} ${text}`);
}

function showMissing(missing) {
  showNotice(
    'morvane cannot play in this browser.',
    `It needs ${missing.join(' and ')}. ` +
      'The page must come over HTTPS (or from this computer) with the headers ' +
      '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp", ' +
      'or through its service worker, which adds them where the host cannot. ' +
      'Current Chrome, Edge, Firefox and Safari (16.4 and later) can play it.',
  );
}

// ---- The program ----------------------------------------------------------

function commandLine() {
  const options = new URLSearchParams(location.search);
  const line = [];
  const seed = options.get('seed');
  if (seed !== null && /^-?[0-9]+$/.test(seed)) line.push('--seed', seed);
  if (options.has('silent')) line.push('--silent');
  return line;
}

// The program's WebAssembly, compiled on a thread of its own
// (wasm-compiler.js) while the viewer looks at the start screen, so that
// the page stays free to answer; and its script, which only defines
// createMorvane.
function prepareProgram() {
  compiled = new Promise((resolve, reject) => {
    const compiler = new Worker('wasm-compiler.js');
    compiler.onmessage = ({ data }) => {
      compiler.terminate();
      if (data.module) resolve(data.module);
      else reject(new Error(data.error));
    };
    compiler.onerror = (event) => {
      compiler.terminate();
      reject(new Error(`the WebAssembly compiler could not start (${event.message})`));
    };
    compiler.postMessage(new URL('morvane.wasm', location.href).href);
  });
  const script = document.createElement('script');
  script.src = 'morvane.js';
  scriptLoaded = new Promise((resolve, reject) => {
    script.onload = resolve;
    script.onerror = () => reject(new Error('morvane.js could not be loaded.'));
  });
  document.head.append(script);
  return Promise.all([compiled, scriptLoaded]);
}

// The program made from what was prepared: its module, its memory and its
// threads' workers, which keep the page's thread busy for a moment. That
// is when the viewer first starts the show, or sooner, at the first sign of
// a viewer about to: a pointer that moves or goes down over the page (the
// program then waits for the start). A viewer who only looks is spared it.
function makeProgram() {
  if (program) return program;
  removeEventListener('pointermove', makeProgramSoon);
  removeEventListener('pointerdown', makeProgramSoon);
  program = scriptLoaded.then(() =>
    self.createMorvane({
      page: pageCalls,
      arguments: commandLine(),
      mainScriptUrlOrBlob: new URL('morvane.js', location.href).href,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onAbort: (what) => showNotice('The show stopped.', String(what)),
      instantiateWasm(imports, receive) {
        compiled
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => showNotice('The show could not start.', error.message));
        return {};
      },
    }),
  );
  return program;
}

function makeProgramSoon() {
  if (scriptLoaded && (state === 'start' || state === 'loading')) makeProgram();
}

// Wakes whoever of the program's threads waits on `name`.
function wake(name) {
  Atomics.notify(shared.words, shared.word[name]);
}

function store(name, value) {
  Atomics.store(shared.words, shared.word[name], value);
}

function load(name) {
  return Atomics.load(shared.words, shared.word[name]);
}

function askForRun() {
  if (!shared) {
    ++runsAsked;
    return;
  }
  Atomics.add(shared.words, shared.word.start_requests, 1);
  wake('start_requests');
}

function signalInput() {
  Atomics.add(shared.words, shared.word.input_signal, 1);
  wake('input_signal');
}

function reportFocus() {
  if (!shared) return;
  store('visible', document.visibilityState === 'visible' ? 1 : 0);
  store('focused', document.hasFocus() ? 1 : 0);
  signalInput();
}

// A key as WM_KEYDOWN into the ring; one that the program has not taken
// in time is dropped, as a full keyboard buffer drops it.
function typeKey({ wParam, lParam }) {
  const written = load('keys_written');
  if (((written - load('keys_taken')) | 0) >= shared.keyRingSize) return;
  const slot = (written >>> 0) % shared.keyRingSize;
  shared.keys[slot * 2] = wParam;
  shared.keys[slot * 2 + 1] = lParam;
  store('keys_written', (written + 1) | 0);
  signalInput();
  keysTyped[wParam] = (keysTyped[wParam] ?? 0) + 1;
}

// A key by its place on the keyboard (event.code), as if pressed.
function press(code, repeat = false) {
  if (state === 'running' && shared) typeKey(windowsKey({ code, key: code, repeat }));
}

// The newest frame, at the display's next refresh: taken only while the
// program is not writing it, and checked again once taken, since the program
// may have gone on to the next one meanwhile. False when it was not drawn.
function draw() {
  const number = load('frames_published');
  const buffer = load('newest_frame');
  const lock = buffer ? 'frame_lock_1' : 'frame_lock_0';
  if (Atomics.compareExchange(shared.words, shared.word[lock], frameFree, frameReading) !== frameFree) return false;
  const current = load('frames_published') === number && load('newest_frame') === buffer;
  if (current) image.data.set(shared.frames[buffer]);
  store(lock, frameFree);
  wake(lock);
  if (!current) return false;
  canvasContext.putImageData(image, 0, 0);
  if (!firstFrameAt) firstFrameAt = performance.now();
  lastDrawn = number;
  store('frames_drawn', number);
  wake('frames_drawn');
  return true;
}

// A refresh is asked for only when the program has published a frame not
// drawn yet: a page whose show stands still costs the browser nothing. The
// program wakes the page as it publishes; a browser that cannot wait for
// that (without Atomics.waitAsync) looks at every refresh.
function watchFrames() {
  const published = load('frames_published');
  if (published !== lastDrawn || !Atomics.waitAsync) {
    requestAnimationFrame(() => {
      if (load('frames_published') !== lastDrawn) draw();
      watchFrames();
    });
    return;
  }
  const waiting = Atomics.waitAsync(shared.words, shared.word.frames_published, published);
  if (waiting.async) waiting.value.then(watchFrames);
  else watchFrames();
}

// What the program asks of the page (src/backends/web/page_calls.js).
const pageCalls = {
  attach(given) {
    const word = Object.fromEntries(given.wordNames.map((name, index) => [name, index]));
    const unknown = wordsUsed.filter((name) => !(name in word));
    if (unknown.length) {
      showNotice('The show could not start.', `The page and the program are of different builds (${unknown.join(', ')}).`);
      return;
    }
    shared = {
      given,
      word,
      words: new Int32Array(given.memory, given.words, given.wordNames.length),
      keys: new Int32Array(given.memory, given.keys, given.keyRingSize * 2),
      keyRingSize: given.keyRingSize,
      frames: given.frames.map((at) => new Uint8Array(given.memory, at, frameWidth * frameHeight * 4)),
    };
    reportFocus();
    if (worklet?.ready) soundReady(worklet.ready);
    for (; runsAsked > 0; --runsAsked) askForRun();
    watchFrames();
  },
  setTitle(title) {
    document.title = title;
  },
  setIcon(argb, width, height) {
    const icon = document.createElement('canvas');
    icon.width = width;
    icon.height = height;
    const pixels = new ImageData(width, height);
    argb.forEach((pixel, i) => {
      pixels.data[i * 4] = pixel >>> 16;
      pixels.data[i * 4 + 1] = pixel >>> 8;
      pixels.data[i * 4 + 2] = pixel;
      pixels.data[i * 4 + 3] = pixel >>> 24;
    });
    icon.getContext('2d').putImageData(pixels, 0, 0);
    let link = document.querySelector('link[rel="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.append(link);
    }
    link.href = icon.toDataURL('image/png');
  },
  showCanvas(visible) {
    canvas.hidden = !visible;
    if (visible) startPanel.hidden = endedPanel.hidden = true;
  },
  setCursor(visible) {
    stage.classList.toggle('no-pointer', !visible);
  },
  displayReleased() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },
  showBox(caption, text, isError) {
    element('box-caption').textContent = caption;
    element('box-text').textContent = text;
    box.classList.toggle('error', isError);
    box.showModal();
    element('box-ok').focus();
  },
  // The program names each scene as it begins, and its shutdown.
  debugText(text, songSeconds) {
    const heard = songSeconds >= 0 ? ` at ${songSeconds.toFixed(3)} s of the song` : '';
    console.log(`morvane: ${text.trim()}${heard}`);
    sceneBegins(text.trim());
  },
  // The sound's way out: frames the page holds beyond the worklet, or -1.
  openSound(rate, lowWater) {
    if (!audio || worklet?.ready !== 1 || audio.sampleRate !== rate) return -1;
    const { given } = shared;
    // The browser takes as many quanta in one go as its own buffer holds
    // (its base latency): the device's thread is woken so much before the
    // ring would reach its low water mark, and given the time of two such
    // bursts more to wake and fill it (23 ms in Chromium), so that the ring
    // never falls more than a quantum below the mark.
    const burst = Math.max(1, Math.ceil(((audio.baseLatency || 0) * rate) / quantumFrames));
    const wakeAt = lowWater + (3 * burst - 1) * quantumFrames;
    soundLowWater = lowWater;
    store('sound_wake_at', wakeAt);
    try {
      worklet.node = new AudioWorkletNode(audio, 'morvane-sound', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: {
          memory: given.memory,
          words: given.words,
          wordNames: given.wordNames,
          sound: given.sound,
          soundFrames: given.soundFrames,
          wakeAt,
        },
      });
    } catch (error) {
      console.error(`morvane: the sound's worklet did not start (${error.message})`);
      return -1;
    }
    worklet.node.connect(audio.destination);
    soundFramesHeld = Math.round(((audio.baseLatency || 0) + (audio.outputLatency || 0)) * rate);
    return soundFramesHeld;
  },
  closeSound() {
    if (!worklet?.node) return;
    worklet.node.port.postMessage('close');
    worklet.node.disconnect();
    worklet.node = null;
  },
  showEnded(status) {
    setState('ended');
    canvas.hidden = true;
    escapeButton.hidden = true;
    letScreenSleep();
    element('ended-text').textContent = status === 0 ? 'The show has ended.' : 'The show has ended after an error.';
    endedPanel.hidden = false;
    again.focus();
  },
};

// ---- The viewer -----------------------------------------------------------

// The sound's context and its worklet, made at the viewer's gesture while
// the show sets up; the program's sound waits until they are ready.
function prepareSound() {
  if (!audio) audio = new AudioContext({ sampleRate: soundRate, latencyHint: 'interactive' });
  resumeSound();
  if (worklet) return;
  worklet = { ready: 0, node: null };
  audio.audioWorklet.addModule('sound-worklet.js').then(
    () => soundReady(1),
    (error) => {
      console.error(`morvane: the sound's worklet could not be loaded (${error.message})`);
      soundReady(-1);
    },
  );
}

// A context that the browser suspended or interrupted (a phone's call, the
// page long hidden) plays on where the viewer has once started it.
function resumeSound() {
  if (audio && audio.state !== 'running')
    audio.resume().catch((error) => console.warn(`morvane: the sound did not start (${error.message})`));
}

function soundReady(ready) {
  worklet.ready = ready;
  if (!shared) return;
  store('sound_ready', ready);
  wake('sound_ready');
}

// The screen kept on while the show plays, where the browser can (the
// Screen Wake Lock API). The browser lets the lock go when the page is
// hidden, so it is asked for again when the page comes back.
let wakeLock = null;
let wakeWanted = false;
let wakeAsked = false;
async function keepScreenOn() {
  wakeWanted = true;
  if (!navigator.wakeLock || wakeLock || wakeAsked || document.visibilityState !== 'visible') return;
  wakeAsked = true;
  try {
    const lock = await navigator.wakeLock.request('screen');
    lock.addEventListener('release', () => {
      if (wakeLock === lock) wakeLock = null;
    });
    wakeLock = lock;
    if (!wakeWanted) letScreenSleep();
  } catch (error) {
    console.warn(`morvane: the screen may dim during the show (${error.message})`);
  } finally {
    wakeAsked = false;
  }
}

function letScreenSleep() {
  wakeWanted = false;
  wakeLock?.release().catch(() => {});
  wakeLock = null;
}

// What Escape does in each scene that the program names as it begins: in
// the zoomer it skips to the closing pictures; before it, and in them, it
// ends the show.
const escapeLabels = {
  Skip: 'Skip to the closing pictures (Escape)',
  End: 'End the show (Escape)',
};
function sceneBegins(scene) {
  if (scene === 'shutdown') {
    escapeButton.hidden = true;
    return;
  }
  labelEscape(scene === 'zoomer' ? 'Skip' : 'End');
}

function labelEscape(label) {
  escapeButton.textContent = label;
  escapeButton.title = escapeLabels[label];
}

// The show begins: its Escape control is there from now on, and the
// controls show where a finger started it, so that it learns where they are.
function showBegins(event) {
  runAskedAt = performance.now();
  firstFrameAt = 0;
  labelEscape('End');
  escapeButton.hidden = false;
  if (event?.pointerType && event.pointerType !== 'mouse') wakeControls();
  else restControls();
  askForRun();
  prepareSound();
  keepScreenOn();
}

// The run is asked for at once (the program takes it when it is there),
// and the sound's context made in the viewer's gesture itself, as every
// browser allows.
function start(event) {
  if (state !== 'start') return;
  setState('starting');
  startHint.textContent = 'Starting…';
  showBegins(event);
  makeProgram().then(
    () => {
      if (state === 'starting') setState('running');
    },
    (error) => showNotice('The show could not start.', error.message),
  );
}

function playAgain(event) {
  if (state !== 'ended') return;
  endedPanel.hidden = true;
  setState('running');
  showBegins(event);
}

// In full screen Escape belongs to the show, as on the desktop, where the
// browser lets a page have it (holding it down leaves full screen there);
// elsewhere the browser takes it to leave full screen. A phone turns to
// landscape, where the browser lets a page turn it.
function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  document.documentElement
    .requestFullscreen({ navigationUI: 'hide' })
    .then(() => {
      navigator.keyboard?.lock?.(['Escape']);
      if (touchScreen) window.screen.orientation?.lock?.('landscape').catch(() => {});
    })
    .catch(() => {});
}

// Keys that start nothing: Escape grants no permission to play sound, and
// the rest only move the focus or change the next key.
const notStarting = new Set(['Escape', 'Tab', 'Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);

function keyDown(event) {
  if (box.open) {
    // The box takes Return and Escape, as the desktop's does, and the keys
    // meant for it do not reach the show.
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      box.close();
    }
    return;
  }
  if (event.altKey && event.key === 'Enter') {
    event.preventDefault();
    toggleFullScreen();
    return;
  }
  if (state === 'start') {
    if (!notStarting.has(event.key)) {
      event.preventDefault();
      start(event);
    }
    return;
  }
  if (state !== 'running' || !shared) return;
  const key = windowsKey(event);
  if (!key) return;
  event.preventDefault();
  typeKey(key);
}

// A press on the start screen starts the show: a mouse's as its button goes
// down, a finger's or a pen's as it lifts, which is when a browser lets the
// page start sound for it.
function pressStarts(event) {
  if ((event.type === 'pointerdown') === (event.pointerType === 'mouse')) start(event);
}

// A drag over the show steers as the arrow keys do (drag.js), with the
// mouse's button held or a finger; a tap only shows the controls. The
// pointer that started the show steers nothing.
const dragSteps = 32; // key steps across the picture's width
let drag = null;
function dragStarts(event) {
  wakeControls();
  const onControl = event.target.closest('button') || startPanel.contains(event.target);
  if (state !== 'running' || box.open || !event.isPrimary || event.button !== 0 || onControl) return;
  drag = { pointer: event.pointerId, steps: new Drag(event.clientX, event.clientY) };
  stage.setPointerCapture(event.pointerId);
}

function dragMoves(event) {
  if (drag?.pointer !== event.pointerId) return;
  const step = screen.getBoundingClientRect().width / dragSteps;
  for (const { code, repeat } of drag.steps.moveTo(event.clientX, event.clientY, step)) press(code, repeat);
}

function dragEnds(event) {
  if (drag?.pointer === event.pointerId) drag = null;
}

// The picture as large as the screen allows, placed on whole device pixels
// so that no pixel of the show is blurred. On a screen of one or a few
// device pixels to a CSS pixel it grows in whole steps of them, so that
// every pixel of the show is a block of one size; on a dense one (a phone:
// 2 or more) it fills the space, its blocks one device pixel apart in size
// at most, which is too fine to see there, where a whole step would leave
// two fifths of a phone's width black. Smaller than 640×480 only on a
// screen that is.
const denseScreen = 2;
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const across = Math.floor(stage.clientWidth * ratio);
  const down = Math.floor(stage.clientHeight * ratio);
  let scale = Math.min(across / frameWidth, down / frameHeight);
  if (scale >= 1 && ratio < denseScreen) scale = Math.floor(scale);
  const width = Math.floor(frameWidth * scale);
  const height = Math.floor(frameHeight * scale);
  screen.style.position = 'absolute';
  screen.style.left = `${Math.floor((across - width) / 2) / ratio}px`;
  screen.style.top = `${Math.floor((down - height) / 2) / ratio}px`;
  screen.style.width = `${width / ratio}px`;
  screen.style.height = `${height / ratio}px`;
}

// The controls show while the pointer moves or a finger touches, then give
// the picture back.
let controlsResting = 0;
function wakeControls() {
  controls.classList.remove('resting');
  clearTimeout(controlsResting);
  controlsResting = setTimeout(restControls, touchScreen ? 4000 : 2500);
}

function restControls() {
  clearTimeout(controlsResting);
  controls.classList.add('resting');
}

// The page shown again after it was hidden or frozen (another app, the
// screen off): the show has gone on with the song, and its sound and the
// screen's lock come back.
function comeBack() {
  reportFocus();
  if (document.visibilityState !== 'visible') return;
  if (state === 'running' || state === 'starting') resumeSound();
  if (wakeWanted) keepScreenOn();
}

function startHintText() {
  if (!touchScreen) return 'Click or press a key to start';
  return finePointer ? 'Tap, click or press a key to start' : 'Tap to start';
}

function listen() {
  // The picture is placed as the observer first reports, with the first
  // frame drawn: not in the page's start, which stays short.
  new ResizeObserver(layout).observe(stage);
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', layout);
  startHint.textContent = startHintText();
  addEventListener('keydown', keyDown);
  addEventListener('focus', reportFocus);
  addEventListener('blur', reportFocus);
  document.addEventListener('visibilitychange', comeBack);
  document.addEventListener('resume', comeBack);
  startPanel.addEventListener('pointerdown', pressStarts);
  startPanel.addEventListener('pointerup', pressStarts);
  stage.addEventListener('pointerdown', dragStarts);
  stage.addEventListener('pointermove', dragMoves);
  for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) stage.addEventListener(end, dragEnds);
  // A long press is the show's too, not the browser's menu.
  stage.addEventListener('contextmenu', (event) => {
    if (state === 'running') event.preventDefault();
  });
  again.addEventListener('click', playAgain);
  escapeButton.addEventListener('click', () => press('Escape'));
  // A control keeps no focus: the keys that follow are the show's.
  controls.addEventListener('click', () => document.activeElement?.blur());
  box.addEventListener('close', () => {
    if (!shared) return;
    store('box_open', 0);
    wake('box_open');
  });
  if (document.fullscreenEnabled) fullScreen.addEventListener('click', toggleFullScreen);
  else fullScreen.hidden = true;
  addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') wakeControls();
  });
  addEventListener('pointermove', makeProgramSoon, { passive: true });
  addEventListener('pointerdown', makeProgramSoon, { passive: true });
}

// The service worker keeps the page's files for offline use once the page
// has what it needs, so that its fetches do not compete with the page's
// own; a new build that it brings is taken up at once while the show has
// not begun.
function keepForOffline() {
  if (!('serviceWorker' in navigator) || !self.isSecureContext) return;
  // The first worker to take the page over brings no new build.
  let controller = navigator.serviceWorker.controller;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    const before = controller;
    controller = navigator.serviceWorker.controller;
    if (before && state === 'start') location.reload();
  });
  navigator.serviceWorker
    .register('service-worker.js')
    .catch((error) => console.warn(`morvane: the service worker could not be registered or updated (${error.message})`));
}

// What the tests and the benchmark look at.
self.morvane = {
  get state() {
    return state;
  },
  // The shared words by name.
  words() {
    if (!shared) return null;
    return Object.fromEntries(Object.keys(shared.word).map((name) => [name, load(name)]));
  },
  // Seconds of the song heard (taken by the worklet and through the page).
  songSeconds() {
    if (!shared || !audio) return 0;
    return Math.max(0, load('sound_read') - soundFramesHeld) / audio.sampleRate;
  },
  // Whether the program's WebAssembly is compiled, ready to be made.
  compiled() {
    return programPrepared;
  },
  // From the viewer's start to the first frame on the canvas, in ms.
  firstFrameMs() {
    return firstFrameAt ? firstFrameAt - runAskedAt : null;
  },
  // The keys the page has typed into the show, by virtual key.
  keysTyped() {
    return { ...keysTyped };
  },
  // The ring's low water mark, in frames.
  soundLowWater() {
    return soundLowWater;
  },
  // The fewest frames the ring held since the run began or since the last
  // time this was asked, the count begun afresh.
  takeSoundLowest() {
    if (!shared) return null;
    return Atomics.exchange(shared.words, shared.word.sound_lowest, shared.given.soundFrames);
  },
  // Whether the page holds the screen's wake lock now.
  screenKeptOn() {
    return Boolean(wakeLock && !wakeLock.released);
  },
};

async function main() {
  listen();
  const canIsolate = await isolated();
  const missing = whatIsMissing();
  if (!canIsolate || missing.length) {
    showMissing(missing.length ? missing : ['WebAssembly threads']);
    return;
  }
  // The start picture first: the program's bytes would keep it waiting.
  await startPicture.decode().catch(() => {});
  prepareProgram().then(
    () => {
      programPrepared = true;
      keepForOffline();
    },
    (error) => showNotice('The show could not be loaded.', error.message),
  );
  setState('start');
}

main();
