// objedit's targets magnified for a finger on a phone (touch-targets.js):
// taps and strokes on the magnified grid paint the cells under the finger,
// a colour picked on the magnified colours paints in it, the whole flow
// goes by finger alone, and a desktop with a mouse sees the page as it
// would without them, pixel for pixel.
//
//   node touch_targets_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, site, work, kWait, kCells, shared, test, run, serve, launch, end, open, settled,
  download,
  kPhone, kMouse, openPhone,
} = require("./harness");

const kColourNames = [
  "black", "blue", "green", "cyan", "red", "magenta", "brown", "grey",
  "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"];
const kGrid = '#targets canvas[aria-label*="grid"]';
const colour = (name) => `#targets [aria-label="colours"] canvas[aria-label="${name}"]`;
const kNewObject = '#targets [aria-label="menu"] canvas[aria-label="New Object"]';
const kWall = '#targets [aria-label="kinds"] canvas[aria-label="wall"]';

// One finger, by the browser's own touch events, at CSS pixels of the page.
class Finger {
  constructor(page) { this.page = page; }

  // `timestamp`: when it happened, in seconds since the epoch (now when not given)
  async send(type, { x, y }, timestamp) {
    if (!this.cdp) this.cdp = await this.page.createCDPSession();
    await this.cdp.send("Input.dispatchTouchEvent",
                        { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }], timestamp });
  }

  async box(selector) {
    await this.page.waitForSelector(selector, { timeout: kWait });
    return (await this.page.$(selector)).boundingBox();
  }

  async tapAt(point) {
    await this.send("touchStart", point);
    await this.send("touchEnd", point);
    await settled(this.page);
  }

  // the middle of the element
  async tap(selector) {
    const box = await this.box(selector);
    await this.tapAt({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }

  // A stroke through `points`, the finger held still at the end before it
  // lifts, as a finger that paints does: a quick flick would be a fling to
  // the browser, which then takes the next tap for the fling's stop.
  async stroke(points) {
    const start = Date.now() / 1000;
    const at = (point, seconds) => this.send(point.type, point, start + seconds);
    await at({ ...points[0], type: "touchStart" }, 0);
    for (let i = 1; i < points.length; ++i) await at({ ...points[i], type: "touchMove" }, i * 0.02);
    await at({ ...points[points.length - 1], type: "touchEnd" }, points.length * 0.02 + 1);
    await settled(this.page);
  }
}

// The middle of cell (column, row)'s coloured square on the magnified
// grid, which shows the screen's x 280 to 360 and y 288 to 348: its square
// is screen x 281 + 5 column to 284 + 5 column, whose middle is 3 + 5
// column from the grid's left edge.
function cellMiddle(grid, column, row) {
  return { x: grid.x + (3 + 5 * column) * grid.width / 81, y: grid.y + (3 + 5 * row) * grid.height / 61 };
}

// The picture saved as wall by finger ("Press a key", then wall magnified),
// as the downloaded store holds it: 192 values, column by column.
async function savedWall(page, finger, downloads) {
  await finger.tap("#press-key");
  const wall = await finger.box(kWall);
  assert.ok(wall.width >= 40 && wall.height >= 40, `wall magnified: ${JSON.stringify(wall)}`);
  await finger.tap(kWall);
  await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
  assert.equal(await page.evaluate(() => document.body.dataset.ended), "0", "the flow's status");
  const store = await download(page, downloads, "#download-objects", "objects", "tap");
  const values = store.toString().split("\n").slice(0, -1).map(Number);
  assert.equal(values.length, 3 * kCells, "the store's values");
  assert.deepEqual(values.slice(kCells), new Array(2 * kCells).fill(0), "floor and player");
  return values.slice(0, kCells);
}

// The cells of two pictures the same, or the ones that differ named.
function cellsEqual(got, want, what) {
  const differ = [];
  for (let i = 0; i < kCells; ++i)
    if (got[i] !== want[i]) differ.push(`${Math.floor(i / 12)},${i % 12}: ${got[i]} not ${want[i]}`);
  assert.ok(differ.length === 0, `${what}: cells (column,row) that differ: ${differ.join("; ")}`);
}

// The editor of a new picture, by finger on the magnified menu.
async function newPicture(browser) {
  const page = await openPhone(browser, shared.url);
  const finger = new Finger(page);
  const entry = await finger.box(kNewObject);
  assert.ok(entry.width >= 40 && entry.height >= 40, `"New Object" magnified: ${JSON.stringify(entry)}`);
  await finger.tap(kNewObject);
  await page.waitForSelector(kGrid, { timeout: kWait });
  return { page, finger };
}

test("the magnified grid and colours: copies of the screen's cells and buttons, large enough for " +
     "a finger, the colours in the screen's order", async () => {
  const browser = await launch(path.join(work, "profile-views"));
  try {
    const { page, finger } = await newPicture(browser);
    const grid = await finger.box(kGrid);
    assert.ok(grid.width / 16 >= 20 && grid.height / 12 >= 20, `a cell of ${JSON.stringify(grid)}`);
    const screenBox = await finger.box("#screen");
    assert.ok(screenBox.y >= 0 && screenBox.x >= 0 && screenBox.x + screenBox.width <= kPhone.width &&
              screenBox.y + screenBox.height <= kPhone.height && screenBox.width >= 160,
              `the whole screen in view: ${JSON.stringify(screenBox)}`);
    assert.deepEqual(await page.$$eval('#targets [aria-label="colours"] canvas',
                                       (all) => all.map((tile) => tile.getAttribute("aria-label"))),
                     kColourNames, "the colours, top row first");
    const boxes = await Promise.all(kColourNames.map((name) => finger.box(colour(name))));
    boxes.forEach((box, i) => assert.ok(box.width >= 40 && box.height >= 40,
                                        `${kColourNames[i]}: ${JSON.stringify(box)}`));
    // reading order: each colour right of the one before, or on a lower line
    for (let i = 1; i < boxes.length; ++i)
      assert.ok(boxes[i].y > boxes[i - 1].y || (boxes[i].y === boxes[i - 1].y && boxes[i].x > boxes[i - 1].x),
                `${kColourNames[i]} after ${kColourNames[i - 1]}`);
    // each view's pixels are the screen's, one for one: the grid is x 280
    // to 360, y 288 to 348 (frame and cells), "red" its palette button
    const same = await page.evaluate((gridSelector, redSelector) => {
      const screen = document.getElementById("screen").getContext("2d");
      const compare = (selector, x, y, w, h) => {
        const view = document.querySelector(selector);
        if (view.width !== w || view.height !== h) return `${selector} is ${view.width} x ${view.height}`;
        const got = view.getContext("2d").getImageData(0, 0, w, h).data;
        const want = screen.getImageData(x, y, w, h).data;
        for (let i = 0; i < want.length; ++i)
          if (got[i] !== want[i]) return `${selector} differs at ${(i >> 2) % w},${Math.floor((i >> 2) / w)}`;
        return "same";
      };
      return [compare(gridSelector, 280, 288, 81, 61), compare(redSelector, 320, 1, 80, 50)];
    }, kGrid, colour("red"));
    assert.deepEqual(same, ["same", "same"]);
    // and shown without smoothing: the page shows the grid's own colours
    // only, none between them (a pixel inside its edges, which may lie
    // between device pixels)
    const shown = await page.screenshot({ encoding: "base64", clip: {
      x: grid.x + 1, y: grid.y + 1, width: grid.width - 2, height: grid.height - 2 } });
    const colours = await page.evaluate(async (png, gridSelector) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const drawn = document.createElement("canvas");
      drawn.width = image.width;
      drawn.height = image.height;
      const context = drawn.getContext("2d");
      context.drawImage(image, 0, 0);
      const set = (data) => {
        const found = new Set();
        for (let i = 0; i < data.length; i += 4) found.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return [...found].sort();
      };
      const view = document.querySelector(gridSelector);
      return { shown: set(context.getImageData(0, 0, drawn.width, drawn.height).data),
               own: set(view.getContext("2d").getImageData(0, 0, view.width, view.height).data) };
    }, shown, kGrid);
    assert.deepEqual(colours.shown, colours.own, "the magnified grid's colours");
  } finally {
    await end(browser);
  }
});

test("taps up to 5 CSS pixels off a cell's middle on the magnified grid paint exactly those " +
     "cells, in the colour picked on the magnified colours", async () => {
  const browser = await launch(path.join(work, "profile-taps"));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  try {
    const { page, finger } = await newPicture(browser);
    const want = new Array(kCells).fill(0);
    // [colour, column, row, CSS pixels off the middle across and down]
    const taps = [
      ["red", 0, 0, 5, 0], ["red", 15, 11, -5, 0], ["red", 7, 5, 0, 5], ["red", 8, 5, 0, -5],
      ["lightmagenta", 3, 9, 3.5, 3.5], ["lightmagenta", 12, 2, -3.5, -3.5],
      ["yellow", 1, 11, 3.5, -3.5], ["yellow", 14, 0, -3.5, 3.5], ["white", 9, 6, 0, 0],
    ];
    let picked = null;
    for (const [name, column, row, dx, dy] of taps) {
      if (name !== picked) await finger.tap(colour(name));
      picked = name;
      const grid = await finger.box(kGrid);
      const middle = cellMiddle(grid, column, row);
      await finger.tapAt({ x: middle.x + dx, y: middle.y + dy });
      want[column * 12 + row] = kColourNames.indexOf(name);
    }
    cellsEqual(await savedWall(page, finger, downloads), want, "the wall saved after the taps");
  } finally {
    await end(browser);
  }
});

test("a drag along a row of the magnified grid paints the whole row", async () => {
  const browser = await launch(path.join(work, "profile-drag"));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  try {
    const { page, finger } = await newPicture(browser);
    await finger.tap(colour("green"));
    const grid = await finger.box(kGrid);
    const from = cellMiddle(grid, 0, 7);
    const to = cellMiddle(grid, 15, 7);
    const points = [];
    for (let x = from.x; x <= to.x; x += 4) points.push({ x, y: from.y });
    await finger.stroke(points);
    const want = new Array(kCells).fill(0);
    for (let column = 0; column < 16; ++column) want[column * 12 + 7] = 2;
    cellsEqual(await savedWall(page, finger, downloads), want, "the wall saved after the drag");
  } finally {
    await end(browser);
  }
});

test("by finger alone: New Object, a colour, a stroke, \"Press a key\", wall: the download has " +
     "the picture", async () => {
  const browser = await launch(path.join(work, "profile-flow"));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  try {
    const { page, finger } = await newPicture(browser);
    await finger.tap(colour("cyan"));
    // down column 4, from row 2 to row 9
    const grid = await finger.box(kGrid);
    const from = cellMiddle(grid, 4, 2);
    const to = cellMiddle(grid, 4, 9);
    const points = [];
    for (let y = from.y; y <= to.y; y += 3) points.push({ x: from.x, y });
    await finger.stroke(points);
    const picture = new Array(kCells).fill(0);
    for (let row = 2; row <= 9; ++row) picture[4 * 12 + row] = 3;
    cellsEqual(await savedWall(page, finger, downloads), picture, "the wall saved, column 4");
    assert.equal(await page.$$eval("#targets canvas", (all) => all.length), 0, "views once ended");
  } finally {
    await end(browser);
  }
});

// The site as it is without the views: a copy of its own whose
// touch-targets.js, loaded after the first frame, is empty.
function siteWithoutViews() {
  const views = path.join(site, "touch-targets.js");
  assert.ok(fs.readFileSync(views, "utf8").includes("objeditTargets"), `${views} holds the views`);
  const copy = fs.mkdtempSync(path.join(work, "site-without-views."));
  for (const name of fs.readdirSync(site))
    fs.copyFileSync(path.join(site, name), path.join(copy, name));
  fs.writeFileSync(path.join(copy, "touch-targets.js"), "");
  return copy;
}

// Screenshots of the page along a flow by mouse: the menu, the pointer
// on "New Object", the editor after a colour and a stroke, the save
// dialog.
async function mouseFlow(browser, url, viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
  await settled(page);
  // the storage notice, when the browser declines to keep its storage
  await page.waitForFunction(() => document.getElementById("status").textContent !== "",
                             { timeout: 3000 }).catch(() => {});
  const at = async (x, y) => {
    const box = await (await page.$("#screen")).boundingBox();
    return [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
  };
  const shots = [await page.screenshot()];
  await page.mouse.move(...await at(300, 152));
  await settled(page);
  shots.push(await page.screenshot());
  await page.mouse.down();
  await page.mouse.up();
  await settled(page);
  await page.mouse.move(...await at(360, 25));
  await page.mouse.down();
  await page.mouse.up();
  await page.mouse.move(...await at(283, 300));
  await page.mouse.down();
  for (let x = 284; x <= 340; x += 2) await page.mouse.move(...await at(x, 300));
  await page.mouse.up();
  await settled(page);
  shots.push(await page.screenshot());
  await page.keyboard.press("Space");
  await settled(page);
  shots.push(await page.screenshot());
  shots.keyButton = await page.$eval("#press-key", (button) => button.offsetWidth > 0);
  await page.close();
  return shots;
}

test("a desktop with a mouse sees the page as without the magnified views, pixel for pixel; " +
     "a phone does not", async () => {
  const server = await serve({ from: siteWithoutViews });
  const without = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch(path.join(work, "profile-desktop"), [kMouse]);
  try {
    const shots = await mouseFlow(browser, shared.url);
    const reference = await mouseFlow(browser, without);
    assert.ok(!shots.keyButton && !reference.keyButton, "the page takes the mouse for a touch screen");
    const steps = ["the menu", "the pointer on New Object", "the editor after a stroke", "the save dialog"];
    steps.forEach((step, i) => assert.ok(shots[i].equals(reference[i]), `${step} differs on a desktop`));
    // the same comparison on a phone sees the views
    const phone = await mouseFlow(browser, shared.url, kPhone);
    const phoneReference = await mouseFlow(browser, without, kPhone);
    assert.ok(!phone[2].equals(phoneReference[2]), "a phone's editor without the views looks the same");
  } finally {
    await end(browser);
    server.close();
    server.closeAllConnections();
  }
});

run();
