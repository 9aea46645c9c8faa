// objedit's web page around the screen: after any of the page's buttons,
// or a click beside the screen, a key is the screen's again; the page says
// how the program ended; the first visit has its hint.
//
//   node page_test.js SITE HEADLESS_FRAME
"use strict";

const {
  assert, fs, path, site, work, kWait, kTypes, shared, test, run, serve, launch, end, open,
  settled, Session,
} = require("./harness");

// The editor of a new picture, on a page loaded afresh.
async function newPicture(page) {
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.objeditPage, { timeout: kWait });
  await settled(page);
  const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
  await session.click(300, 152);  // New Object
  return session;
}

test("after a click on each of the page's buttons, or beside the screen, Space opens the save " +
     "dialog from the editor", async () => {
  const browser = await launch(path.join(work, "profile-focus"));
  try {
    const page = await open(browser, shared.url);
    const buttons = await page.$$eval("#bar button", (all) =>
      all.filter((button) => button.offsetWidth > 0).map((button) => `#${button.id}`));
    assert.ok(buttons.length >= 4, `the page's buttons: ${buttons}`);
    const clicks = buttons.map((button) => ({ what: `a click on ${button}`, click: async () => {
      if (button === "#open-objects") {
        // the file chooser the button opens, dismissed without a file
        const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kWait }),
                                             page.click(button)]);
        await chooser.cancel();
      } else {
        await page.click(button);
      }
    } }));
    clicks.push({ what: "a click beside the screen", click: async () => {
      const box = await (await page.$("#screen")).boundingBox();
      await page.mouse.click(Math.max(1, box.x / 2), box.y + 10);
    } });
    for (const { what, click } of clicks) {
      const session = await newPicture(page);
      await click();
      await settled(page);
      if (what.endsWith("#press-key")) {
        // the key button is a key itself: the save dialog, then Space ends it
        session.steps.push("key", "idle");
        await session.look("the save dialog after the key button");
        await page.keyboard.press("Space");
        await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
        assert.equal(await page.$eval("#ended-line", (line) => line.textContent), "Ended without saving.");
      } else {
        await session.key("Space");
        await session.look(`the save dialog after ${what}`);
      }
      if (what.includes("#")) {
        assert.equal(await page.evaluate(() => document.activeElement.id), "screen",
                     `the keyboard's focus after ${what}`);
      }
    }
  } finally {
    await end(browser);
  }
});

test("the page's line once the program ended: saved as which kind, or not saved; the first " +
     "visit's hint only on the first visit", async () => {
  const browser = await launch(path.join(work, "profile-ended"));
  try {
    const page = await open(browser, shared.url);
    assert.ok(await page.$eval("#hint", (hint) => !hint.hidden && hint.offsetHeight > 0),
              "no hint on the first visit");
    const cases = [
      { what: "a press on wall", end: (session) => session.press(250, 245),
        line: "Saved as wall in this browser's store." },
      { what: "a press on player", end: (session) => session.press(390, 245),
        line: "Saved as player in this browser's store." },
      { what: "a key in the save dialog", end: (session) => session.key("a"),
        line: "Ended without saving." },
    ];
    for (const { what, end: ending, line } of cases) {
      const session = await newPicture(page);
      await session.key("a");  // the save dialog
      await ending(session);
      await page.waitForFunction(() => document.body.dataset.ended !== undefined, { timeout: kWait });
      if (what.startsWith("a press")) await page.mouse.up();
      assert.equal(await page.$eval("#ended-line", (element) => element.textContent), line,
                   `the line after ${what}`);
      assert.ok(await page.$eval("#hint", (hint) => hint.hidden), "the hint after the first visit");
    }
  } finally {
    await end(browser);
  }
});

test("a host that serves the program's code as any file still starts the page; one that " +
     "serves none gets a line", async () => {
  const anyType = await serve({ types: { ...kTypes, ".wasm": "application/octet-stream" } });
  const none = await serve({ drops: (name) => name.endsWith(".wasm") });
  const browser = await launch(path.join(work, "profile-hosts"));
  try {
    const page = await open(browser, `http://127.0.0.1:${anyType.address().port}/`);
    const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.look("the main menu, from code served as application/octet-stream");

    const broken = await browser.newPage();
    await broken.goto(`http://127.0.0.1:${none.address().port}/`);
    await broken.waitForFunction(() => document.getElementById("lines").textContent !== "",
                                 { timeout: kWait });
    await new Promise((resolve) => setTimeout(resolve, 500));  // room for a second line
    const lines = await broken.$$eval("#lines div", (all) => all.map((line) => line.textContent));
    assert.equal(lines.length, 1, lines.join("\n"));
    assert.match(lines[0], /^objedit could not be started: /);
  } finally {
    await end(browser);
    for (const server of [anyType, none]) {
      server.close();
      server.closeAllConnections();
    }
  }
});

test("the buttons' server and the level come after the first frame: a request made before " +
     "they arrive is answered once they have, and the level drawn; where they cannot be had, " +
     "a line, the upload let go, and the next press tries again", async () => {
  // the site's one module besides objedit.wasm, as the build named it
  const [deferred, ...others] = fs.readdirSync(site)
    .filter((name) => name.endsWith(".wasm") && name !== "objedit.wasm");
  assert.ok(deferred && others.length === 0, `the site's second module: ${deferred}, ${others}`);
  const isDeferred = (name) => name === `/${deferred}`;
  let release = null;
  const held = new Promise((resolve) => { release = resolve; });
  const late = await serve({ holds: (name) => (isDeferred(name) ? held : null) });
  let refuse = true;
  const failing = await serve({ drops: (name) => refuse && isDeferred(name) });
  const browser = await launch(path.join(work, "profile-deferred"));
  const keptList = (page) => page.$eval("#kept-list", (list) => list.textContent);
  const levelSize = (page) => page.$eval("#level-view", (view) => [view.width, view.height]);
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${late.address().port}/`);
    await page.waitForFunction(() => window.Module && Module.objeditPage &&
                               Module.objeditPage.firstFrameAt !== undefined, { timeout: kWait });
    await page.click("#kept-pictures");
    // the program takes input meanwhile, its passes leaving the request be
    const session = new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")));
    await session.press(300, 152);  // New Object
    await page.mouse.up();
    session.steps.push("move:300,152");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await keptList(page), "", "the kept pictures answered without their server");
    assert.deepEqual(await levelSize(page), [1, 1], "the level drawn without its code");
    release();
    await settled(page);
    assert.equal(await keptList(page), "objects has no history yet\n");
    assert.notDeepEqual(await levelSize(page), [1, 1], "the level not drawn once its code came");
    await session.look("the editor, opened before the buttons' server arrived");

    const broken = await open(browser, `http://127.0.0.1:${failing.address().port}/`);
    const kLine = /^objedit: the page's buttons and its level could not be loaded: /;
    assert.match(await broken.$eval("#lines", (lines) => lines.textContent), kLine);
    await broken.click("#kept-pictures");
    await settled(broken);
    assert.match(await keptList(broken), kLine);
    const upload = path.join(work, "upload-objects");
    fs.writeFileSync(upload, "0\n".repeat(192 * 3));
    const [chooser] = await Promise.all([broken.waitForFileChooser({ timeout: kWait }),
                                         broken.click("#open-objects")]);
    await chooser.accept([upload]);
    await broken.waitForFunction((before) => document.getElementById("lines").children.length > before,
                                 { timeout: kWait },
                                 await broken.$eval("#lines", (lines) => lines.children.length));
    await settled(broken);
    assert.match(await broken.$eval("#lines", (lines) => lines.lastElementChild.textContent), kLine);
    assert.equal(await broken.evaluate(() => Module.objeditFiles.stand("/tmp/upload-1")), -1,
                 "the upload kept in the program's memory");
    refuse = false;
    await broken.click("#kept-pictures");  // closed
    await broken.click("#kept-pictures");
    await settled(broken);
    assert.equal(await keptList(broken), "objects has no history yet\n");
    assert.notDeepEqual(await levelSize(broken), [1, 1], "the level not drawn once its code came");
  } finally {
    await end(browser);
    for (const server of [late, failing]) {
      server.close();
      server.closeAllConnections();
    }
  }
});

run();
