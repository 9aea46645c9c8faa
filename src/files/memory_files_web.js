// The program's files in memory (memory_files_web.cc) for the page's
// scripts, linked into objedit.js ahead of the program (--pre-js). Paths
// are absolute. A change that cannot be made throws.
Module.objeditFiles = (() => {
  const encoder = new TextEncoder();
  const kFolder = 0o040000;
  const kFileType = 0o170000;
  const lentBytes = new Map();
  let lastLent = 0;

  // Calls `call` with `path` as a C string in the program's memory.
  function withPath(path, call) {
    const bytes = encoder.encode(path + "\0");
    const at = _malloc(bytes.length);
    HEAPU8.set(bytes, at);
    try {
      return call(at);
    } finally {
      _free(at);
    }
  }

  function check(result, what, path) {
    if (result < 0) throw new Error(`cannot ${what} ${path} (errno ${-result})`);
  }

  return {
    isFolder(mode) { return (mode & kFileType) === kFolder; },
    isFile(mode) { return (mode & kFileType) === 0o100000; },

    // 0 for a folder, for a file a number that changes with its bytes, -1
    // for nothing there
    stand(path) { return withPath(path, _MemoryFilesStand); },

    // The folders and regular files under `folder`: { path, mode, stand }.
    list(folder) {
      const text = UTF8ToString(withPath(folder, _MemoryFilesList));
      const listed = [];
      for (const line of text.split("\n")) {
        if (!line) continue;
        const first = line.indexOf(" ");
        const second = line.indexOf(" ", first + 1);
        listed.push({ mode: Number(line.slice(0, first)), stand: Number(line.slice(first + 1, second)),
                      path: line.slice(second + 1) });
      }
      return listed;
    },

    // A copy of the file's bytes, or null when there is no file.
    read(path) {
      return withPath(path, (pathAt) => {
        const sizeAt = _malloc(4);
        try {
          const at = _MemoryFilesBytes(pathAt, sizeAt);
          return at ? HEAPU8.slice(at, at + HEAPU32[sizeAt >> 2]) : null;
        } finally {
          _free(sizeAt);
        }
      });
    },

    makeFolders(path, mode) { check(withPath(path, (at) => _MemoryFilesMakeFolders(at, mode)), "make", path); },

    // Puts `bytes` in place as a new file (an open one keeps what it had).
    put(path, mode, bytes) {
      const at = _malloc(Math.max(bytes.length, 1));
      HEAPU8.set(bytes, at);
      try {
        check(withPath(path, (pathAt) => _MemoryFilesPut(pathAt, mode, at, bytes.length)), "write", path);
      } finally {
        _free(at);
      }
    },

    // Puts `bytes` in place as a read-only file whose bytes stay here, in
    // the page's memory, until the program lets it go.
    lend(path, bytes) {
      const id = ++lastLent;
      lentBytes.set(id, bytes);
      check(withPath(path, (at) => _MemoryFilesLend(at, bytes.length, id)), "lend", path);
    },
    lent(id) { return lentBytes.get(id); },
    release(id) { lentBytes.delete(id); },

    // Removes the file, if there is one.
    remove(path) { withPath(path, _MemoryFilesRemove); },
  };
})();
