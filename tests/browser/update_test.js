// objedit's web page across versions: a returning page starts from the
// files the service worker keeps, one build's set whole, never files of two
// builds together, even when the request for one file of a new build fails;
// and it starts at once on a network that never answers.
//
//   node update_test.js SITE HEADLESS_FRAME
"use strict";

const net = require("node:net");
const {
  assert, childProcess, fs, path, work, kWait, shared, test, run,
  serve, launch, end, settled, Session,
} = require("./harness");

const kSource = path.join(__dirname, "..", "..", "src", "web");
const kSite = path.resolve(process.argv[2]);

// A second build of the site: every file the page starts from marked as
// build 2 (the page, its scripts and style inside, with an attribute; the
// program's two modules with a custom section of that name), and its
// service worker written by the build's own script. Returns its folder and
// version.
function secondBuild() {
  const folder = fs.mkdtempSync(path.join(work, "build-2."));
  for (const name of fs.readdirSync(kSite)) fs.copyFileSync(path.join(kSite, name), path.join(folder, name));
  const edit = (name, change) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, change(fs.readFileSync(file)));
  };
  edit("index.html", (text) => Buffer.from(String(text).replace("<html", '<html data-build="2"')));
  const section = Buffer.from("objedit-build-2");
  for (const name of fs.readdirSync(folder).filter((file) => file.endsWith(".wasm"))) {
    edit(name, (bytes) => Buffer.concat([bytes, Buffer.from([0, section.length + 1, section.length]),
                                         section]));
  }
  childProcess.execFileSync("cmake", [`-DSITE=${folder}`,
                                      `-DTEMPLATE=${path.join(kSource, "service-worker.js.in")}`,
                                      "-P", path.join(kSource, "make_service_worker.cmake")]);
  const worker = fs.readFileSync(path.join(folder, "service-worker.js"), "utf8");
  return { folder, version: worker.match(/const kVersion = "(\w+)"/)[1] };
}

// Which build each file of the page came from: "1" or "2" for each.
function buildsOf(page) {
  return page.evaluate(async () => {
    const buildOf = async (name) => {
      const wasm = new Uint8Array(await (await fetch(name)).arrayBuffer());
      return new TextDecoder().decode(wasm.subarray(wasm.length - 32)).includes("objedit-build-2") ? "2" : "1";
    };
    return {
      "index.html": document.documentElement.dataset.build || "1",
      "objedit.wasm": await buildOf("objedit.wasm"),
      "the part loaded after the first frame": await buildOf(Module.objeditDeferredFile),
    };
  });
}

// Loads the page again and waits for the main menu's first frame.
async function reload(page) {
  await page.reload({ timeout: kWait });
  await page.waitForFunction(() => window.Module && Module.objeditPage &&
                                   Module.objeditPage.firstFrameAt !== undefined, { timeout: kWait });
  await settled(page);
}

async function expectBuild(page, build, what) {
  const builds = await buildsOf(page);
  for (const [name, got] of Object.entries(builds))
    assert.equal(got, build, `${what}: ${name} is of build ${got}: ${JSON.stringify(builds)}`);
  await new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")))
    .look(`${what}: the main menu`);
}

// Visits the page and loads it once more, so that its service worker
// keeps the files and answers the page's requests.
async function visit(browser, url) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.objeditPage &&
                                   Module.objeditPage.firstFrameAt !== undefined, { timeout: kWait });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await reload(page);
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
            "the service worker answers the page");
  return page;
}

// Asks the browser to look for a new version now and waits until it has
// been taken or given up.
async function lookForUpdate(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    while (registration.installing || registration.waiting || registration.active.state !== "activated")
      await new Promise((resolve) => setTimeout(resolve, 50));
  });
}

const setsKept = (page) => page.evaluate(() => caches.keys());

async function stop(server) {
  server.close();
  server.closeAllConnections();
  await new Promise((resolve) => server.once("close", resolve));
}

test("a new build whose .wasm fails to arrive: the page starts on the old build, then on the " +
     "new one, never on both, and offline after either", async () => {
  const second = secondBuild();
  let from = kSite;
  let dropped = null;
  const options = { from: () => from, drops: (name) => name === `/${dropped}` };
  let server = await serve(options);
  options.port = server.address().port;
  const url = `http://127.0.0.1:${options.port}/`;
  const browser = await launch(path.join(work, "profile-update"));
  try {
    const page = await visit(browser, url);
    await expectBuild(page, "1", "the first build");

    // the second build is out, but its .wasm cannot be had
    from = second.folder;
    dropped = "objedit.wasm";
    await reload(page);
    await expectBuild(page, "1", "with the second build's .wasm failing");
    await lookForUpdate(page);
    assert.ok(!(await setsKept(page)).includes(`objedit-site-${second.version}`),
              "a set without its .wasm was kept");
    await reload(page);
    await expectBuild(page, "1", "with the second build's .wasm failing, loaded again");

    await stop(server);
    await reload(page);
    await expectBuild(page, "1", "offline on the first build");
    server = await serve(options);

    // the whole second build can be had: taken while this page runs on
    // the first, shown from the next load
    dropped = null;
    await reload(page);
    await expectBuild(page, "1", "the load that finds the second build");
    await lookForUpdate(page);
    assert.ok((await setsKept(page)).includes(`objedit-site-${second.version}`),
              "the second build's set was not kept");
    await reload(page);
    await expectBuild(page, "2", "the load after the second build arrived");

    await stop(server);
    await reload(page);
    await expectBuild(page, "2", "offline on the second build");
  } finally {
    if (server.listening) await stop(server);
    await end(browser);
  }
});

test("a server that takes the connection and never answers: a returning page shows the main " +
     "menu from the kept files", async () => {
  const server = await serve();
  const port = server.address().port;
  const browser = await launch(path.join(work, "profile-silent"));
  const silent = net.createServer((socket) => socket.on("error", () => {}));
  const sockets = new Set();
  silent.on("connection", (socket) => sockets.add(socket));
  try {
    const page = await visit(browser, `http://127.0.0.1:${port}/`);
    await stop(server);
    await new Promise((resolve) => silent.listen(port, "127.0.0.1", resolve));
    await reload(page);
    await new Session(page, shared.palette, fs.mkdtempSync(path.join(work, "reference.")))
      .look("the main menu from a server that never answers");
  } finally {
    for (const socket of sockets) socket.destroy();
    silent.close();
    if (server.listening) await stop(server);
    await end(browser);
  }
});

run();
