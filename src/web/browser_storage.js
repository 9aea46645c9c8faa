// objedit's files in the browser's storage (IndexedDB), linked into
// objedit.js ahead of the program (--pre-js).
//
// The program works on files in memory (Module.objeditFiles, under the
// home folder). Each tab writes to the storage only what it changed itself:
// every file it made, replaced or removed since it last agreed with the
// storage is one record put or deleted, and nothing else. Another tab's
// files are never written over or removed by a tab that merely had an old
// copy. Before a save (under the lock) and before every read the user sees,
// the files other tabs changed are read in again.
//
// (Written for emscripten's own JavaScript optimizer, which does not take
// destructuring.)
//
// The records have IDBFS's layout (a database named after the folder, the
// object store "FILE_DATA" keyed by path, { timestamp, mode, contents }),
// so that a store kept by earlier versions of the page is read as it is.
//
// Every wait on the storage ends: a transaction's abort and error are
// answers, and kTimeLimit is the last resort. A failure is told to the page
// (Module.objeditStorageNotice) in one line and answered to the program as
// a code, never as a wait without end.
Module.objeditStorage = (() => {
  const kStoreName = "FILE_DATA";
  const kVersion = 21;
  const kTimeLimit = 4000;  // ms for any one answer of the storage
  // the codes the program gets (file_system_web.cc)
  const kDone = 0;
  const kFull = 1;
  const kFailed = 2;

  let root = null;            // the home folder, and the database's name
  let db = null;              // the open connection, or null
  let cleared = false;        // the storage was cleared under an open connection
  let stale = true;           // others may have changed the storage since the last read
  let failing = false;        // the last write failed, and the page says so
  let lastStamp = 0;
  // What this tab and the storage last agreed on, by path: `local`, the
  // file in memory as it was then (null for a record never read in: a
  // damaged one), and `remote`, the record's timestamp.
  const known = new Map();
  // The bytes of the newest picture this tab wrote (a history entry of a
  // picture, or the store a save wrote), for the page to offer when the
  // storage fails; kept here, as a failed write may leave no file.
  let lastPicture = null;
  // one task on the storage at a time, in order
  let queue = Promise.resolve();
  const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("objedit-storage") : null;

  function serial(task) {
    const run = queue.then(task, task);
    queue = run.catch(() => {});
    return run;
  }

  function named(name, message) {
    const error = new Error(message || name);
    error.name = name;
    return error;
  }

  function notice(text, offerPicture) {
    if (Module.objeditStorageNotice) Module.objeditStorageNotice(text, offerPicture);
  }

  function line(text) {
    (Module.printErr || console.error)(text);
  }

  // ---- the connection

  function openDatabase() {
    return new Promise((resolve, reject) => {
      let request;
      try {
        request = indexedDB.open(root, kVersion);
      } catch (error) {
        reject(error);
        return;
      }
      let late = false;
      const timer = setTimeout(() => {
        late = true;
        reject(named("TimeoutError", "the storage did not open"));
      }, kTimeLimit);
      request.onupgradeneeded = () => {
        const opened = request.result;
        const store = opened.objectStoreNames.contains(kStoreName)
          ? request.transaction.objectStore(kStoreName)
          : opened.createObjectStore(kStoreName);
        if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => {
        clearTimeout(timer);
        const opened = request.result;
        if (late) {
          opened.close();
          return;
        }
        // the browser closes it when the site's data is cleared
        opened.onclose = () => {
          if (db !== opened) return;
          db = null;
          cleared = true;
          stale = true;
          notice("The browser's storage was cleared: the store and its kept pictures are gone " +
                 "from it; the picture on screen is kept again at the next stroke or save.", true);
        };
        opened.onversionchange = () => {
          opened.close();
          if (db === opened) db = null;
        };
        resolve(opened);
      };
      request.onerror = (event) => {
        clearTimeout(timer);
        event.preventDefault();
        reject(request.error || named("UnknownError"));
      };
    });
  }

  // Runs `fill(store)` in one transaction; resolves once it is complete,
  // rejects with the error once it is aborted, failed or out of time.
  function transactOn(connection, mode, fill, durability) {
    return new Promise((resolve, reject) => {
      let transaction;
      try {
        transaction = connection.transaction([kStoreName], mode, durability ? { durability } : undefined);
      } catch (error) {
        reject(error);
        return;
      }
      let over = false;
      const finish = (error) => {
        if (over) return;
        over = true;
        clearTimeout(timer);
        if (error) reject(error);
        else resolve();
      };
      const timer = setTimeout(() => {
        try {
          transaction.abort();
        } catch (error) { /* ended meanwhile */ }
        finish(named("TimeoutError", "the storage did not answer"));
      }, kTimeLimit);
      transaction.oncomplete = () => finish(null);
      transaction.onabort = () => finish(transaction.error || named("AbortError"));
      try {
        fill(transaction.objectStore(kStoreName));
      } catch (error) {
        try {
          transaction.abort();
        } catch (ignored) { /* ended meanwhile */ }
        finish(error);
      }
    });
  }

  // A transaction on the open connection, opened again once when it was
  // closed (the site's data cleared, or the browser's own doing).
  async function transact(mode, fill, durability) {
    for (let attempt = 0; ; ++attempt) {
      if (!db) db = await openDatabase();
      const connection = db;
      try {
        return await transactOn(connection, mode, fill, durability);
      } catch (error) {
        if (error.name !== "InvalidStateError" || attempt > 0) throw error;
        if (db === connection) db = null;
      }
    }
  }

  // ---- the files in memory

  let memory = null;  // Module.objeditFiles, once the program runs
  // A file's signature is its stand: it changes with every change of its
  // bytes. A folder's is kFolderSignature.
  const kFolderSignature = 0;

  // The folders and regular files under the home folder, by path.
  function localFiles() {
    const found = new Map();
    for (const file of memory.list(root)) {
      found.set(file.path, { signature: file.stand, mode: file.mode, folder: memory.isFolder(file.mode) });
    }
    return found;
  }

  function localSignature(path) {
    const stand = memory.stand(path);
    return stand < 0 ? null : stand;
  }

  // Puts a record in memory as a new file (an open one keeps what it had,
  // as after a rename on Linux); throws for a record that is no file.
  function putInMemory(path, record) {
    if (!record || typeof record.mode !== "number") throw named("DataError", "no file");
    if (memory.isFolder(record.mode)) {
      memory.makeFolders(path, record.mode & 0o7777);
      return;
    }
    if (!memory.isFile(record.mode) || !ArrayBuffer.isView(record.contents)) throw named("DataError", "no file");
    memory.put(path, record.mode & 0o7777, new Uint8Array(record.contents.buffer, record.contents.byteOffset,
                                                        record.contents.byteLength));
  }

  // A history entry of a picture, or the new store a save is writing.
  function isPicture(path) {
    return /\/history\/[^/]+\/[^/]*-(unsaved|discarded)(-[a-z]+)?$/.test(path) ||
           /\/\.objects\.new-[^/]*$/.test(path);
  }

  // ---- reading in what others changed

  async function readIn() {
    if (cleared) cleared = false;
    const stamps = new Map();
    const records = new Map();
    await transact("readonly", (store) => {
      store.index("timestamp").openKeyCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) return;
        const path = cursor.primaryKey;
        const stamp = cursor.key instanceof Date ? cursor.key.getTime() : Number(cursor.key);
        if (typeof path === "string" && path.startsWith(root + "/")) {
          stamps.set(path, stamp);
          const agreed = known.get(path);
          if (!agreed || agreed.remote !== stamp) {
            store.get(path).onsuccess = (got) => records.set(path, got.target.result);
          }
        }
        cursor.continue();
      };
    });
    stale = false;
    // new and changed records, folders before their files
    for (const path of [...records.keys()].sort()) {
      try {
        putInMemory(path, records.get(path));
        known.set(path, { local: localSignature(path), remote: stamps.get(path) });
      } catch (error) {
        // named once, left as it is, and no obstacle to anything else
        const agreed = known.get(path);
        if (!agreed || agreed.local !== null) line(`objedit: the browser's storage holds a damaged entry, left out: ${path}`);
        known.set(path, { local: null, remote: stamps.get(path) });
      }
    }
    // records gone: another tab removed them, or the storage was cleared
    for (const path of [...known.keys()].sort().reverse()) {
      const agreed = known.get(path);
      if (stamps.has(path)) continue;
      known.delete(path);
      // a file changed here since is kept, to be written again
      if (agreed.local === null || agreed.local === kFolderSignature || localSignature(path) !== agreed.local) continue;
      memory.remove(path);
    }
  }

  // ---- writing out what this tab changed

  function nextStamp() {
    lastStamp = Math.max(Date.now(), lastStamp + 1);
    return lastStamp;
  }

  async function writeOut(durability) {
    if (cleared) await readIn();
    const files = localFiles();
    const puts = [];
    for (const path of files.keys()) {
      const file = files.get(path);
      const agreed = known.get(path);
      if (agreed && agreed.local === file.signature) continue;
      const stamp = nextStamp();
      const record = { timestamp: new Date(stamp), mode: file.mode };
      if (!file.folder) record.contents = memory.read(path);
      puts.push({ path, record, stamp, signature: file.signature });
      if (isPicture(path) && !api.servingPage) lastPicture = record.contents;
    }
    const removals = [];
    for (const path of known.keys()) {
      if (known.get(path).local !== null && !files.has(path)) removals.push(path);
    }
    if (puts.length === 0 && removals.length === 0) return;
    puts.sort((a, b) => (a.path < b.path ? -1 : 1));
    const writing = transact("readwrite", (store) => {
      for (const put of puts) store.put(put.record, put.path);
      for (const path of removals) store.delete(path);
    }, durability).then(() => {
      for (const put of puts) known.set(put.path, { local: put.signature, remote: put.stamp });
      for (const path of removals) known.delete(path);
      if (channel) channel.postMessage("changed");
    });
    if (puts.length === 0 && durability !== "strict") {
      // Removals alone, not to be flushed (the unsaved entry a newer one
      // replaced, or one whose picture is saved): the program goes on at
      // once, and IndexedDB runs every later transaction after this one. A
      // kill in between leaves the old entry as well, as on Linux a crash
      // between the rename and the removal does.
      writing.catch(tellFailure);
      return;
    }
    await writing;
  }

  function failureCode(error) {
    return error && error.name === "QuotaExceededError" ? kFull : kFailed;
  }

  function tellFailure(error) {
    failing = true;
    const name = (error && error.name) || "Error";
    if (name === "QuotaExceededError") {
      notice("The browser's storage for this page is full: the picture is not kept there. " +
             "Download it to keep a copy.", true);
    } else if (name === "TimeoutError") {
      notice("The browser's storage did not answer: the picture may not be kept there. " +
             "Download it to keep a copy.", true);
    } else {
      notice(`The browser refused to keep the picture in its storage (${name}): ` +
             "download it to keep a copy.", true);
    }
  }

  let mountedNow = null;
  const mounted = new Promise((resolve) => { mountedNow = resolve; });

  if (channel) channel.onmessage = () => { stale = true; };
  // a tab brought back may have missed what others did meanwhile
  if (typeof document !== "undefined") {
    document.addEventListener("visibilitychange", () => { stale = true; });
  }
  if (typeof window !== "undefined") window.addEventListener("focus", () => { stale = true; });

  const api = {
    // Set while the program serves one of the page's buttons (an upload, a
    // restore): the stores those write are not the picture on screen.
    servingPage: false,

    // True once the first read-in is over (read, or failed: the store
    // then starts empty).
    mounted: false,

    // Resolves once it is.
    whenMounted() { return mounted; },

    // Makes the home folder and starts reading in what the storage keeps,
    // without waiting for it: the first frame needs none of it. Every later
    // task on the storage runs after this read, and the page holds the
    // program's input back until it is over (objedit-page.js).
    mount(folder) {
      root = folder;
      memory = Module.objeditFiles;
      memory.makeFolders(root, 0o755);
      serial(readIn).catch((error) => {
        line("objedit: cannot read the browser's storage: the store starts empty");
        notice(`The browser's storage could not be read (${error.name}): ${error.message}.`, false);
      }).then(() => {
        api.mounted = true;
        performance.mark("objedit-store-read");  // scripts/measure-web
        mountedNow();
      });
    },

    // Writes what this tab changed: 0 once it is in the storage, else a
    // failure code. `durable`: flushed to the disk, not only kept.
    save(durable) {
      return serial(() => writeOut(durable ? "strict" : "relaxed")).then(() => {
        if (failing) {
          failing = false;
          notice("The browser's storage keeps the pictures again.", false);
        }
        return kDone;
      }, (error) => {
        tellFailure(error);
        return failureCode(error);
      });
    },

    // Reads in what others changed: 0, or a failure code.
    load() {
      return serial(readIn).then(() => kDone, failureCode);
    },

    // Before a read the user sees: reads in what others changed, when they
    // may have (`always`: whether or not). Never fails: a failure leaves
    // the files in memory as they were.
    catchUp(always) {
      if (!always && !stale) return Promise.resolve();
      return serial(readIn).catch(() => {});
    },

    // The bytes the storage holds for `name` in the home folder now, or
    // null when it holds none.
    async readStored(name) {
      const path = `${root}/${name}`;
      let record;
      await serial(() => transact("readonly", (store) => {
        store.get(path).onsuccess = (event) => { record = event.target.result; };
      }));
      return record && ArrayBuffer.isView(record.contents) ? new Uint8Array(record.contents.buffer,
        record.contents.byteOffset, record.contents.byteLength) : null;
    },

    // The picture on screen as a store, as this tab last wrote it (alone
    // in all three places, or in the store it was saved into), else the
    // store in memory; null for none.
    pictureFile() {
      if (lastPicture) return lastPicture;
      return memory.read(`${root}/objects`);
    },
  };
  return api;
})();
