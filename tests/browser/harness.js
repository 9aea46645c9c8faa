// What every browser test file shares: the site served from 127.0.0.1 on a
// free port, Chromium with a fresh profile in the run's temporary folder,
// the canvas read back as palette indices and compared with the headless
// backend's screen, downloads, and a runner that takes the cases in order.
//
//   node SOME_test.js SITE HEADLESS_FRAME
//
// Every process started is ended by its pid, and the temporary folder is
// removed at the end.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const served = require("./serve");

const [site, headlessFrame] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !headlessFrame) {
  console.error(`usage: node ${path.basename(process.argv[1])} SITE HEADLESS_FRAME`);
  process.exit(2);
}
if (!fs.existsSync(path.join(site, "objedit.wasm"))) {
  console.error(`browser_test: no web build in ${site}: run make web first`);
  process.exit(1);
}
const kWidth = 640;
const kHeight = 480;
const kWait = 20000;  // ms for a screen or a file, room for a loaded machine

const work = fs.mkdtempSync(path.join(os.tmpdir(), "objedit_browser."));

// ---- the site, served as any static host serves it, and the browser

// `from` gives the folder each request is answered from (the site, or
// another build of it), and a request that `drops` returns true for has
// its connection closed with no answer. `port` 0: any free one. `types`:
// the Content-Type of each file name ending.
function serve({ from = () => site, drops, holds, port = 0, types } = {}) {
  return served.serve({ "": from }, { drops, holds, port, types });
}

// `more`: flags beside the suite's own
function launch(profile, more = []) {
  return served.launch(profile, more, { viewport: { width: 1400, height: 1100 } });
}

const { kTypes, kPhone, kMouse, kill, end } = served;

// Kills the browser as kill() does and returns once its process is gone,
// for a test that starts it again on the same profile.
async function crash(browser) {
  const child = browser.process();
  const exited = child.exitCode !== null || child.signalCode !== null ? Promise.resolve()
    : new Promise((resolve) => child.once("exit", resolve));
  kill(browser);
  await exited;
}

async function open(browser, url) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
  await settled(page);
  return page;
}

// Waits until objedit took every input and waits for more.
async function settled(page) {
  await page.evaluate(() => Module.objeditPage.whenWaiting());
}

// The canvas as palette indices, through the palette's colours.
async function canvasIndices(page, palette) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  }), "base64");
  assert.equal(rgba.length, kWidth * kHeight * 4, "the canvas is 640 x 480");
  const byColour = new Map();
  for (let i = 255; i >= 0; --i) byColour.set(palette.readUIntBE(3 * i, 3), i);
  const indices = Buffer.alloc(kWidth * kHeight);
  for (let p = 0; p < indices.length; ++p) {
    const colour = rgba.readUIntBE(4 * p, 3);
    indices[p] = byColour.has(colour) ? byColour.get(colour) : 0;
    if (!byColour.has(colour)) throw new Error(`pixel ${p % kWidth},${Math.floor(p / kWidth)} ` +
                                               `is no palette colour: ${colour.toString(16)}`);
  }
  return indices;
}

// The screen the headless backend leaves after `steps`, run in `folder`
// (its store) with a home of its own there.
function headlessScreen(steps, folder) {
  const out = path.join(folder, ".headless_screen");
  const home = path.join(folder, ".home");
  childProcess.execFileSync(headlessFrame, [out, ...steps], {
    cwd: folder, stdio: ["ignore", "ignore", "inherit"], timeout: kWait,
    env: { ...process.env, HOME: home, XDG_STATE_HOME: path.join(home, ".local", "state") },
  });
  const screen = fs.readFileSync(out);
  fs.rmSync(out);
  return screen;
}

function screensEqual(got, want, what) {
  if (got.equals(want)) return;
  let differ = 0;
  let first = -1;
  for (let i = 0; i < want.length; ++i) {
    if (got[i] !== want[i]) {
      ++differ;
      if (first < 0) first = i;
    }
  }
  assert.fail(`${what}: the canvas differs from the headless screen in ${differ} pixels, ` +
              `first at ${first % kWidth},${Math.floor(first / kWidth)} ` +
              `(canvas ${got[first]}, headless ${want[first]})`);
}

// A session on one page: each input is the headless steps it stands for,
// and each look compares the canvas with the headless screen after all
// steps so far.
class Session {
  constructor(page, palette, folder) {
    this.page = page;
    this.palette = palette;
    this.folder = folder;
    this.steps = [];
  }

  async point(x, y) {
    const box = await (await this.page.$("#screen")).boundingBox();
    return [box.x + (x + 0.5) * box.width / kWidth, box.y + (y + 0.5) * box.height / kHeight];
  }

  async move(x, y) {
    await this.page.mouse.move(...await this.point(x, y));
    await settled(this.page);
    this.steps.push(`move:${x},${y}`);
  }

  async press(x, y) {
    await this.page.mouse.move(...await this.point(x, y));
    await this.page.mouse.down();
    this.steps.push(`move:${x},${y}`, `press:${x},${y}`);
  }

  async release(x, y) {
    await settled(this.page);
    await this.page.mouse.up();
    await settled(this.page);
    this.steps.push(`move:${x},${y}`);
  }

  async click(x, y) {
    await this.press(x, y);
    await this.release(x, y);
  }

  async key(name) {
    await this.page.keyboard.press(name);
    await settled(this.page);
    // a pass without input: the save dialog draws its pointer on its first
    this.steps.push("key", "idle");
  }

  async look(what) {
    const want = headlessScreen(this.steps, this.folder);
    screensEqual(await canvasIndices(this.page, this.palette), want, what);
  }
}

// The store of wall, floor and player, one number a line.
function storeText(pictures) {
  return Buffer.from(pictures.flat().map((value) => `${value}\n`).join(""));
}
const kCells = 16 * 12;

async function downloadStore(page, folder) {
  return download(page, folder, "#download-objects", "objects");
}

// Clicks `button` (or taps it, with `how` "tap") and returns the bytes of
// the file `name` it downloads.
async function download(page, folder, button, name, how = "click") {
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page[how](button);
  const file = path.join(folder, name);
  const deadline = Date.now() + kWait;
  while (!fs.existsSync(file) || fs.readdirSync(folder).some((n) => n.endsWith(".crdownload"))) {
    if (Date.now() > deadline) assert.fail("no download of objects");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return fs.readFileSync(file);
}

// ---- the cases and their run

// Filled in before the first case runs: the site's address and the
// palette's 256 colours, 3 bytes each.
const shared = { url: undefined, palette: undefined };

const cases = [];
function test(name, body) { cases.push({ name, body }); }

// Runs every case registered with test(), in order, and ends the process
// with 0 when all passed.
function run() {
  (async () => {
    const server = await serve();
    shared.url = `http://127.0.0.1:${server.address().port}/`;
    const paletteFile = path.join(work, "palette");
    childProcess.execFileSync(headlessFrame, ["--palette", paletteFile]);
    shared.palette = fs.readFileSync(paletteFile);
    let passed = 0;
    let failed = 0;
    for (const { name, body } of cases) {
      try {
        await body();
        ++passed;
        console.log(`ok: ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAILED: ${name}\n  ${error.stack || error}`);
      }
    }
    server.close();
    server.closeAllConnections();
    fs.rmSync(work, { recursive: true, force: true });
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  })();
}

// A new tab of `browser` at `url` with a phone's viewport, once objedit
// shows its first frame.
async function openPhone(browser, url) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.setViewport(kPhone);
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
  await settled(page);
  return page;
}

// ---------------------------------------------------------------- the page's controls

// "Open objects…" with the file at `file`; returns the lines it leaves.
async function uploadFile(page, file) {
  const before = await page.$$eval("#lines div", (lines) => lines.length);
  await (await page.$("#open-objects-file")).uploadFile(file);
  await page.waitForFunction((count) => document.querySelectorAll("#lines div").length > count,
                             { timeout: kWait }, before);
  return page.$$eval("#lines div", (lines, count) => lines.slice(count).map((l) => l.textContent).join("\n"),
                     before);
}

// "Open objects…" with a file `name` of `bytes`; returns the lines it leaves.
async function upload(page, name, bytes) {
  const file = path.join(fs.mkdtempSync(path.join(work, "upload.")), name);
  fs.writeFileSync(file, bytes);
  return uploadFile(page, file);
}

// Kept pictures' listing, newest first, asked for anew.
async function keptList(page) {
  await page.evaluate(() => { document.getElementById("kept-list").textContent = ""; });
  if (await page.$eval("#kept", (panel) => panel.hidden)) await page.click("#kept-pictures");
  else await page.evaluate(() => showKept());
  await page.waitForFunction(() => document.getElementById("kept-list").textContent !== "",
                             { timeout: kWait });
  return page.$eval("#kept-list", (element) => element.textContent);
}

// Kept pictures' Put back, with the entry as typed and the kind chosen
// ("" for the whole store), the panel opened first where it is closed;
// returns the lines it leaves, once it left them.
async function restore(page, entry, kind) {
  if (await page.$eval("#kept", (panel) => panel.hidden)) await page.click("#kept-pictures");
  const before = await page.$$eval("#lines div", (lines) => lines.length);
  await page.$eval("#restore-entry", (input, value) => { input.value = value; }, String(entry));
  await page.select("#restore-kind", kind);
  await page.click("#restore button");
  await page.waitForFunction((count) => document.querySelectorAll("#lines div").length > count,
                             { timeout: kWait }, before);
  return page.$$eval("#lines div", (lines, count) => lines.slice(count).map((l) => l.textContent).join("\n"),
                     before);
}


module.exports = {
  assert, childProcess, fs, path, site, work, kWait, kCells, kTypes, shared, test, run,
  serve, launch, kill, crash, end, open, settled, canvasIndices, headlessScreen, screensEqual,
  Session, storeText, downloadStore, download, upload, uploadFile, keptList, restore, kPhone, kMouse,
  openPhone,
};
