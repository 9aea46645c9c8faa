// The web version's storage with several tabs, a killed browser, a full
// and a cleared storage: no tab undoes what another stored, every read the
// user sees shows the storage as it is, and a failing storage answers with
// a line instead of a freeze.
//
//   node storage_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, work, kWait, kCells, shared, test, run,
  launch, kill, crash, end, open, settled, canvasIndices, screensEqual, Session, storeText,
  downloadStore, download, upload, keptList, restore,
} = require("./harness");

// ---- pictures and stores

const kStorePath = "/home/objedit/objects";
const kKinds = ["wall", "floor", "player"];
const kKindButtons = { wall: [250, 245], floor: [320, 245], player: [410, 245] };
const kPaletteButtons = { red: [360, 25], green: [200, 25], yellow: [520, 80], blue: [120, 25] };
const kColours = { red: 4, green: 2, yellow: 14, blue: 1 };

const blank = () => new Array(kCells).fill(0);

// A picture with `colour` in cell (column, row).
function picture(colour, column, row) {
  const cells = blank();
  cells[column * 12 + row] = kColours[colour];
  return cells;
}

// The store text of pictures by kind, the others black.
function store({ wall = blank(), floor = blank(), player = blank() }) {
  return storeText([wall, floor, player]).toString();
}

// A picture kept on its own: the same in all three places.
function keptPicture(cells) {
  return storeText([cells, cells, cells]).toString();
}

// ---- the storage as it is, read from IndexedDB itself

// Every file record of the page's storage: { path: text }.
async function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("/home/objedit");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      const files = {};
      if (!db.objectStoreNames.contains("FILE_DATA")) {
        db.close();
        resolve(files);
        return;
      }
      const transaction = db.transaction("FILE_DATA", "readonly");
      transaction.objectStore("FILE_DATA").openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) return;
        if (cursor.value && ArrayBuffer.isView(cursor.value.contents))
          files[cursor.key] = new TextDecoder().decode(cursor.value.contents);
        cursor.continue();
      };
      transaction.oncomplete = () => {
        db.close();
        resolve(files);
      };
    };
  }));
}

// The history entries in the storage, oldest first: { name, text }.
function historyEntries(files) {
  return Object.keys(files).filter((key) => /\/history\/[^/]+\/\d{8}T[^/]*$/.test(key)).sort()
    .map((key) => ({ name: key.slice(key.lastIndexOf("/") + 1), text: files[key] }));
}

function describe(files) {
  return Object.keys(files).sort().map((key) => `  ${key} (${files[key].length} bytes)`).join("\n");
}

// ---- driving a tab

async function openTab(browser) {
  const page = await open(browser, shared.url);
  return new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
}

// A stroke: a colour picked, then a press and release in cell (column, row).
async function stroke(session, colour, column, row) {
  await session.page.bringToFront();  // a tab takes input only in front
  await session.click(...kPaletteButtons[colour]);
  await session.click(282 + 5 * column, 290 + 5 * row);
}

async function waitEnded(page) {
  await page.waitForFunction(() => document.body.dataset.ended !== undefined,
                             { timeout: kWait, polling: 50 });
}

// From the editor: a key, then the kind pressed; waits for the flow's end.
async function saveAs(session, kind) {
  await session.page.bringToFront();
  await session.key("a");
  await session.press(...kKindButtons[kind]);
  await waitEnded(session.page);
  await session.page.mouse.up();
}

async function newPicture(session) {
  await session.page.bringToFront();
  await session.click(300, 152);
}

// One DevTools session a page, kept: the quota it sets lasts as long as it.
const cdpSessions = new WeakMap();
async function cdp(page, method, params) {
  if (!cdpSessions.has(page)) cdpSessions.set(page, await page.createCDPSession());
  return cdpSessions.get(page).send(method, params);
}

const origin = () => new URL(shared.url).origin;

// Sets the origin's quota to one byte, and waits until the browser applies
// it: until a write to the page's database (under a key outside its files)
// is refused as over the quota. Chromium applies it only to an origin that
// has written nothing yet in this run.
async function fillStorage(page) {
  await cdp(page, "Storage.overrideQuotaForOrigin", { origin: origin(), quotaSize: 1 });
  await page.waitForFunction(() => new Promise((resolve) => {
    const request = indexedDB.open("/home/objedit");
    request.onerror = () => resolve(false);
    request.onsuccess = () => {
      const db = request.result;
      const transaction = db.transaction("FILE_DATA", "readwrite");
      transaction.objectStore("FILE_DATA").put(new Uint8Array(4096), `/quota-probe/${Math.random()}`);
      transaction.oncomplete = () => {
        db.close();
        resolve(false);
      };
      transaction.onabort = () => {
        db.close();
        resolve(transaction.error && transaction.error.name === "QuotaExceededError");
      };
    };
  }), { timeout: kWait, polling: 200 });
}

// `step`, which must answer within `ms`: a storage that never answers
// would leave it waiting for good.
async function within(ms, step, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([step, late]);
  } finally {
    clearTimeout(timer);
  }
}

// ---- the cases

// A store in place before the tabs open, so that a save has one to replace.
const kFirstStore = store({ player: picture("green", 5, 5) });
// What A saves: a red cell in the wall.
const kWallOfA = picture("red", 1, 0);

// Tab B opens before tab A saves, then B strokes and ends in one of these
// ways; in every way A's save stays in the store, and the history keeps the
// store A replaced and B's picture.
const kTabHistories = [
  { name: "B strokes and its tab is closed", end: async (b) => b.page.close(),
    store: store({ wall: kWallOfA, player: picture("green", 5, 5) }),
    bPicture: "unsaved" },
  { name: "B strokes and saves the floor", end: async (b) => saveAs(b, "floor"),
    store: store({ wall: kWallOfA, floor: picture("yellow", 3, 4), player: picture("green", 5, 5) }),
    bPicture: "in the store" },
  { name: "B strokes and leaves the save dialog by a key", end: async (b) => {
      await b.key("a");
      await b.key("q");
      await waitEnded(b.page);
    },
    store: store({ wall: kWallOfA, player: picture("green", 5, 5) }),
    bPicture: "discarded" },
];

for (const row of kTabHistories) {
  test(`tab B opened before tab A saves, then ${row.name}: A's save stays in the store and ` +
       "the history keeps what A replaced and B's picture", async () => {
    const browser = await launch(path.join(work, `profile-tabs-${kTabHistories.indexOf(row)}`));
    try {
      const first = await openTab(browser);
      assert.match(await upload(first.page, "objects", kFirstStore), /is now the store/);
      const b = await openTab(browser);   // its memory holds the first store
      await newPicture(b);
      const a = await openTab(browser);
      await newPicture(a);
      await stroke(a, "red", 1, 0);
      await saveAs(a, "wall");
      await stroke(b, "yellow", 3, 4);     // B's picture, kept after the stroke
      await row.end(b);

      const files = await storedFiles(first.page);
      assert.equal(files[kStorePath], row.store, `the store:\n${describe(files)}`);
      const entries = historyEntries(files);
      const listing = entries.map((e) => e.name).join("\n");
      assert.ok(entries.some((e) => e.name.endsWith("-before-save") && e.text === kFirstStore),
                `the store A replaced is not kept:\n${listing}`);
      const bCells = picture("yellow", 3, 4);
      const bKept = entries.filter((e) => e.text === keptPicture(bCells));
      if (row.bPicture === "in the store") {
        assert.equal(bKept.length, 0, `B's unsaved entry outlived its save:\n${listing}`);
      } else {
        assert.equal(bKept.length, 1, `B's picture is kept once:\n${listing}`);
        assert.match(bKept[0].name, new RegExp(`-${row.bPicture}$`), listing);
      }
      assert.ok(!entries.some((e) => /-unsaved/.test(e.name) && e.text === keptPicture(kWallOfA)),
                `A's unsaved entry outlived its save:\n${listing}`);
    } finally {
      await end(browser);
    }
  });
}

test("two tabs each with an unsaved stroke, the browser killed: both pictures are kept and " +
     "put back", async () => {
  const profile = path.join(work, "profile-killed-tabs");
  let browser = await launch(profile);
  try {
    const a = await openTab(browser);
    const b = await openTab(browser);
    await newPicture(a);
    await newPicture(b);
    await stroke(a, "red", 1, 0);
    await stroke(b, "blue", 7, 7);
    await crash(browser);
  } finally {
    kill(browser);
  }
  browser = await launch(profile);
  try {
    const page = (await openTab(browser)).page;
    const listed = await keptList(page);
    const unsaved = listed.split("\n").filter((line) => /unsaved/.test(line));
    assert.equal(unsaved.length, 2, `both tabs' pictures listed:\n${listed}`);
    // newest first: B's stroke came last
    const number = (line) => Number(line.trim().split(/\s+/)[0]);
    // a picture of no kind, put back without one, is told where to choose it
    const before = await page.$$eval("#lines div", (lines) => lines.length);
    await restore(page, number(unsaved[0]), "");
    assert.equal(await page.$$eval("#lines div", (lines, count) =>
                                     lines.slice(count).map((l) => l.textContent).join("\n"), before),
                 `objedit: entry ${number(unsaved[0])} is a picture that was never given a kind: ` +
                 `choose where it goes in Put back's "as" menu`);
    await restore(page, number(unsaved[0]), "floor");
    const again = (await keptList(page)).split("\n").filter((line) => /unsaved/.test(line));
    await restore(page, number(again[1]), "wall");
    const downloads = fs.mkdtempSync(path.join(work, "downloads."));
    const bytes = (await downloadStore(page, downloads)).toString();
    assert.equal(bytes, store({ wall: picture("red", 1, 0), floor: picture("blue", 7, 7) }),
                 `the store after both restores; the list was:\n${listed}`);
  } finally {
    await end(browser);
  }
});

test("Put back of an entry that is not there says so in the page's own words: no objtool " +
     "command, no path of the page's memory", async () => {
  const browser = await launch(path.join(work, "profile-put-back-lines"));
  try {
    const page = (await openTab(browser)).page;
    assert.equal(await restore(page, 1, ""), "objedit: objects: has no history to restore from");
    // the first store kept when the second replaces it
    assert.match(await upload(page, "objects", kFirstStore), /is now the store/);
    assert.match(await upload(page, "objects", store({ wall: kWallOfA })), /is now the store/);
    const listed = await keptList(page);
    assert.equal(listed.trim().split("\n").length, 1, `one entry kept:\n${listed}`);
    const absent = "19990101T000000.000000Z";  // a stamp that names no entry
    for (const [entry, kind] of [["9", ""], ["0", "wall"], [absent, ""], ["no-such-entry", "floor"]]) {
      assert.equal(await restore(page, entry, kind),
                   `objedit: objects: no entry ${entry} in its history; Kept pictures lists them`,
                   `Put back ${entry}`);
    }
    assert.equal(await restore(page, 1, ""), `objects: restored the store from the entry of ` +
                 `${listed.trim().split(/\s+/).slice(1, 3).join(" ")} (${listed.match(/before \S+/)[0]})`);
    const downloads = fs.mkdtempSync(path.join(work, "downloads."));
    assert.equal((await downloadStore(page, downloads)).toString(), kFirstStore, "the store put back");
  } finally {
    await end(browser);
  }
});

test("Put back of a kept store that the store's check finds damaged: it is put back, and the " +
     "line tells the damage and the Put back that undoes it in the page's own words", async () => {
  const browser = await launch(path.join(work, "profile-put-back-damaged"));
  try {
    const page = (await openTab(browser)).page;
    assert.match(await upload(page, "objects", kFirstStore), /is now the store/);
    assert.match(await upload(page, "objects", store({ wall: kWallOfA })), /is now the store/);
    const name = (await keptList(page)).trim().split(/\s+/).pop();
    // the entry's file, found by its name, given a first value that is no colour
    const key = Object.keys(await storedFiles(page)).find((file) => file.endsWith(`/${name}`));
    assert.ok(key, `no file of the entry ${name}`);
    const damaged = `16\n${kFirstStore.split("\n").slice(1).join("\n")}`;
    await page.evaluate((file, text) => Module.objeditFiles.put(file, 0o600, new TextEncoder().encode(text)),
                        key, damaged);
    const lines = await restore(page, 1, "");
    const listed = (await keptList(page)).trim().split("\n");
    assert.match(listed[0], /before restore/, listed.join("\n"));
    const undo = listed[0].trim().split(/\s+/).pop().slice(0, 23);
    assert.equal(lines.split("\n")[1], `objedit: objects: restored, but the entry ${name} is damaged ` +
                 `(1 problem); Kept pictures → Put back ${undo} undoes the restore`, lines);
    const downloads = () => fs.mkdtempSync(path.join(work, "downloads."));
    assert.equal((await downloadStore(page, downloads())).toString(), damaged, "the store put back");
    assert.equal(await restore(page, undo, ""),
                 `objects: restored the store from the entry of ${listed[0].trim().split(/\s+/).slice(1, 3).join(" ")} ` +
                 "(before restore)");
    assert.equal((await downloadStore(page, downloads())).toString(), store({ wall: kWallOfA }), "the store undone");
  } finally {
    await end(browser);
  }
});

test("after tab A saves, tab B's Download objects, sheet, Kept pictures and Open Object's " +
     "previews show A's save", async () => {
  const browser = await launch(path.join(work, "profile-reads"));
  try {
    const first = await openTab(browser);
    assert.match(await upload(first.page, "objects", kFirstStore), /is now the store/);
    const b = await openTab(browser);  // at the main menu, with the first store in memory
    const a = await openTab(browser);
    await newPicture(a);
    await stroke(a, "red", 1, 0);
    await saveAs(a, "wall");
    const want = store({ wall: kWallOfA, player: picture("green", 5, 5) });
    await b.page.bringToFront();

    const downloads = fs.mkdtempSync(path.join(work, "downloads."));
    assert.equal((await downloadStore(b.page, downloads)).toString(), want, "Download objects");

    const png = await download(b.page, downloads, "#download-sheet", "sheet.png");
    const red = await b.page.evaluate(async (base64) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext("2d").drawImage(image, 0, 0);
      return Array.from(canvas.getContext("2d").getImageData(1, 0, 1, 1).data.slice(0, 3));
    }, png.toString("base64"));
    assert.deepEqual(red, [...shared.palette.subarray(3 * 4, 3 * 4 + 3)], "the sheet's cell (1, 0)");

    const listed = await keptList(b.page);
    assert.match(listed, /^\s*1 .*before save/m, `Kept pictures lacks A's save:\n${listed}`);
    const lines = await b.page.$eval("#lines", (element) => element.textContent);
    assert.doesNotMatch(lines, /no history|errno|No such file/, lines);

    fs.writeFileSync(path.join(b.folder, "objects"), want);
    await b.click(300, 183);  // Open Object
    await b.look("B's open dialog previews A's save");
  } finally {
    await end(browser);
  }
});

test("with the storage busy, the main menu is drawn at once; a click on Open Object meanwhile " +
     "waits for the store and previews it", async () => {
  const browser = await launch(path.join(work, "profile-busy"));
  try {
    const holder = await openTab(browser);
    assert.match(await upload(holder.page, "objects", kFirstStore), /is now the store/);
    // The first tab keeps a write transaction on the storage going, which
    // holds every other tab's read back until it lets go. (Under 4 s in
    // all: past that a tab gives up on the storage.)
    await holder.page.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open("/home/objedit");
      request.onsuccess = () => {
        const files = request.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
        const busy = () => {
          if (!window.letGo) files.get("/home/objedit/objects").onsuccess = busy;
        };
        busy();
        resolve();
      };
    }));
    const heldSince = Date.now();
    const page = await browser.newPage();
    await page.goto(shared.url);
    await page.waitForFunction(() => window.Module && Module.objeditPage &&
                               Module.objeditPage.firstFrameAt !== undefined, { timeout: kWait });
    assert.ok(Date.now() - heldSince < 3000,
              `the main menu came ${Date.now() - heldSince} ms after the storage was held`);
    const b = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await b.look("the main menu, drawn while the storage is busy");
    const menu = await canvasIndices(page, shared.palette);
    await b.press(300, 183);  // Open Object
    await page.mouse.up();
    b.steps.push("move:300,183");
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await page.evaluate(() => Module.objeditStorage.mounted), false,
                 "the store was read in while the storage was held");
    screensEqual(await canvasIndices(page, shared.palette), menu,
                 "the main menu still: the click waits for the store");
    await holder.page.evaluate(() => { window.letGo = true; });
    assert.ok(Date.now() - heldSince < 3500, `the storage was held ${Date.now() - heldSince} ms`);
    await settled(page);
    fs.writeFileSync(path.join(b.folder, "objects"), kFirstStore);
    await b.look("the open dialog previews the stored pictures");
    assert.equal(await page.$eval("#lines", (element) => element.textContent), "");
  } finally {
    await end(browser);
  }
});

test("with the storage full, a stroke, a key and a save each answer within seconds, the line " +
     "names the full storage, and the picture downloads as a store", async () => {
  const browser = await launch(path.join(work, "profile-full"));
  try {
    const s = await openTab(browser);
    await fillStorage(s.page);
    await newPicture(s);
    await within(5000, stroke(s, "red", 1, 0), "the stroke");
    await stroke(s, "red", 2, 0);
    await s.page.waitForFunction(() => /full/.test(document.getElementById("status").textContent),
                                 { timeout: 5000 });
    await within(5000, s.key("a"), "the key");  // the save dialog waits for input
    await s.look("the save dialog, with the storage full");
    await s.press(...kKindButtons.wall);
    await s.page.waitForFunction(() => document.body.dataset.ended !== undefined,
                                 { timeout: 5000, polling: 50 });
    await s.page.mouse.up();
    const status = await s.page.$eval("#status", (element) => element.textContent);
    assert.match(status, /storage for this page is full/, status);
    const lines = await s.page.$eval("#lines", (element) => element.textContent);
    assert.match(lines, /objedit: .*(space|full)/i, `the save's line: ${lines}`);
    assert.equal(await s.page.$eval("#download-picture", (button) => button.hidden), false,
                 "no button offers the picture");
    assert.match(await within(5000, upload(s.page, "objects", kFirstStore), "the upload"),
                 /^objedit: the upload of objects failed: .*No space left on device/);
    const downloads = fs.mkdtempSync(path.join(work, "downloads."));
    const bytes = await download(s.page, downloads, "#download-picture", "objects");
    // the picture alone in all three places, or in the wall's place of the store
    const wall = picture("red", 1, 0);
    wall[2 * 12 + 0] = kColours.red;
    assert.equal(bytes.toString().split("\n").slice(0, kCells).join("\n") + "\n",
                 storeText([wall]).toString(), "the picture downloaded");
  } finally {
    await end(browser);
  }
});

test("the storage cleared while a picture is edited: the next save works without a reload",
     async () => {
  const browser = await launch(path.join(work, "profile-cleared"));
  try {
    const s = await openTab(browser);
    await newPicture(s);
    await stroke(s, "red", 1, 0);
    await saveAs(s, "wall");  // a store and a history to lose
    await s.page.evaluate(() => document.getElementById("start-again").click());
    await s.page.waitForNavigation();
    await s.page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(s.page);
    s.steps = [];
    await newPicture(s);
    await stroke(s, "yellow", 2, 2);
    await cdp(s.page, "Storage.clearDataForOrigin", { origin: origin(), storageTypes: "indexeddb" });
    await stroke(s, "yellow", 3, 3);
    await saveAs(s, "floor");
    const lines = await s.page.$eval("#lines", (element) => element.textContent);
    assert.equal(lines, "", "the save left a line");
    const cells = picture("yellow", 2, 2);
    cells[3 * 12 + 3] = kColours.yellow;
    const files = await storedFiles(s.page);
    assert.equal(files[kStorePath], store({ floor: cells }), `the store:\n${describe(files)}`);
  } finally {
    await end(browser);
  }
});

test("uploads follow the reader: a CR LF store is taken with check's note, a PNG is not a " +
     "store, a large refused file leaves no memory taken, and a damaged entry of the storage " +
     "is named and blocks no upload", async () => {
  const browser = await launch(path.join(work, "profile-uploads"));
  try {
    const s = await openTab(browser);
    assert.equal(await upload(s.page, "objects", kFirstStore), "objedit: objects is now the store");
    const crlf = kFirstStore.replace(/\n/g, "\r\n");
    assert.equal(await upload(s.page, "objects.txt", crlf),
                 "objedit: objects.txt is now the store; notes: line 1: CR LF line " +
                 "end; the editor ends lines with LF only (and 575 more)");
    let files = await storedFiles(s.page);
    assert.equal(files[kStorePath], crlf, "the store is the file as chosen");

    const png = Buffer.concat([Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"), Buffer.alloc(64)]);
    assert.match(await upload(s.page, "sheet.png", png), /^objedit: cannot open sheet\.png: not a store \(/);
    const short = kFirstStore.split("\n").slice(0, 300).join("\n") + "\nwall\n";
    assert.match(await upload(s.page, "short", short),
                 /^objedit: cannot open short: not a whole store, only 300 of the 576 values can be read \(line 301: "wall" is not a number/);

    const heap = () => s.page.evaluate(() => Module.HEAPU8.length);
    const before = await heap();
    assert.match(await upload(s.page, "large", Buffer.alloc(32 << 20, "x")), /not a store/);
    const after = await heap();
    assert.ok(after - before < (1 << 20), `the program's memory grew from ${before} to ${after} bytes`);

    // an entry of the history no file: named at the next start, and no obstacle
    const folder = Object.keys(files).find((key) => /\/history\/[^/]+\/store-path$/.test(key))
      .replace(/\/store-path$/, "");
    const damaged = `${folder}/20200101T000000.000000Z-before-save`;
    await s.page.evaluate((key) => new Promise((resolve) => {
      const request = indexedDB.open("/home/objedit");
      request.onsuccess = () => {
        const transaction = request.result.transaction("FILE_DATA", "readwrite");
        transaction.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100600, contents: "1\n2\n" }, key);
        transaction.oncomplete = () => {
          request.result.close();
          resolve();
        };
      };
    }), damaged);
    await s.page.reload();
    await s.page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(s.page);
    // named as Kept pictures names it, not by its path in the program's memory
    const lines = await s.page.$$eval("#lines div", (all) => all.map((line) => line.textContent));
    assert.ok(lines.includes("objedit: the browser's storage holds a damaged entry, left out: " +
                             "20200101T000000.000000Z-before-save"), lines.join("\n"));
    assert.equal(await upload(s.page, "objects", kFirstStore), "objedit: objects is now the store");
    files = await storedFiles(s.page);
    assert.equal(files[kStorePath], kFirstStore, "the store after the upload");
  } finally {
    await end(browser);
  }
});

test("130 saves, each after a stroke, leave no unsaved entry behind", async () => {
  const browser = await launch(path.join(work, "profile-many-saves"));
  try {
    const s = await openTab(browser);
    for (let save = 0; save < 130; ++save) {
      await newPicture(s);
      await stroke(s, "red", save % 16, Math.floor(save / 16) % 12);
      await saveAs(s, kKinds[save % 3]);
      await s.page.evaluate(() => document.getElementById("start-again").click());
      await s.page.waitForNavigation();
      await s.page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
      await settled(s.page);
    }
    const entries = historyEntries(await storedFiles(s.page));
    const listing = entries.map((e) => e.name).join("\n");
    assert.equal(entries.filter((e) => /-unsaved/.test(e.name)).length, 0, listing);
    // the bound of 100 counts the tab's own unsaved entry while a save keeps
    // the store it replaces, so one fewer is left once that entry goes
    assert.ok(entries.length >= 99, `only ${entries.length} entries kept:\n${listing}`);
  } finally {
    await end(browser);
  }
});

run();
