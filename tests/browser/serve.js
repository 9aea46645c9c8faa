// The site served on 127.0.0.1 as a static host serves it, and headless
// Chromium on a profile of the caller's: shared by the browser tests
// (harness.js) and the scripts that drive the page (scripts/measure-web*,
// scripts/web-*-screenshot, scripts/serve-web). puppeteer-core comes from
// this folder's node_modules (scripts/install-deps test), and is loaded
// only by launch(), so that serving alone needs nothing but node.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");

// the Content-Type of each file name ending; any other is
// application/octet-stream
const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                 ".wasm": "application/wasm", ".json": "application/json",
                 ".webmanifest": "application/manifest+json", ".png": "image/png" };

const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();

// Serves the folders of `sites` ({ PREFIX: FOLDER }): /PREFIX/NAME from
// that FOLDER, and with the prefix "" any other path from its folder; a
// FOLDER may be a function, asked at each request (another build of the
// site). A path ending in "/" is its index.html. Options:
//   port     0: any free one
//   types    the Content-Type of each file name ending
//   drops    a request it returns true for has its connection closed with
//            no answer
//   holds    a request it returns a promise for is answered once that
//            settles
//   gzip     answers gzip'd (-9) when the browser accepts it, each file
//            compressed once, ahead, so that compressing is no part of
//            the times
//   blank    also /blank.html, an empty page of the same origin
//   headers  more headers on every file's answer
// Resolves to the listening http.Server, or rejects with listen's error.
function serve(sites, { port = 0, types = kTypes, drops = () => false, holds = () => null,
                        gzip = false, blank = false, headers = {} } = {}) {
  const gzipped = new Map();
  const compressed = (file) => {
    if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
    return gzipped.get(file);
  };
  if (gzip) {
    for (const root of Object.values(sites)) {
      if (typeof root !== "string") continue;
      for (const name of fs.readdirSync(root)) {
        if (isFile(path.join(root, name))) compressed(path.join(root, name));
      }
    }
  }
  // the folder and the name within it that `name` asks for, or [] for none
  const folderFor = (name) => {
    const [, prefix, rest] = name.match(/^\/([^/]+)(\/.*)?$/) || [];
    if (prefix !== undefined && prefix !== "" && Object.hasOwn(sites, prefix)) return [sites[prefix], rest || "/"];
    return Object.hasOwn(sites, "") ? [sites[""], name] : [];
  };
  const server = http.createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const held = holds(name);
    if (held) await held;
    if (drops(name)) {
      request.socket.destroy();
      return;
    }
    if (blank && name === "/blank.html") {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<!doctype html><title>blank</title>");
      return;
    }
    const [from, within] = folderFor(name);
    const root = typeof from === "function" ? from() : from;
    const file = root && path.join(root, within.endsWith("/") ? within + "index.html" : within);
    if (!file || !file.startsWith(root) || !isFile(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const answer = { ...headers, "Content-Type": types[path.extname(file)] || "application/octet-stream" };
    let bytes;
    if (gzip && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      bytes = compressed(file);
      answer["Content-Encoding"] = "gzip";
    } else {
      bytes = fs.readFileSync(file);
    }
    response.writeHead(200, answer);
    response.end(bytes);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

// ---- the browser

// Chromium: $CHROMIUM, else the first chromium on PATH.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    const file = path.join(folder || ".", "chromium");
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch (error) { /* not here */ }
  }
  throw new Error("no chromium on PATH: install it (scripts/install-deps test) or set CHROMIUM");
}

// headless, and nothing fetched or started beside the pages asked for; the
// sandbox cannot start as root, where it is left off
function flags() {
  return ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
          "--disable-background-networking", "--disable-component-update", "--disable-sync",
          ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])];
}

// Starts headless Chromium on the profile folder `profile` (the caller's,
// fresh or the one a test started before), with the flags `more` beside
// its own, at `viewport` when given (else puppeteer's default).
async function launch(profile, more = [], { viewport } = {}) {
  const puppeteer = require("puppeteer-core");
  return puppeteer.launch({
    executablePath: chromium(), headless: true, args: [...flags(), ...more], userDataDir: profile,
    ...(viewport ? { defaultViewport: viewport } : {}),
  });
}

// Kills the browser's process group (puppeteer starts it as its own) by
// the browser's pid, at once: as a crash or a power cut would end it.
function kill(browser) {
  try {
    process.kill(-browser.process().pid, "SIGKILL");
  } catch (error) {
    if (error.code !== "ESRCH") throw error;
  }
}

// Ends the browser and every process of its group.
async function end(browser) {
  await browser.close().catch(() => {});
  kill(browser);
}

// A phone's page as the tests and the measurements see it: 390 x 844 CSS
// pixels at three device pixels each, touch only.
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// launch()'s flag for a desktop whose one pointer is a mouse: fine, and
// hovers. (Headless Chromium knows of no pointer at all, which the page
// takes as a touch screen, its targets magnified.) A page with touch
// emulated has a coarse one still.
const kMouse = "--blink-settings=primaryPointerType=4,availablePointerTypes=4," +
               "primaryHoverType=2,availableHoverTypes=2";

module.exports = { kTypes, kPhone, kMouse, serve, launch, kill, end };
