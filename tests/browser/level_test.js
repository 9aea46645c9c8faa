// The page's level beside the screen: a stroke shows in it at once, drawn
// by the program's level code; the map typed on the page survives a
// reload; a map that cannot be drawn gets its one line.
//
//   node level_test.js SITE HEADLESS_FRAME
"use strict";

const { assert, fs, path, work, kWait, shared, test, run, launch, end, open, settled, Session } =
  require("./harness");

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
