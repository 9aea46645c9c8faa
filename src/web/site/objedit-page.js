// The page around objedit: the canvas it draws into, the input it takes,
// the lines it leaves, and the buttons that reach its store. objedit's
// backend (web_backend.cc) calls Module.objeditPage; the program itself is
// objedit.js, loaded after this file.
"use strict";

// emscripten's settings, which objedit.js takes up as it loads
var Module = window.Module || {};

const kWidth = 640;
const kHeight = 480;
const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });
const lines = document.getElementById("lines");
const statusLine = document.getElementById("status");

// ---- the screen as large as the page allows, and never larger

// The largest whole-number scale that fits; where even 1 does not fit (a
// phone), the exact scale that fits, to a whole number of device pixels, so
// that every part of the screen stays in reach.
function fitScreen() {
  const stage = document.getElementById("stage");
  const fit = Math.min(stage.clientWidth / kWidth, stage.clientHeight / kHeight);
  let width = kWidth * Math.floor(fit);
  if (fit < 1) {
    const ratio = window.devicePixelRatio || 1;
    width = Math.floor(kWidth * fit * ratio) / ratio;
  }
  canvas.style.width = width + "px";
  canvas.style.height = width * kHeight / kWidth + "px";
}
// the stage changes with the window and with the lines around it; its
// first size comes to the observer before the first paint, so that no
// layout of the page is forced while the page's scripts still run
new ResizeObserver(fitScreen).observe(document.getElementById("stage"));

// ---- lines for the user, beside the screen

// `done`: the line of a request that was carried out, not shown as an error
function showLine(text, done = false) {
  lines.hidden = false;
  const line = document.createElement("div");
  line.textContent = text;
  if (done) line.className = "done";
  lines.appendChild(line);
}

function setStatus(text) { statusLine.textContent = text; }

// ---- input, kept until objedit's polls take it

// Mouse events ({x, y, button}) and keys ({key}) wait in one queue, in the
// order they happened; each take takes only the oldest, so a key waits
// until every mouse event before it is taken, and the other way round.
const input = [];
let wake = null;       // resolves objedit's wait for input
let waiting = null;    // resolves the page's own wait for objedit to wait (tests)
let mouseClosed = false;
const requests = [];   // the buttons' requests, served by objedit between two passes
let screenOpen = false;

// The program takes no input until its store is read in from the
// browser's storage, which goes on while the first screen is drawn: input
// before then waits in the queue, and the program's wait for it ends with
// the read (its wait catches up with the storage, after the first read).
function storeReady() { return !Module.objeditStorage || Module.objeditStorage.mounted; }

function woke() {
  if (wake) {
    const resume = wake;
    wake = null;
    resume();
  }
}

function screenPixel(event) {
  const rect = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - rect.left) * kWidth / rect.width);
  const y = Math.floor((event.clientY - rect.top) * kHeight / rect.height);
  return { x: Math.min(kWidth - 1, Math.max(0, x)), y: Math.min(kHeight - 1, Math.max(0, y)) };
}

let pointerAt = null;  // the screen pixel of the pointer's last event

// `at`: a screen pixel, or the pointer's last one
function addMouse(event, button, at = screenPixel(event)) {
  if (mouseClosed || !screenOpen) return;
  pointerAt = at;
  const last = input[input.length - 1];
  // a motion to the pixel the last waiting event is at adds nothing
  if (last && last.key === undefined && last.x === at.x && last.y === at.y &&
      last.button === button) return;
  input.push({ x: at.x, y: at.y, button });
  woke();
}

// The screen pixel of a pointer event of `kind` ("down", "move", "up"),
// by `map` from the page's position. The screen may be fitted anew between
// two events (a press that opens a screen with more to show beside it): a
// release where the event before it was is taken at that event's pixel,
// and a move there with the same buttons, the browser's own after such a
// change, is no move (null).
let pointerClient = null;  // the page position and buttons of the pointer's last event
function placed(event, kind, map = screenPixel) {
  const same = pointerClient !== null && pointerAt !== null &&
    pointerClient.x === event.clientX && pointerClient.y === event.clientY;
  if (kind === "move" && same && pointerClient.buttons === event.buttons) return null;
  const at = kind === "up" && same ? pointerAt : map(event);
  pointerClient = { x: event.clientX, y: event.clientY, buttons: event.buttons };
  return at;
}

// Touch and pen as the mouse: one finger or pen, whose touch is a held
// button; the browser neither pans nor zooms the canvas (objedit.css), and a
// stroke the browser cancels ends as a release does, where it was.
canvas.addEventListener("pointerdown", (event) => {
  if (!event.isPrimary) return;
  canvas.focus();
  canvas.setPointerCapture(event.pointerId);
  addMouse(event, true, placed(event, "down"));
  event.preventDefault();
});
canvas.addEventListener("pointermove", (event) => {
  if (!event.isPrimary) return;
  // every position the device reported since the last frame, so that a
  // quick stroke misses no cell it crossed
  const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
  for (const move of moves.length > 0 ? moves : [event]) {
    const at = placed(move, "move");
    if (at) addMouse(move, event.buttons !== 0, at);
  }
});
canvas.addEventListener("pointerup", (event) => {
  if (event.isPrimary) addMouse(event, event.buttons !== 0, placed(event, "up"));
});
canvas.addEventListener("pointercancel", (event) => {
  // where the stroke was: a cancel's own position may be none
  if (event.isPrimary && pointerAt) addMouse(event, false, pointerAt);
});
canvas.addEventListener("contextmenu", (event) => event.preventDefault());

// Keys reach the screen from anywhere on the page but a form field (the
// kept pictures' entry and kind) and the message box. Keys that only change
// what other keys produce count for nothing; a key with Ctrl, Alt or Meta is
// the browser's (reload, new tab).
const kNamedKeys = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9, Delete: 127 };
function inFormField(target) {
  return target instanceof Element &&
    (target.closest("input, select, textarea, dialog, [contenteditable]") !== null);
}
function pushKey(code) {
  if (!screenOpen) return false;
  input.push({ key: code });
  woke();
  return true;
}
document.addEventListener("keydown", (event) => {
  if (event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
  if (["Shift", "Control", "Alt", "Meta", "CapsLock", "AltGraph"].includes(event.key)) return;
  if (!screenOpen || inFormField(event.target)) return;
  event.preventDefault();
  pushKey(event.key.length === 1 ? event.key.codePointAt(0) : (kNamedKeys[event.key] || 1));
});

// ---- what objedit's backend calls

let colours = null;        // the palette as the canvas's pixels (the sheet's too)

Module.objeditPage = {
  setTitle(title) { document.title = title; },

  // `canvasColours`: the palette's 256 colours as pixels of the canvas
  open(canvasColours) {
    colours = canvasColours;
    performance.mark("objedit-screen-open");  // scripts/measure-web
    screenOpen = true;
    mouseClosed = false;
    canvas.focus();
    return null;
  },

  close() {
    screenOpen = false;
    this.screenTargets = [];
  },

  // the screen's targets as the program last named them (web_backend.cc),
  // for the phone's views of them, which come after the first frame
  screenTargets: [],

  // `pixels`: the whole screen as the canvas's RGBA bytes, of which the
  // rectangle changed
  present(pixels, x, y, w, h) {
    context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0, x, y, w, h);
    // when the first frame was drawn, in ms from the navigation (for scripts/measure-web)
    if (this.firstFrameAt === undefined) {
      this.firstFrameAt = performance.now();
      linkDeferredPart();
      keepForOffline();
    }
  },

  takeMouse() { return this.inputWaiting() && input[0].key === undefined ? input.shift() : null; },
  takeKey() { return this.inputWaiting() && input[0].key !== undefined ? input.shift().key : 0; },
  inputWaiting() { return input.length > 0 && storeReady(); },

  requestWaiting() { return requests.length > 0; },
  request() { return requests[0]; },
  answer(ok, text) { requests.shift().resolve({ ok, text }); },

  deferredLinked() { return deferredLinked; },

  waitForInput() {
    if ((requests.length > 0 && deferredLinked) || input.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      wake = resolve;
      if (waiting) {
        const done = waiting;
        waiting = null;
        done();
      }
    });
  },

  closeMouse() {
    mouseClosed = true;
    // the keys stay, in their order
    const keys = input.filter((event) => event.key !== undefined);
    input.length = 0;
    input.push(...keys);
  },

  showMessage(text, error) {
    const dialog = document.getElementById("message");
    document.getElementById("message-text").textContent = (error ? "Error: " : "") + text;
    return new Promise((resolve) => {
      dialog.addEventListener("close", () => resolve(), { once: true });
      dialog.showModal();
    });
  },

  // `savedAs`: the kind the picture was saved as, or "" when nothing was
  // Where the picture is: saved, or only in this tab while the storage
  // keeps nothing (its button then offers it).
  ended(status, savedAs) {
    const onlyHere = !savedAs && Module.objeditStorage && Module.objeditStorage.failing;
    if (onlyHere) pictureButton.hidden = false;
    document.getElementById("ended-line").textContent = savedAs
      ? `Saved as ${savedAs} in this browser's store.`
      : onlyHere ? "Not saved: the browser's storage keeps nothing now, and the picture is only in " +
                   "this tab. \"Download the picture\" keeps it."
      : "Ended without saving.";
    document.getElementById("ended").hidden = false;
    document.body.dataset.ended = String(status);
  },

  // What a key does on the current screen, for the page's key button.
  pressKey() { return pushKey(32); },

  // Resolves once objedit has taken every input and every request of the
  // buttons, has linked the part it loads after the first frame (or failed
  // to), has its store read in, and waits for more: what a test waits for
  // before it looks at the screen or the files.
  async whenWaiting() {
    do {
      if (deferredLoad) await deferredLoad;
      if (!wake || input.length > 0 || (requests.length > 0 && deferredLinked))
        await new Promise((resolve) => { waiting = resolve; });
    } while (deferredLoad || (requests.length > 0 && deferredLinked));
    if (Module.objeditStorage) await Module.objeditStorage.whenMounted();
  },
};

document.getElementById("start-again").addEventListener("click", () => location.reload());

// objedit's standard output and error: its lines, shown in the page
Module.print = (text) => showLine(text);
Module.printErr = (text) => showLine(text);
Module.canvas = canvas;
// The code compiled while the page loaded (index.html); where that failed,
// fetched and compiled again here, and a failure of both is the page's line.
// The entries of the part loaded after the first frame stand in for it
// until it is linked, and the program calls none of them before
// (deferred_part.h).
let programExports = null;
Module.instantiateWasm = (imports, receive) => {
  const unlinked = () => { throw new Error("the part of objedit loaded after the first frame is not linked yet"); };
  imports.placeholder = new Proxy({}, { get: () => unlinked });
  (window.objeditCode || Promise.reject(new Error("no streaming compile")))
    .catch(() => fetch("objedit.wasm", { credentials: "same-origin" })
      .then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)))
    .then((code) => WebAssembly.instantiate(code, imports).then((instance) => {
      programExports = instance.exports;
      receive(instance, code);
    }))
    .catch((error) => showLine(`objedit could not be started: ${error.message}`));
  return {};
};

// The server behind the buttons and the level's drawing are a second
// module of the program (Module.objeditDeferredFile), linked to the first
// once the first frame is shown so that it does not share the network with
// what the first frame needs; the level's script, the phone's targets and
// the sheet's PNG writer come with it. Requests wait for them; where they
// cannot be had they are answered with why (or, with none waiting, the
// page says it), and the next request tries again.
const kScriptsAfterFirstFrame = ["objedit-level.js", "touch-targets.js", "sheet-png.js"];
const scriptsRun = new Map();  // name -> its load, kept once it ran
function runScript(name) {
  if (!scriptsRun.has(name)) {
    scriptsRun.set(name, new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = name;
      script.onload = resolve;
      script.onerror = () => {
        script.remove();
        scriptsRun.delete(name);
        reject(new Error(`${name} could not be had`));
      };
      document.body.appendChild(script);
    }));
  }
  return scriptsRun.get(name);
}
let deferredLinked = false;
let deferredLoad = null;   // the load under way
function linkDeferredPart() {
  if (deferredLinked || deferredLoad || !programExports) return deferredLoad;
  const file = Module.objeditDeferredFile;
  const linked = fetch(file, { credentials: "same-origin" })
    .then((response) => {
      if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    })
    .then((bytes) => WebAssembly.instantiate(bytes, { primary: programExports }));
  deferredLoad = Promise.all([linked, ...kScriptsAfterFirstFrame.map(runScript)])
    .then(() => {
      deferredLinked = true;
      woke();  // the level drawn, and the requests that waited served
    })
    .catch((error) => {
      const text = `objedit: the page's buttons and its level could not be loaded: ${error.message}`;
      const waited = requests.splice(0);
      for (const request of waited) request.resolve({ ok: false, served: false, text });
      if (waited.length === 0) showLine(text);
    })
    .finally(() => { deferredLoad = null; });
  return deferredLoad;
}
// the .wasm compiled and started, main about to run: scripts/measure-web
Module.onRuntimeInitialized = () => performance.mark("objedit-started");

// ---- the store's own buttons

function download(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// the store as the browser's storage holds it now, whichever tab saved it
document.getElementById("download-objects").addEventListener("click", async () => {
  let bytes;
  try {
    bytes = await Module.objeditStorage.readStored("objects");
  } catch (error) {
    setStatus(`The browser's storage could not be read (${error.name}): ${error.message}.`);
    return;
  }
  if (!bytes) {
    setStatus("There is no store yet: save a picture first.");
    return;
  }
  download(bytes, "objects", "application/octet-stream");
  canvas.focus();
});

// ---- the browser's storage: asked to keep it, told once when it won't

if (navigator.storage && navigator.storage.persist) {
  navigator.storage.persist().then((granted) => {
    if (granted || localStorage.getItem("objedit-persist-notice")) return;
    localStorage.setItem("objedit-persist-notice", "shown");
    setStatus("This browser may clear its storage, and the pictures with it: " +
              "\"Download objects\" keeps a copy.");
  });
}

// Asks objedit for `verb` on the store; resolves to { ok, text } once done
// (and `served: false` when objedit never saw the request).
function ask(verb, argument = "") {
  return new Promise((resolve) => {
    requests.push({ verb, argument, resolve });
    if (deferredLinked) woke();
    else linkDeferredPart();
  });
}

// "Open objects…": the chosen file becomes the store once objedit's reader
// takes it; the store it replaces is kept in the history first
const chooser = document.getElementById("open-objects-file");
document.getElementById("open-objects").addEventListener("click", () => chooser.click());
let uploads = 0;
chooser.addEventListener("change", async () => {
  const file = chooser.files[0];
  chooser.value = "";
  if (!file) return;
  // lent to objedit as a file whose bytes stay here, which it reads a piece
  // at a time and removes; a file larger than any store is never read at
  // all, and objedit says why
  const lent = file.size <= Module.objeditLargestUpload;
  const upload = lent ? `/tmp/upload-${++uploads}` : "-";
  if (lent) {
    try {
      Module.objeditFiles.lend(upload, new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      showLine(`objedit: the upload of ${file.name} failed: ${error.message}`);
      return;
    }
  }
  // objedit removes what it was lent once read; what it never saw, the page
  const answer = await ask("open", `${upload} ${file.size} ${file.name}`);
  if (answer.served === false && lent) Module.objeditFiles.remove(upload);
  if (answer.text) showLine(answer.text, answer.ok);
  if (!document.getElementById("kept").hidden) showKept();
  canvas.focus();
});

// "Download sheet.png": the sheet objtool export writes, one pixel a cell
document.getElementById("download-sheet").addEventListener("click", async () => {
  const answer = await ask("sheet");
  if (!answer.ok) {
    showLine(answer.text);
    return;
  }
  const cells = answer.text.trim().split(" ").map(Number);
  // (sheet-png.js came with the part that answered)
  download(await indexedPng(48, 12, cells, colours), "sheet.png", "image/png");
  canvas.focus();
});

// "Kept pictures": the history as objtool history lists it, and an entry
// put back as objtool restore N [--kind KIND] does
async function showKept() {
  const answer = await ask("history");
  document.getElementById("kept-list").textContent = answer.text || "Nothing is kept yet.";
}
document.getElementById("kept-pictures").addEventListener("click", (event) => {
  const panel = document.getElementById("kept");
  panel.hidden = !panel.hidden;
  event.target.setAttribute("aria-expanded", String(!panel.hidden));
  if (!panel.hidden) showKept();
});
document.getElementById("restore").addEventListener("submit", async (event) => {
  event.preventDefault();
  const entry = document.getElementById("restore-entry").value;
  const kind = document.getElementById("restore-kind").value;
  const answer = await ask("restore", kind ? `${entry} ${kind}` : entry);
  if (answer.text) showLine(answer.text.trim(), answer.ok);
  showKept();
});

// ---- the browser's storage failing (browser_storage.js): one line, and
// the picture on screen offered as a store to download

const pictureButton = document.createElement("button");
pictureButton.id = "download-picture";
pictureButton.type = "button";
pictureButton.textContent = "Download the picture";
pictureButton.hidden = true;
statusLine.before(pictureButton);
pictureButton.addEventListener("click", () => {
  const bytes = Module.objeditStorage.pictureFile();
  if (!bytes) {
    setStatus("There is no picture to download yet.");
    return;
  }
  download(bytes, "objects", "application/octet-stream");
  canvas.focus();
});
Module.objeditStorageNotice = (text, offerPicture) => {
  setStatus(text);
  pictureButton.hidden = !offerPicture;
};

// ---- offline after one visit: the service worker keeps the page's files

// Once the first frame is shown: on a first visit its copy of every file
// would otherwise share the network with the page's own.
function keepForOffline() {
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("service-worker.js");
}
