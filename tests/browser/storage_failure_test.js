// The web version with a storage that refuses, is missing, never answers,
// is full or is deleted under the tab: the page opens, the picture can
// always be downloaded, a storage out of reach is waited for once, and the
// page's own lines and buttons carry out what they say.
//
//   node storage_failure_test.js SITE HEADLESS_FRAME OBJTOOL
"use strict";

const childProcess = require("node:child_process");
const zlib = require("node:zlib");

const {
  assert, fs, path, work, kWait, kCells, shared, test, run,
  launch, end, open, settled, Session, storeText, downloadStore, download, uploadFile, restore,
} = require("./harness");

const kKindButtons = { wall: [250, 245], floor: [320, 245], player: [410, 245] };
const kPaletteButtons = { red: [360, 25], green: [200, 25] };
const kColours = { red: 4, green: 2 };
const blank = () => new Array(kCells).fill(0);

// The picture of two red cells in the top row, painted by paint().
function painted() {
  const cells = blank();
  cells[1 * 12 + 0] = kColours.red;
  cells[2 * 12 + 0] = kColours.red;
  return cells;
}

// The first picture of a store's text (its wall place).
const firstPicture = (bytes) => bytes.toString().split("\n").slice(0, kCells).join("\n") + "\n";

// ---- driving a tab

function sessionOf(page) {
  return new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
}

async function stroke(session, colour, column, row) {
  await session.click(...kPaletteButtons[colour]);
  await session.click(282 + 5 * column, 290 + 5 * row);
}

// New Object, then two strokes.
async function paint(session) {
  await session.click(300, 152);
  await stroke(session, "red", 1, 0);
  await stroke(session, "red", 2, 0);
}

async function waitEnded(page) {
  await page.waitForFunction(() => document.body.dataset.ended !== undefined,
                             { timeout: kWait, polling: 50 });
}

async function saveAs(session, kind) {
  await session.key("a");
  await session.press(...kKindButtons[kind]);
  await waitEnded(session.page);
  await session.page.mouse.up();
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

async function pictureDownload(page) {
  assert.equal(await page.$eval("#download-picture", (button) => button.hidden), false,
               "no button offers the picture");
  return download(page, fs.mkdtempSync(path.join(work, "downloads.")), "#download-picture", "objects");
}

function fileOf(name, bytes) {
  const file = path.join(fs.mkdtempSync(path.join(work, "upload.")), name);
  fs.writeFileSync(file, bytes);
  return file;
}

const origin = () => new URL(shared.url).origin;

async function setQuota(page, bytes) {
  const cdp = await page.createCDPSession();
  await cdp.send("Storage.overrideQuotaForOrigin", { origin: origin(), quotaSize: bytes });
  return cdp;  // the quota lasts as long as its session
}

// ---- the storage made to fail, before the page's own scripts run

// Each stub counts the page's calls of indexedDB.open in window.storageOpens.
const kStubs = {
  missing: () => {
    window.storageOpens = 0;
    Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
  },
  throwing: () => {
    window.storageOpens = 0;
    IDBFactory.prototype.open = function () {
      ++window.storageOpens;
      throw new DOMException("The user denied permission to access the database.", "SecurityError");
    };
  },
  silent: () => {
    window.storageOpens = 0;
    // a request that never answers
    IDBFactory.prototype.open = function () {
      ++window.storageOpens;
      return {};
    };
  },
};

// Each way: `opens`, where given, is how many times the page may open the storage in
// all (once: never again after the first answer, or the first time limit).
// `said`: how the save's line says why, after "the browser's storage".
const kWays = [
  { name: "indexedDB missing", stub: "missing", opens: 0, said: "refused it" },
  { name: "indexedDB.open throwing", stub: "throwing", opens: 1, said: "refused it" },
  { name: "indexedDB.open never answering", stub: "silent", opens: 1, said: "did not answer" },
  { name: "no quota on a first visit", quota: "first", said: "(for this page is full|refused it)" },
  { name: "the quota full on a returning visit", quota: "returning", said: "for this page is full" },
];

async function startOn(browser, way) {
  if (way.quota === "returning") {
    // a first visit that saves and leaves the page's files kept
    const first = sessionOf(await open(browser, shared.url));
    await paint(first);
    await saveAs(first, "player");
    await first.page.evaluate(() => navigator.serviceWorker.ready);
    await first.page.close();
    // the quota applies from a browser's start on
    await end(browser);
    browser = await launch(way.profile);
  }
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  if (way.stub) await page.evaluateOnNewDocument(kStubs[way.stub]);
  if (way.quota) page.quotaSession = await setQuota(page, 1);
  await page.goto(shared.url);
  await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
  await settled(page);
  return { browser, page };
}

const kWhere = ["in the editor", "after a key and a press on wall in the save dialog"];

for (const way of kWays) {
  for (const where of kWhere) {
    test(`storage ${way.name}, ${where}: the page opens, "Download the picture" gives the ` +
         "strokes, and no step waits on the storage again", async () => {
      const profile = path.join(work, `profile-${kWays.indexOf(way)}-${kWhere.indexOf(where)}`);
      let browser = await launch(profile);
      try {
        const started = await startOn(browser, { ...way, profile });
        browser = started.browser;
        const s = sessionOf(started.page);
        await s.look("the main menu opens");
        await paint(s);
        await s.look("the editor with the strokes");
        if (where !== kWhere[0]) {
          await saveAs(s, "wall");
          const ended = await text(s.page, "#ended-line");
          assert.match(ended, /only in this tab.*Download the picture/, ended);
          const lines = await text(s.page, "#lines");
          assert.match(lines, new RegExp("objedit: could not save the picture: objects: the browser's " +
                                         `storage ${way.said}`), lines);
          assert.doesNotMatch(lines, /to disk/, lines);
          // the history is named as the page's, not by a path in its memory
          assert.match(lines, /it could not be kept in the history either: this browser's kept pictures: /, lines);
          assert.doesNotMatch(lines, /\/home\//, lines);
        }
        const status = await text(s.page, "#status");
        assert.match(status, /not kept in the browser's storage: .+\. It is kept in this tab/, status);
        assert.doesNotMatch(status, /TypeError|undefined|\(\w+Error\)/, status);
        const bytes = await pictureDownload(s.page);
        assert.equal(firstPicture(bytes), storeText([painted()]).toString(),
                     "the downloaded store's wall picture");
        if (way.opens !== undefined) {
          assert.equal(await s.page.evaluate(() => window.storageOpens), way.opens,
                       "the page asked the storage again after its first failure");
        }
      } finally {
        await end(browser);
      }
    });
  }
}

test("a storage that did not answer is asked again once another tab stores something: the " +
     "next stroke is kept there", async () => {
  const browser = await launch(path.join(work, "profile-back"));
  try {
    const page = await browser.newPage();
    // the storage silent until the test lets it answer
    await page.evaluateOnNewDocument(() => {
      window.storageOpens = 0;
      window.storageSilent = true;
      const own = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (...args) {
        ++window.storageOpens;
        return window.storageSilent ? {} : own.apply(this, args);
      };
    });
    await page.goto(shared.url);
    await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(page);
    const a = sessionOf(page);
    await paint(a);
    assert.match(await text(page, "#status"), /did not answer/);
    await page.evaluate(() => { window.storageSilent = false; });
    await stroke(a, "green", 3, 3);
    assert.equal(await page.evaluate(() => window.storageOpens), 1, "asked again before it was told");

    const b = await open(browser, shared.url);
    assert.match(await uploadFile(b, fileOf("objects", kStore)), /is now the store/);
    await page.bringToFront();
    await stroke(a, "green", 4, 4);
    await page.waitForFunction(() => /keeps the pictures again/.test(document.getElementById("status").textContent),
                               { timeout: kWait });
    const cells = painted();
    cells[3 * 12 + 3] = kColours.green;
    cells[4 * 12 + 4] = kColours.green;
    const kept = await b.evaluate(() => Module.objeditStorage.readStored("objects").then(() =>
      new Promise((resolve) => {
        const request = indexedDB.open("/home/objedit");
        request.onsuccess = () => {
          const found = [];
          const files = request.result.transaction("FILE_DATA").objectStore("FILE_DATA");
          files.openCursor().onsuccess = (event) => {
            const cursor = event.target.result;
            if (!cursor) {
              resolve(found);
              return;
            }
            if (/-unsaved$/.test(cursor.key)) found.push(new TextDecoder().decode(cursor.value.contents));
            cursor.continue();
          };
        };
      })));
    assert.deepEqual(kept, [storeText([cells, cells, cells]).toString()], "the unsaved picture kept");
  } finally {
    await end(browser);
  }
});

test("the database deleted by a second tab: the first tab says so, keeps its picture for " +
     "download, and its next save writes a new store", async () => {
  const browser = await launch(path.join(work, "profile-deleted"));
  try {
    const a = sessionOf(await open(browser, shared.url));
    await paint(a);
    await saveAs(a, "player");  // a store to lose
    await a.page.evaluate(() => document.getElementById("start-again").click());
    await a.page.waitForNavigation();
    await a.page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(a.page);
    a.steps = [];
    await paint(a);
    const b = await browser.newPage();
    await b.goto(shared.url + "service-worker.js");  // the same origin, without the program
    assert.equal(await b.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.deleteDatabase("/home/objedit");
      request.onsuccess = () => resolve("deleted");
      request.onerror = () => resolve(String(request.error));
    })), "deleted");
    await a.page.bringToFront();
    await a.page.waitForFunction(() => /cleared or deleted/.test(document.getElementById("status").textContent),
                                 { timeout: kWait });
    assert.equal(firstPicture(await pictureDownload(a.page)), storeText([painted()]).toString(),
                 "the picture downloaded");
    await saveAs(a, "floor");
    const stored = await downloadStore(a.page, fs.mkdtempSync(path.join(work, "downloads.")));
    assert.equal(stored.toString(), storeText([blank(), painted(), blank()]).toString(),
                 "the new store holds the floor alone");
  } finally {
    await end(browser);
  }
});

// A store as the editor writes it: one green cell in the player.
const kStore = (() => {
  const player = blank();
  player[5 * 12 + 5] = kColours.green;
  return storeText([blank(), blank(), player]);
})();

for (const mb of [64, 256]) {
  test(`a store followed by ${mb} MB is refused unread, and the page's memory stays as it was`,
       async () => {
    const browser = await launch(path.join(work, `profile-upload-${mb}`));
    try {
      const page = await browser.newPage();
      // every read of a chosen file, counted
      await page.evaluateOnNewDocument(() => {
        window.fileReads = 0;
        for (const name of ["arrayBuffer", "text", "stream", "slice"]) {
          const own = Blob.prototype[name];
          Blob.prototype[name] = function (...args) {
            ++window.fileReads;
            return own.apply(this, args);
          };
        }
      });
      await page.goto(shared.url);
      await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
      await settled(page);
      const file = path.join(fs.mkdtempSync(path.join(work, "upload.")), "large");
      fs.writeFileSync(file, kStore);
      fs.appendFileSync(file, Buffer.alloc(mb << 20, "7"));
      const heap = () => page.evaluate(() => Module.HEAPU8.length);
      const before = await heap();
      const lines = await uploadFile(page, file);
      fs.rmSync(file);
      assert.equal(lines, `objedit: cannot open large: not a store, at ${mb + 1} MB: a store is never ` +
                          "larger than 1 MB, and the page reads no larger file");
      assert.equal(await page.evaluate(() => window.fileReads), 0, "the file was read");
      assert.equal(await heap(), before, "the program's memory grew");
      const files = await page.evaluate(() => Module.objeditFiles.list("/home/objedit").length);
      assert.equal(files, 0, "the upload left files in memory");
    } finally {
      await end(browser);
    }
  });
}

test("after an upload, the entry its line names, typed into Put back as printed, gives the old " +
     "store back", async () => {
  const browser = await launch(path.join(work, "profile-hint"));
  try {
    const page = await open(browser, shared.url);
    // a store with text after its values, which the next upload drops
    const old = Buffer.concat([kStore, Buffer.from("a note\n")]);
    assert.match(await uploadFile(page, fileOf("old", old)), /^objedit: old is now the store/);
    const lines = await uploadFile(page, fileOf("objects", storeText([blank(), blank(), blank()])));
    const hint = lines.match(/Kept pictures → Put back (\S+) gives the old store back$/);
    assert.ok(hint, lines);
    assert.doesNotMatch(lines, /objtool|\/home\//, lines);
    await page.click("#kept-pictures");
    await page.$eval("#restore-entry", (input) => { input.value = ""; });
    await page.type("#restore-entry", hint[1]);
    await page.select("#restore-kind", "");
    const before = await page.$$eval("#lines div", (all) => all.length);
    await page.click("#restore button");
    await page.waitForFunction((count) => document.querySelectorAll("#lines div").length > count,
                               { timeout: kWait }, before);
    const stored = await downloadStore(page, fs.mkdtempSync(path.join(work, "downloads.")));
    assert.equal(stored.toString(), old.toString(), "the store after Put back");
    // the lines of what was done are not shown as errors
    assert.deepEqual(await page.$$eval("#lines div", (all) => all.map((line) => line.className)),
                     ["done", "done", "done"]);
  } finally {
    await end(browser);
  }
});

test("with the storage full, a Put back and an upload that would drop the store's text are " +
     "refused, and say why this browser's kept pictures could not keep it, naming no path",
     async () => {
  const profile = path.join(work, "profile-full-put-back");
  let browser = await launch(profile);
  try {
    // a first visit: a plain store, then one with text after its values,
    // which keeps the plain one as entry 1
    const first = await open(browser, shared.url);
    const plain = storeText([blank(), blank(), blank()]);
    assert.match(await uploadFile(first, fileOf("objects", plain)), /is now the store/);
    const noted = Buffer.concat([kStore, Buffer.from("a note\n")]);
    assert.match(await uploadFile(first, fileOf("noted", noted)), /^objedit: noted is now the store/);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.close();
    // the quota applies from a browser's start on
    await end(browser);
    browser = await launch(profile);
    const page = await browser.newPage();
    page.on("pageerror", (error) => console.error("page error:", error.message));
    page.quotaSession = await setQuota(page, 1);
    await page.goto(shared.url);
    await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(page);

    const unkept = "holds text from line 577 on that this save would drop, and its history could " +
                   "not keep a copy (this browser's kept pictures: the browser's storage for this " +
                   "page is full (No space left on device))";
    assert.equal(await restore(page, 1, ""), `objedit: objects: not restored: ${unkept}`);
    assert.equal(await uploadFile(page, fileOf("plain", plain)),
                 `objedit: the upload of plain failed: objects: ${unkept}`);
    const stored = await downloadStore(page, fs.mkdtempSync(path.join(work, "downloads.")));
    assert.equal(stored.toString(), noted.toString(), "the store after both were refused");
  } finally {
    await end(browser);
  }
});

// A PNG's chunks by type, IDAT joined: { IHDR, PLTE, IDAT, ... }.
function pngChunks(bytes) {
  assert.equal(bytes.subarray(0, 8).toString("hex"), "89504e470d0a1a0a", "a PNG signature");
  const chunks = {};
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    chunks[type] = chunks[type] ? Buffer.concat([chunks[type], data]) : data;
    at += 12 + length;
  }
  return chunks;
}

test("Download sheet.png gives the image objtool export writes for the same store: an 8-bit " +
     "indexed PNG, the same palette, the same pixels", async () => {
  const objtool = path.resolve(process.argv[4] || "");
  assert.ok(fs.existsSync(objtool), `no objtool at ${objtool}`);
  const browser = await launch(path.join(work, "profile-sheet"));
  try {
    const page = await open(browser, shared.url);
    // every colour once in each picture, in a different place
    const pictures = [0, 1, 2].map((kind) => Array.from({ length: kCells }, (_, i) => (i * 7 + kind * 5) % 16));
    const folder = fs.mkdtempSync(path.join(work, "sheet."));
    fs.writeFileSync(path.join(folder, "objects"), storeText(pictures));
    assert.match(await uploadFile(page, path.join(folder, "objects")), /is now the store/);
    const got = pngChunks(await download(page, fs.mkdtempSync(path.join(work, "downloads.")),
                                         "#download-sheet", "sheet.png"));
    childProcess.execFileSync(objtool, ["export", "-o", "export.png"], { cwd: folder, stdio: "ignore" });
    const want = pngChunks(fs.readFileSync(path.join(folder, "export.png")));
    assert.deepEqual(got.IHDR, want.IHDR, "the header: size, bit depth, colour type 3");
    assert.equal(got.IHDR[9], 3, "indexed colour");
    assert.deepEqual(got.PLTE, want.PLTE, "the palette");
    assert.equal(got.tRNS, undefined, "no transparency");
    assert.deepEqual(zlib.inflateSync(got.IDAT), zlib.inflateSync(want.IDAT), "the pixels, row by row");
  } finally {
    await end(browser);
  }
});

run();
