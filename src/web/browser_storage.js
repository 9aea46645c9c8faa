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
// a code, never as a wait without end. A storage that cannot be opened, or
// does not answer within the limit, is out of reach: said once, it is not
// asked again (every later step fails at once) until another tab stores
// something, or the page is loaded again. The tab then goes on with its
// files in memory, and the page holds the work in progress
// (holdPicture) to offer it for download.
Module.objeditStorage = (() => {
  const kStoreName = "FILE_DATA";
  const kVersion = 21;
  const kTimeLimit = 4000;  // ms for any one answer of the storage
  // the codes the program gets (file_system_web.cc)
  const kDone = 0;
  const kFull = 1;
  const kFailed = 2;
  const kSilent = 3;  // no answer in time, or out of reach since

  let root = null;            // the home folder, and the database's name
  let db = null;              // the open connection, or null
  let cleared = false;        // the storage was cleared under an open connection
  let stale = true;           // others may have changed the storage since the last read
  let failing = false;        // the last write failed, and the page says so
  let unreachable = null;     // the error that put the storage out of reach, or null
  let lastStamp = 0;
  // What this tab and the storage last agreed on, by path: `local`, the
  // file in memory as it was then (null for a record never read in: a
  // damaged one), and `remote`, the record's timestamp.
  const known = new Map();
  // The work in progress as a store (the picture on screen alone in all
  // three places, or the store a save is writing), handed over by the
  // program before it writes any file, for the page to offer when the
  // storage fails: a failing storage may leave no file of it at all.
  let heldPicture = null;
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

  // A browser's error in words, after "because".
  function because(error) {
    const name = (error && error.name) || "Error";
    if (name === "MissingError") return "this browser gives the page no storage (a private window?)";
    if (name === "QuotaExceededError") return "the browser's storage for this page is full";
    if (name === "TimeoutError") return "the browser's storage did not answer";
    return "the browser refused the page its storage";
  }

  function line(text) {
    (Module.printErr || console.error)(text);
  }

  // ---- the connection

  function openDatabase() {
    return new Promise((resolve, reject) => {
      let request;
      try {
        if (typeof indexedDB === "undefined" || !indexedDB) throw named("MissingError", "no IndexedDB");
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
        // the browser closes it when the site's data is cleared, and asks
        // it to close when another tab deletes the database
        opened.onclose = () => {
          if (db === opened) lost(opened);
        };
        opened.onversionchange = (event) => {
          opened.close();
          if (db !== opened) return;
          if (event.newVersion === null) lost(opened);
          else db = null;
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

  // The database went under this tab: said once, and the next step reads
  // in what is left (nothing) before it writes, so that a save writes a new
  // store, never the old one's rest as if nothing had happened.
  function lost(connection) {
    if (db === connection) db = null;
    cleared = true;
    stale = true;
    notice("The browser's storage of this page was cleared or deleted: the store and its kept " +
           "pictures are gone from it. The picture on screen is kept in this tab (\"Download the " +
           "picture\"); the next save starts a new store.", true);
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
  // A storage out of reach is not asked again: the step fails at once.
  async function transact(mode, fill, durability) {
    for (let attempt = 0; ; ++attempt) {
      if (unreachable) throw unreachable;
      if (!db) {
        try {
          db = await openDatabase();
        } catch (error) {
          unreachable = error;
          throw error;
        }
      }
      const connection = db;
      try {
        return await transactOn(connection, mode, fill, durability);
      } catch (error) {
        if (error.name === "TimeoutError") unreachable = error;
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
        // named once, left as it is, and no obstacle to anything else; by
        // its name alone (the store's, or a kept picture's as Kept pictures
        // lists it), never by its path in the program's memory
        const agreed = known.get(path);
        const name = path.slice(path.lastIndexOf("/") + 1);
        if (!agreed || agreed.local !== null) line(`objedit: the browser's storage holds a damaged entry, left out: ${name}`);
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
    if (error && error.name === "QuotaExceededError") return kFull;
    return error && error.name === "TimeoutError" ? kSilent : kFailed;
  }

  // One line for the page, the same for every step that fails the same way.
  function tellFailure(error) {
    failing = true;
    const words = because(error);
    const reach = unreachable ? " It is not asked again until another tab stores a picture, " +
                                "or the page is loaded again." : "";
    notice(`The picture is not kept in the browser's storage: ${words}. It is kept in this tab: ` +
           `"Download the picture" keeps a copy.${reach}`, true);
  }

  let mountedNow = null;
  const mounted = new Promise((resolve) => { mountedNow = resolve; });

  // another tab stored something: the storage is within reach again
  if (channel) {
    channel.onmessage = () => {
      stale = true;
      unreachable = null;
    };
  }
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
        tellFailure(error);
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

    // True while the storage is out of reach, and the files in memory are
    // all this tab has.
    get unreachable() { return unreachable !== null; },

    // True while the storage does not keep what this tab wrote last (out of
    // reach, full, refused or deleted): the picture is then only here.
    get failing() { return failing || unreachable !== null || cleared; },

    // Takes the work in progress from the program (HoldWorkInProgress).
    holdPicture(bytes) {
      if (!api.servingPage) heldPicture = bytes;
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

    // The picture on screen as a store, as the program last handed it
    // over (alone in all three places, or in the store it was saving),
    // else the store in memory; null for none.
    pictureFile() {
      if (heldPicture) return heldPicture;
      return memory.read(`${root}/objects`);
    },
  };
  return api;
})();
