// objedit's web version in headless Chromium, driven by puppeteer-core:
// the canvas shows, pixel for pixel, what the headless backend leaves after
// the same input; a save reaches the store, downloads as its bytes and
// outlives a reload.
//
//   node browser_test.js SITE HEADLESS_FRAME
//
// The site is served from 127.0.0.1 on a free port by this script; the
// browser gets a fresh profile in a temporary folder of the test's own;
// every process started is ended by its pid.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const [site, headlessFrame] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !headlessFrame) {
  console.error("usage: node browser_test.js SITE HEADLESS_FRAME");
  process.exit(2);
}
if (!fs.existsSync(path.join(site, "objedit.wasm"))) {
  console.error(`browser_test: no web build in ${site}: run make web first`);
  process.exit(1);
}
const kChromium = "/usr/bin/chromium";
const kWidth = 640;
const kHeight = 480;
const kWait = 20000;  // ms for a screen or a file, room for a loaded machine

const work = fs.mkdtempSync(path.join(os.tmpdir(), "objedit_browser."));

// ---- the site, served as any static host serves it

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                 ".wasm": "application/wasm", ".json": "application/json",
                 ".webmanifest": "application/manifest+json", ".png": "image/png" };

function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(site, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// ---- the browser

const kFlags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"];

async function launch(profile) {
  const browser = await puppeteer.launch({
    executablePath: kChromium, headless: true, args: kFlags, userDataDir: profile,
    defaultViewport: { width: 1400, height: 1100 },
  });
  return browser;
}

// Kills the browser's process group (puppeteer starts it as its own) by
// the browser's pid, at once: as a crash or a power cut would end it.
function kill(browser) {
  try {
    process.kill(-browser.process().pid, "SIGKILL");
  } catch (error) {
    if (error.code !== "ESRCH") throw error;
  }
}

// Ends the browser and every process of its group.
async function end(browser) {
  await browser.close().catch(() => {});
  kill(browser);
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

// Clicks `button` and returns the bytes of the file `name` it downloads.
async function download(page, folder, button, name) {
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.click(button);
  const file = path.join(folder, name);
  const deadline = Date.now() + kWait;
  while (!fs.existsSync(file) || fs.readdirSync(folder).some((n) => n.endsWith(".crdownload"))) {
    if (Date.now() > deadline) assert.fail("no download of objects");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return fs.readFileSync(file);
}

// ---- the cases

const cases = [];
function test(name, body) { cases.push({ name, body }); }

let url;
let palette;

test("a new picture painted and saved shows the headless screens, downloads as the store and " +
     "outlives a reload, whose open dialog previews it", async () => {
  const profile = path.join(work, "profile-same-pixels");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  const browser = await launch(profile);
  try {
    let page = await open(browser, url);
    let session = new Session(page, palette, reference);
    await session.look("the main menu");
    await session.move(300, 152);
    await session.look("pointing at New Object");
    await session.click(300, 152);
    await session.look("the editor of a new picture");
    await session.click(360, 25);   // red, palette button 4
    await session.click(287, 290);  // cell (1, 0)
    await session.move(275, 300);   // beside the canvas
    await session.look("a red cell painted");
    await session.key("a");
    await session.look("the save dialog");
    await session.press(250, 245);  // wall: saves at the press and ends
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
    await session.look("the save dialog's last screen");
    await page.mouse.up();  // after the end: taken by nothing
    assert.equal(await page.evaluate(() => document.body.dataset.ended), "0", "the flow's status");
    assert.equal(await page.evaluate(() => document.getElementById("lines").textContent), "",
                 "a save that worked leaves no line");

    const painted = new Array(kCells).fill(0);
    painted[1 * 12 + 0] = 4;
    const want = storeText([painted, new Array(kCells).fill(0), new Array(kCells).fill(0)]);
    assert.equal(want.length, 1152);
    assert.ok(fs.readFileSync(path.join(reference, "objects")).equals(want),
              "the headless run saved the same store");
    assert.ok((await downloadStore(page, downloads)).equals(want), "the downloaded store");

    // start again: the store is read back from the browser's storage
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(page);
    session = new Session(page, palette, reference);
    await session.look("the main menu again");
    await session.click(300, 183);  // Open Object
    await session.look("the open dialog's previews of the saved store");
  } finally {
    await end(browser);
  }
});

test("two strokes, then the browser killed: the kept pictures list the unsaved picture, and " +
     "putting it back as wall gives both strokes", async () => {
  const profile = path.join(work, "profile-killed");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  let browser = await launch(profile);
  try {
    const page = await open(browser, url);
    const session = new Session(page, palette, reference);
    await session.click(300, 152);  // New Object
    await session.click(360, 25);   // red
    await session.click(287, 290);  // cell (1, 0): the first stroke
    await session.click(520, 80);   // yellow, palette button 14
    await session.click(312, 300);  // cell (6, 2): the second stroke
    await session.look("two strokes");
    kill(browser);
    await new Promise((resolve) => browser.process().once("exit", resolve));
  } finally {
    kill(browser);
  }
  browser = await launch(profile);
  try {
    const page = await open(browser, url);
    await page.click("#kept-pictures");
    await page.waitForFunction(() => document.getElementById("kept-list").textContent !== "",
                               { timeout: kWait });
    const listed = await page.$eval("#kept-list", (element) => element.textContent);
    assert.match(listed, /^\s*1 .*unsaved/m, `the newest kept picture is the unsaved one:\n${listed}`);
    await page.select("#restore-kind", "wall");
    await page.click("#restore button");
    await page.waitForFunction(() => document.getElementById("lines").textContent !== "",
                               { timeout: kWait });
    const wall = new Array(kCells).fill(0);
    wall[1 * 12 + 0] = 4;
    wall[6 * 12 + 2] = 14;
    const want = storeText([wall, new Array(kCells).fill(0), new Array(kCells).fill(0)]);
    assert.ok((await downloadStore(page, downloads)).equals(want), "the store after the restore");

    // the sheet: wall, floor and player side by side, a pixel a cell,
    // decoded by the browser's own PNG reader
    const png = await download(page, downloads, "#download-sheet", "sheet.png");
    const sheet = await page.evaluate(async (base64) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const drawing = canvas.getContext("2d");
      drawing.drawImage(image, 0, 0);
      return { width: image.width, height: image.height,
               rgba: Array.from(drawing.getImageData(0, 0, image.width, image.height).data) };
    }, png.toString("base64"));
    assert.equal(`${sheet.width}x${sheet.height}`, "48x12", "the sheet's size");
    for (let y = 0; y < 12; ++y) {
      for (let x = 0; x < 48; ++x) {
        const index = x < 16 ? wall[x * 12 + y] : 0;
        const at = 4 * (y * 48 + x);
        const got = sheet.rgba[at] << 16 | sheet.rgba[at + 1] << 8 | sheet.rgba[at + 2];
        assert.equal(got, palette.readUIntBE(3 * index, 3), `the sheet's pixel ${x},${y}`);
      }
    }
  } finally {
    await end(browser);
  }
});

test("a file that is no store is refused with a line, and the store stays as it was",
     async () => {
  const profile = path.join(work, "profile-refused");
  const browser = await launch(profile);
  try {
    const page = await open(browser, url);
    const session = new Session(page, palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.click(300, 152);  // New Object
    await session.key("a");
    await session.press(250, 245);  // saved as wall, all black
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
    await page.mouse.up();
    const before = await page.evaluate(() => Array.from(Module.FS.readFile("/home/objedit/objects")));
    const notStore = path.join(work, "picture.txt");
    fs.writeFileSync(notStore, "a picture of a wall\n");
    const chooser = await page.$("#open-objects-file");
    await chooser.uploadFile(notStore);
    await page.waitForFunction(() => document.getElementById("lines").textContent !== "",
                               { timeout: kWait });
    const line = await page.$eval("#lines", (element) => element.textContent);
    assert.match(line, /^objedit: cannot open picture\.txt: it is no objects store/, line);
    const after = await page.evaluate(() => Array.from(Module.FS.readFile("/home/objedit/objects")));
    assert.deepEqual(after, before, "the store changed");
  } finally {
    await end(browser);
  }
});

test("two tabs open on one store, saving wall and floor at once, keep both pictures and the " +
     "history of both saves",
     async () => {
  const profile = path.join(work, "profile-two-tabs");
  const browser = await launch(profile);
  try {
    // each tab paints its own cell red and comes to the save dialog
    const tabs = [];
    for (const cell of [[287, 290], [292, 295]]) {
      const page = await open(browser, url);
      const session = new Session(page, palette, fs.mkdtempSync(path.join(work, "reference.")));
      await session.click(300, 152);  // New Object
      await session.click(360, 25);   // red
      await session.click(...cell);   // cell (1, 0), or cell (2, 1)
      await session.key("a");
      tabs.push(session);
    }
    // wall in the first, floor in the second right after it, while the
    // first may still be saving; the second's copy of the files in memory
    // has no store: its save must read the store from storage
    const kindButtons = [[250, 245], [320, 245]];
    for (const [i, { page }] of tabs.entries()) {
      await page.bringToFront();  // a tab takes input only in front
      const [x, y] = await tabs[i].point(...kindButtons[i]);
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.waitForFunction(() => !Module.objeditPage.inputWaiting(), { timeout: kWait });
    }
    for (const [i, { page }] of tabs.entries()) {
      // polled by time: a tab behind another draws no animation frames
      await page.waitForFunction(() => document.body.dataset.ended !== undefined,
                                 { timeout: kWait, polling: 50 })
        .catch(async () => assert.fail(`tab ${i + 1} did not end: ` +
                                       await page.$eval("#lines", (element) => element.textContent)));
      // at most the note that its save waited for the other's lock
      const lines = await page.$$eval("#lines div", (elements) => elements.map((e) => e.textContent));
      for (const line of lines) assert.match(line, /^objedit: waiting for another save of objects/);
    }
    // a third tab reads the store from the browser's storage
    const reader = await open(browser, url);
    const store = Buffer.from(await reader.evaluate(
      () => Array.from(Module.FS.readFile("/home/objedit/objects"))));
    const wall = new Array(kCells).fill(0);
    wall[1 * 12 + 0] = 4;
    const floor = new Array(kCells).fill(0);
    floor[2 * 12 + 1] = 4;
    assert.ok(store.equals(storeText([wall, floor, new Array(kCells).fill(0)])),
              `the store lost a picture:\n${store}`);
    // the second save kept the store of the first in the history
    await reader.click("#kept-pictures");
    await reader.waitForFunction(() => document.getElementById("kept-list").textContent !== "",
                                 { timeout: kWait });
    const listed = await reader.$eval("#kept-list", (element) => element.textContent);
    assert.match(listed, /before-save/, `no store kept before the second save:\n${listed}`);
  } finally {
    await end(browser);
  }
});

test("after one load, with the server stopped, a reload still shows the main menu", async () => {
  const profile = path.join(work, "profile-offline");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const browser = await launch(profile);
  const ownServer = await serve();
  const ownUrl = `http://127.0.0.1:${ownServer.address().port}/`;
  try {
    const page = await open(browser, ownUrl);
    // the service worker has kept the files once it controls the page
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: kWait });
    ownServer.close();
    ownServer.closeAllConnections();
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(page);
    await new Session(page, palette, reference).look("the main menu offline");
  } finally {
    if (ownServer.listening) ownServer.close();
    await end(browser);
  }
});

// ---- running them

(async () => {
  const server = await serve();
  url = `http://127.0.0.1:${server.address().port}/`;
  const paletteFile = path.join(work, "palette");
  childProcess.execFileSync(headlessFrame, ["--palette", paletteFile]);
  palette = fs.readFileSync(paletteFile);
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
