// What the web version's history keeps while another tab fills it: two
// tabs each with an unsaved stroke, 101 uploads in a third, then the
// browser killed; the first tab's picture is listed and put back.
//
//   node retention_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, work, kWait, kCells, shared, test, run, launch, kill, crash, end, open,
  Session, storeText, downloadStore, upload, keptList, restore,
} = require("./harness");

const kPaletteButtons = { red: [360, 25], blue: [120, 25] };
const kColours = { red: 4, blue: 1, green: 2 };

// A picture with `colour` in cell (column, row), the rest black.
function picture(colour, column, row) {
  const cells = new Array(kCells).fill(0);
  cells[column * 12 + row] = kColours[colour];
  return cells;
}
const blank = () => new Array(kCells).fill(0);

async function openTab(browser) {
  const page = await open(browser, shared.url);
  return new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
}

// New Object, a colour, and a press and release in cell (column, row).
async function paint(session, colour, column, row) {
  await session.page.bringToFront();  // a tab takes input only in front
  await session.click(300, 152);
  await session.click(...kPaletteButtons[colour]);
  await session.click(282 + 5 * column, 290 + 5 * row);
}

test("two tabs with unsaved strokes, 101 uploads in a third, the browser killed: the first " +
     "tab's picture is put back", async () => {
  const profile = path.join(work, "profile-uploads");
  const stores = [storeText([picture("green", 2, 2), blank(), blank()]),
                  storeText([blank(), picture("green", 3, 3), blank()])];
  let browser = await launch(profile);
  try {
    const uploader = await openTab(browser);
    assert.match(await upload(uploader.page, "objects", stores[1]), /is now the store/);
    const a = await openTab(browser);
    const b = await openTab(browser);
    await paint(a, "red", 1, 0);
    await paint(b, "blue", 7, 7);
    await uploader.page.bringToFront();
    for (let number = 0; number < 101; ++number)
      assert.match(await upload(uploader.page, "objects", stores[number % 2]), /is now the store/);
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
    // newest first: A's stroke came first
    await restore(page, Number(unsaved[1].trim().split(/\s+/)[0]), "wall");
    const downloads = fs.mkdtempSync(path.join(work, "downloads."));
    const bytes = (await downloadStore(page, downloads)).toString();
    assert.equal(bytes, storeText([picture("red", 1, 0), blank(), blank()]).toString(),
                 `the store after the restore; the list was:\n${listed}`);
  } finally {
    await end(browser);
  }
});

run();
