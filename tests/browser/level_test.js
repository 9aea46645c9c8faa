// The page's level beside the screen: a stroke shows in it at once, drawn
// by the program's level code, and the moves of a stroke read and draw
// nothing; the see-through colour chosen on the page gives the pixels
// objtool level --transparent gives; the map typed on the page survives a
// reload; a map that cannot be drawn gets its one line.
//
//   node level_test.js SITE HEADLESS_FRAME
"use strict";

const { assert, childProcess, fs, path, work, kWait, kCells, shared, test, run, launch, end, open,
        settled, Session, storeText, upload } = require("./harness");
const zlib = require("node:zlib");

// The level view as rows of hex digits, each pixel its palette index.
async function levelRows(page) {
  const { width, height, data } = await page.evaluate(() => {
    const view = document.getElementById("level-view");
    const pixels = view.getContext("2d").getImageData(0, 0, view.width, view.height).data;
    return { width: view.width, height: view.height, data: Array.from(pixels) };
  });
  const index = new Map();
  for (let i = 255; i >= 0; --i) {
    const p = shared.palette;
    index.set((p[3 * i] << 16) | (p[3 * i + 1] << 8) | p[3 * i + 2], i);
  }
  const rows = [];
  for (let y = 0; y < height; ++y) {
    let row = "";
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * width + x);
      const value = index.get((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
      row += value === undefined ? "?" : value < 16 ? value.toString(16).toUpperCase() : "?";
    }
    rows.push(row);
  }
  return rows;
}

async function typeMap(page, text) {
  await page.$eval("#level-map", (field, value) => {
    field.value = value;
    field.dispatchEvent(new Event("input"));
  }, text);
}

// An 8-bit indexed PNG as objtool writes it (rows unfiltered) as rows of
// hex digits.
function pngRows(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9]], [8, 3], "8-bit indexed");
    }
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const start = y * (width + 1);
    assert.equal(raw[start], 0, `row ${y} unfiltered`);
    rows.push(Array.from(raw.subarray(start + 1, start + 1 + width),
                         (value) => value.toString(16).toUpperCase()).join(""));
  }
  return rows;
}

const kBlack = "0".repeat(16);

test("a new picture's stroke shows at once in its 3 x 3 block beside the level", async () => {
  const browser = await launch(path.join(work, "profile-stroke"));
  try {
    const page = await open(browser, shared.url);
    await typeMap(page, "#.\n");
    const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.click(300, 152);   // New Object
    const before = await levelRows(page);
    assert.equal(before.length, 12, "the new picture has no block before its first stroke");
    await session.click(287, 290);   // cell (1, 0), white
    await settled(page);
    const rows = await levelRows(page);
    assert.equal(rows.length, 3 * 12);
    assert.equal(rows[0].length, (2 + 1 + 3) * 16);
    // the map (no store yet: black), the empty column, then the block
    const tile = ["0F" + "0".repeat(14), ...Array(11).fill(kBlack)];
    for (let y = 0; y < 36; ++y) {
      assert.equal(rows[y], kBlack.repeat(3) + tile[y % 12].repeat(3), `row ${y}`);
    }
  } finally {
    await end(browser);
  }
});

test("the moves of a stroke neither read nor draw the level; its release draws it once, every " +
     "cell the stroke crossed in it", async () => {
  const browser = await launch(path.join(work, "profile-moves"));
  try {
    const page = await open(browser, shared.url);
    await typeMap(page, "#\n");
    const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.click(300, 152);   // New Object
    await session.click(282, 290);   // cell (0, 0): the picture has a block
    // the program asks for the see-through colour once each time it read
    // the pictures, and has the page show the level when it changed
    await page.evaluate(() => {
      const level = Module.objeditLevel;
      const counts = window.levelCounts = { read: 0, drawn: 0 };
      const transparent = level.transparent;
      const show = level.show;
      level.transparent = () => { ++counts.read; return transparent(); };
      level.show = (...drawn) => { ++counts.drawn; return show(...drawn); };
    });
    const counts = () => page.evaluate(() => ({ ...window.levelCounts }));
    await session.press(282, 300);   // cell (0, 2)
    await settled(page);
    for (let column = 1; column < 6; ++column) await session.move(282 + 5 * column, 300);
    assert.deepEqual(await counts(), { read: 0, drawn: 0 }, "the stroke's press and moves");
    await session.release(282 + 25, 300);
    assert.deepEqual(await counts(), { read: 1, drawn: 1 }, "the stroke's release");
    // the new picture's block beside the one-wall map, once per copy
    const rows = await levelRows(page);
    const row2 = "0".repeat(16 + 16) + ("F".repeat(6) + "0".repeat(10)).repeat(3);
    for (const y of [2, 14, 26]) assert.equal(rows[y], row2, `row ${y}`);
    assert.equal(rows[0], "0".repeat(32) + ("F" + "0".repeat(15)).repeat(3));
    // moving alone reads nothing either
    for (let x = 100; x < 160; x += 10) await session.move(x, 100);
    assert.deepEqual(await counts(), { read: 1, drawn: 1 }, "moves without a stroke");
  } finally {
    await end(browser);
  }
});

test("the see-through colour chosen on the page gives the level objtool level --transparent " +
     "draws from the same store and map", async () => {
  const objtool = path.resolve(process.argv[4] || "");
  assert.ok(fs.existsSync(objtool), `no objtool at ${objtool}`);
  const browser = await launch(path.join(work, "profile-transparent"));
  try {
    const page = await open(browser, shared.url);
    // every colour in each picture, each in its own places
    const pictures = [0, 1, 2].map((kind) => Array.from({ length: kCells },
                                                         (_, i) => (i * (kind + 5) + kind * 3) % 16));
    const folder = fs.mkdtempSync(path.join(work, "transparent."));
    fs.writeFileSync(path.join(folder, "objects"), storeText(pictures));
    const map = "@.\n#@#\n";
    fs.writeFileSync(path.join(folder, "map"), map);
    await typeMap(page, map);
    await upload(page, "objects", storeText(pictures));
    await settled(page);
    const drawn = {};
    for (const colour of ["-1", "3", "12"]) {
      await page.select("#level-transparent", colour);
      await settled(page);
      drawn[colour] = await levelRows(page);
      const options = colour === "-1" ? [] : ["--transparent", colour];
      childProcess.execFileSync(objtool, ["level", "--map", "map", ...options, "-o", "level.png"],
                                { cwd: folder, stdio: "ignore" });
      assert.deepEqual(drawn[colour], pngRows(fs.readFileSync(path.join(folder, "level.png"))),
                       `see-through colour ${colour}`);
    }
    // the player's pixels of that colour are the floor's; all others its own
    const hex = (value) => value.toString(16).toUpperCase();
    for (const colour of [3, 12]) {
      for (let y = 0; y < 12; ++y) {
        for (let x = 0; x < 16; ++x) {
          const own = pictures[2][x * 12 + y];
          const want = own === colour ? pictures[1][x * 12 + y] : own;
          assert.equal(drawn[colour][y][x], hex(want), `colour ${colour}, pixel (${x}, ${y})`);
        }
      }
      assert.notDeepEqual(drawn[colour], drawn["-1"]);
    }
    assert.equal(await page.$eval("#level-transparent", (field) => field.value), "12");
  } finally {
    await end(browser);
  }
});

test("a map typed on the page is the level's after a reload", async () => {
  const browser = await launch(path.join(work, "profile-reload"));
  try {
    const page = await open(browser, shared.url);
    const first = await page.$eval("#level-map", (field) => field.value);
    assert.match(first, /^#+\n#\.+#\n/, "the default map in the field");
    await typeMap(page, "@.\n#\n");
    await settled(page);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
    await settled(page);
    assert.equal(await page.$eval("#level-map", (field) => field.value), "@.\n#\n");
    const rows = await levelRows(page);
    assert.equal(rows.length, 2 * 12);
    assert.equal(rows[0].length, 2 * 16);
    assert.equal(await page.$eval("#level-view", (view) => view.getAttribute("aria-label")),
                 "The level: wall, floor and player drawn together from the map");
  } finally {
    await end(browser);
  }
});

test("a map that cannot be drawn gets its one line, gone once it can", async () => {
  const browser = await launch(path.join(work, "profile-refused"));
  try {
    const page = await open(browser, shared.url);
    await typeMap(page, "#.\n.x\n");
    const line = () => page.$eval("#level-line", (p) => ({ hidden: p.hidden, text: p.textContent }));
    assert.deepEqual(await line(), {
      hidden: false,
      text: "line 2, column 2: \"x\" is not a map's character (# wall, . floor, @ player on a " +
            "floor, space nothing)",
    });
    await typeMap(page, "#.\n.#\n");
    assert.equal((await line()).hidden, true);
    assert.equal((await levelRows(page)).length, 2 * 12);
  } finally {
    await end(browser);
  }
});

run();
