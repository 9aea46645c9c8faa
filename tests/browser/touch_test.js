// objedit's web page on a phone, by touch alone: the whole screen in reach,
// a stroke of a finger paints every cell it crosses, the key button stands
// in for the keyboard, and a stroke the browser cancels ends as a release.
//
//   node touch_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, work, kWait, kCells, shared, test, run,
  launch, kill, crash, end, settled, canvasIndices, headlessScreen, screensEqual, storeText,
  downloadStore, download,
  kPhone, openPhone,
} = require("./harness");

// One finger on the canvas, placed at the middle of screen pixels; each
// touch is the headless steps it stands for: a touch is a press where it
// lands, a lift an event without the button where it was.
class Finger {
  constructor(page, folder) {
    this.page = page;
    this.folder = folder;
    this.steps = [];
    this.at = null;
  }

  async send(type, x, y) {
    if (!this.cdp) this.cdp = await this.page.createCDPSession();
    const box = await (await this.page.$("#screen")).boundingBox();
    const point = { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
    await this.cdp.send("Input.dispatchTouchEvent",
                        { type, touchPoints: type === "touchEnd" ? [] : [point] });
  }

  async down(x, y) {
    await this.send("touchStart", x, y);
    this.steps.push(`press:${x},${y}`);
    this.at = [x, y];
  }

  async drag(x, y) {
    await this.send("touchMove", x, y);
    this.steps.push(`press:${x},${y}`);
    this.at = [x, y];
  }

  async up() {
    await this.send("touchEnd", ...this.at);
    await settled(this.page);
    this.steps.push(`move:${this.at[0]},${this.at[1]}`);
  }

  async tap(x, y) {
    await this.down(x, y);
    await this.up();
  }

  // the page's key button, tapped: the headless run's key
  async keyButton() {
    await this.page.tap("#press-key");
    await settled(this.page);
    this.steps.push("key", "idle");
  }

  async look(what) {
    screensEqual(await canvasIndices(this.page, shared.palette), headlessScreen(this.steps, this.folder),
                 what);
  }
}

// Cell (column, row) of the editor's canvas: its middle pixel.
const cell = (column, row) => [280 + 5 * column + 2, 288 + 5 * row + 2];

test("on a phone by touch alone: the whole screen in view, a drag across a row paints every " +
     "cell, the key button opens the save dialog, a tap on wall saves and the store has the row",
     async () => {
  const profile = path.join(work, "profile-phone");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  const browser = await launch(profile);
  try {
    const page = await openPhone(browser, shared.url);
    const box = await (await page.$("#screen")).boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= kPhone.width + 0.01 &&
              box.y + box.height <= kPhone.height + 0.01,
              `the canvas lies outside the 390 x 844 viewport: ${JSON.stringify(box)}`);
    assert.ok(box.width >= kPhone.width - 1, `the canvas is no wider than ${box.width} px`);
    assert.equal(await page.$eval("#screen", (canvas) => getComputedStyle(canvas).touchAction),
                 "none", "the canvas leaves touches to the browser");

    const finger = new Finger(page, reference);
    await finger.tap(300, 152);  // New Object
    assert.ok(await page.$eval("#press-key", (button) => button.offsetWidth > 0),
              "no key button after touch input");
    await finger.tap(360, 25);   // red
    // row 2, from the first column's middle to the last's, a pixel a move
    const [left, y] = cell(0, 2);
    const [right] = cell(15, 2);
    await finger.down(left, y);
    for (let x = left + 1; x <= right; ++x) await finger.drag(x, y);
    await finger.up();
    await finger.keyButton();
    await finger.look("the save dialog after the key button");
    await finger.down(250, 245);  // wall: saves at the touch and ends
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
    await finger.up();
    assert.equal(await page.evaluate(() => document.body.dataset.ended), "0", "the flow's status");

    const wall = new Array(kCells).fill(0);
    for (let column = 0; column < 16; ++column) wall[column * 12 + 2] = 4;
    const want = storeText([wall, new Array(kCells).fill(0), new Array(kCells).fill(0)]);
    const got = await download(page, downloads, "#download-objects", "objects", "tap");
    const painted = (bytes) => {
      const values = bytes.toString().split("\n");
      return Array.from({ length: 16 }, (_, column) => values[column * 12 + 2]).join(" ");
    };
    assert.ok(got.equals(want), `the downloaded store's row 2 of the wall: ${painted(got)}`);
  } finally {
    await end(browser);
  }
});

test("a stroke the browser cancels ends there: the unsaved picture kept holds its cells",
     async () => {
  const profile = path.join(work, "profile-cancel");
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  let browser = await launch(profile);
  try {
    const page = await openPhone(browser, shared.url);
    const finger = new Finger(page, work);
    await finger.tap(300, 152);  // New Object
    await finger.tap(520, 80);   // yellow
    const [left, y] = cell(3, 5);
    await finger.down(left, y);
    for (let x = left + 1; x <= left + 10; ++x) await finger.drag(x, y);  // cells 3 to 5
    // as the browser cancels a touch it takes over, with the finger still
    // down; the cancel's own position is none
    await page.$eval("#screen", (canvas) => canvas.dispatchEvent(new PointerEvent("pointercancel", {
      pointerId: 1, pointerType: "touch", isPrimary: true, bubbles: true })));
    await settled(page);
    await crash(browser);
  } finally {
    kill(browser);
  }
  browser = await launch(profile);
  try {
    const page = await openPhone(browser, shared.url);
    await page.tap("#kept-pictures");
    await page.waitForFunction(() => document.getElementById("kept-list").textContent !== "",
                               { timeout: kWait });
    const listed = await page.$eval("#kept-list", (element) => element.textContent);
    assert.match(listed, /^\s*1 .*unsaved/m, `no unsaved picture kept:\n${listed}`);
    await page.select("#restore-kind", "wall");
    await page.tap("#restore button");
    await page.waitForFunction(() => document.getElementById("lines").textContent !== "",
                               { timeout: kWait });
    const wall = new Array(kCells).fill(0);
    for (const column of [3, 4, 5]) wall[column * 12 + 5] = 14;
    const want = storeText([wall, new Array(kCells).fill(0), new Array(kCells).fill(0)]);
    assert.ok((await downloadStore(page, downloads)).equals(want),
              "the store put back from the unsaved picture");
  } finally {
    await end(browser);
  }
});

run();
