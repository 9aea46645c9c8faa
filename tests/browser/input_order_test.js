// objedit's web version in headless Chromium: a stroke and the key pressed
// after it, dispatched in one task of the page, reach objedit together, as
// when the page falls behind the hand. The stroke is painted whole before
// the key opens the save dialog, and the dialog sees none of it.
//
//   node input_order_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, work, kWait, kCells, shared, test, run,
  launch, end, open, settled, Session, storeText, downloadStore,
} = require("./harness");

// The middle of cell (c, 0) of the editor's canvas.
const cellMiddle = (c) => [282 + 5 * c, 290];

test("a stroke and the key after it in one task: the stroke is painted whole, the save dialog " +
     "sees only what came after the key", async () => {
  const profile = path.join(work, "profile-input-order");
  const reference = fs.mkdtempSync(path.join(work, "reference."));
  const downloads = fs.mkdtempSync(path.join(work, "downloads."));
  const browser = await launch(profile);
  try {
    const page = await open(browser, shared.url);
    const session = new Session(page, shared.palette, reference);
    await session.click(300, 152);  // New Object
    await session.click(360, 25);   // red, palette button 4
    await session.look("the editor, red picked");

    // the stroke's moves with the button held, its release, then a key: all
    // queued before objedit runs again
    const points = [];
    for (let c = 0; c < 16; ++c) points.push(await session.point(...cellMiddle(c)));
    await page.evaluate((points) => {
      const canvas = document.getElementById("screen");
      const move = ([x, y], buttons) => canvas.dispatchEvent(new PointerEvent("pointermove", {
        clientX: x, clientY: y, buttons, bubbles: true, pointerId: 1, isPrimary: true }));
      for (const point of points) move(point, 1);
      move(points[points.length - 1], 0);
      canvas.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    }, points);
    await settled(page);
    for (let c = 0; c < 16; ++c) session.steps.push(`press:${cellMiddle(c).join(",")}`);
    session.steps.push(`move:${cellMiddle(15).join(",")}`, "key", "idle");
    await session.look("the save dialog as it opens, nothing of the stroke in it");

    await session.press(250, 245);  // wall: saves at the press and ends
    await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
    await page.mouse.up();  // after the end: taken by nothing
    assert.equal(await page.evaluate(() => document.body.dataset.ended), "0", "the flow's status");
    const painted = new Array(kCells).fill(0);
    for (let c = 0; c < 16; ++c) painted[c * 12] = 4;
    const want = storeText([painted, new Array(kCells).fill(0), new Array(kCells).fill(0)]);
    assert.ok((await downloadStore(page, downloads)).equals(want), "every cell of the stroke saved");
  } finally {
    await end(browser);
  }
});

run();
