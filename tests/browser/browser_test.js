// objedit's web version in headless Chromium, driven by puppeteer-core:
// the canvas shows, pixel for pixel, what the headless backend leaves after
// the same input; a save reaches the store, downloads as its bytes and
// outlives a reload.
//
//   node browser_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, work, kWait, kCells, shared, test, run,
  serve, launch, kill, crash, end, open, settled, Session, storeText, downloadStore, download,
} = require("./harness");

// ---- the cases

test("a new picture painted and saved shows the headless screens, downloads as the store and " +
     "outlives a reload, whose open dialog previews it", async () => {
  const profile = path.join(work, "profile-same-pixels");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  const browser = await launch(profile);
  try {
    let page = await open(browser, shared.url);
    let session = new Session(page, shared.palette, reference);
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
    session = new Session(page, shared.palette, reference);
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
    const page = await open(browser, shared.url);
    const session = new Session(page, shared.palette, reference);
    await session.click(300, 152);  // New Object
    await session.click(360, 25);   // red
    await session.click(287, 290);  // cell (1, 0): the first stroke
    await session.click(520, 80);   // yellow, palette button 14
    await session.click(312, 300);  // cell (6, 2): the second stroke
    await session.look("two strokes");
    await crash(browser);
  } finally {
    kill(browser);
  }
  browser = await launch(profile);
  try {
    const page = await open(browser, shared.url);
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
        assert.equal(got, shared.palette.readUIntBE(3 * index, 3), `the sheet's pixel ${x},${y}`);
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
    const page = await open(browser, shared.url);
    const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.click(300, 152);  // New Object
    await session.key("a");
    await session.press(250, 245);  // saved as wall, all black
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
    await page.mouse.up();
    const before = await page.evaluate(() => Array.from(Module.objeditFiles.read("/home/objedit/objects")));
    const notStore = path.join(work, "picture.txt");
    fs.writeFileSync(notStore, "a picture of a wall\n");
    const chooser = await page.$("#open-objects-file");
    await chooser.uploadFile(notStore);
    await page.waitForFunction(() => document.getElementById("lines").textContent !== "",
                               { timeout: kWait });
    const line = await page.$eval("#lines", (element) => element.textContent);
    assert.match(line, /^objedit: cannot open picture\.txt: not a store/, line);
    const after = await page.evaluate(() => Array.from(Module.objeditFiles.read("/home/objedit/objects")));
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
      const page = await open(browser, shared.url);
      const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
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
    const reader = await open(browser, shared.url);
    const store = Buffer.from(await reader.evaluate(
      () => Array.from(Module.objeditFiles.read("/home/objedit/objects"))));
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
    await new Session(page, shared.palette, reference).look("the main menu offline");
  } finally {
    if (ownServer.listening) ownServer.close();
    await end(browser);
  }
});

run();
