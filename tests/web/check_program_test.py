#!/usr/bin/env python3
"""src/web/check_program.py over small modules written here byte by byte:
each case a program folder (objedit.wasm, objedit.js) and the lines the
check must print, or none.

  check_program_test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "src", "web", "check_program.py")

ASYNCIFY = ["asyncify_start_unwind", "asyncify_stop_unwind", "asyncify_start_rewind",
            "asyncify_stop_rewind"]


def uleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def vector(items):
    return uleb(len(items)) + b"".join(items)


def name(text):
    return uleb(len(text)) + text.encode()


def section(number, body):
    return bytes([number]) + uleb(len(body)) + body


def module(imports, functions, table=(), names=True):
    """imports: [(field, name)], each a function () -> (); functions:
    [(name, body)], each () -> () too, a body's instructions as bytes; table:
    names of functions put in the table."""
    index = {n: i for i, n in enumerate([n for _, n in imports] + [n for n, _ in functions])}
    data = b"\0asm\1\0\0\0"
    data += section(1, vector([b"\x60\x00\x00"]))
    data += section(2, vector([name("a") + name(field) + b"\x00\x00" for field, _ in imports]))
    data += section(3, vector([b"\x00" for _ in functions]))
    data += section(4, vector([b"\x70\x00" + uleb(len(table))]))
    data += section(6, vector([b"\x7f\x01\x41\x00\x0b"]))  # the asyncify state: global 0
    if table:
        data += section(9, vector([b"\x00\x41\x00\x0b" + vector([uleb(index[n]) for n in table])]))
    bodies = []
    for _, body in functions:
        code = b"\x00" + body + b"\x0b"
        bodies.append(uleb(len(code)) + code)
    data += section(10, vector(bodies))
    if names:
        listed = vector([uleb(i) + name(n) for n, i in sorted(index.items(), key=lambda p: p[1])])
        data += section(0, name("name") + b"\x01" + uleb(len(listed)) + listed)
    return data, index


def call(index):
    return b"\x10" + uleb(index)


READS_STATE = b"\x23\x00\x1a"          # global.get 0, drop
THROUGH_TABLE = b"\x41\x00\x11\x00\x00"  # i32.const 0, call_indirect type 0


class CheckProgram(unittest.TestCase):
    def check(self, imports, functions, table=(), added=(), names=True):
        """The check's exit status and lines over the module; the
        asyncify functions and an import that suspends are always there."""
        imports = [("w", "Wait")] + imports
        asyncify = [(n, READS_STATE) for n in ASYNCIFY]
        data, _ = module(imports, asyncify + functions, table, names)
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "objedit.wasm"), "wb") as out:
                out.write(data)
            scripts = ",".join(f'"{field}":{script}' for field, script in
                               [("w", "__asyncjs__Wait")] + [(f, "_" + n) for f, n in imports[1:]])
            with open(os.path.join(folder, "objedit.js"), "w", encoding="utf-8") as out:
                out.write(f"var Module={{}};var asmLibraryArg={{{scripts}}};var asm=createWasm();\n")
            done = subprocess.run([sys.executable, CHECK, folder, *added], capture_output=True,
                                  text=True)
        return done.returncode, done.stderr.splitlines()

    def test_cases(self):
        wait = 0           # the import that suspends
        first = 1 + len(ASYNCIFY)  # the first function of a case
        cases = [
            ("a suspension reached by direct calls, each caller instrumented",
             [], [("Loop", READS_STATE + call(wait)), ("Main", READS_STATE + call(first))], [], [],
             []),
            ("a file call the program's files do not answer",
             [("s", "__syscall_symlink"), ("f", "__wasi_fd_sync")], [], [], [],
             ["check_program.py: objedit.wasm imports the file call __syscall_symlink, which "
              "src/files/memory_files_web.cc does not answer: answer it there",
              "check_program.py: objedit.wasm imports the file call __wasi_fd_sync, which "
              "src/files/memory_files_web.cc does not answer: answer it there"]),
            ("a call through a pointer to a function that suspends",
             [], [("Handler", READS_STATE + call(wait)), ("Serve", READS_STATE + THROUGH_TABLE)],
             ["Handler"], [],
             ["check_program.py: Serve calls through a pointer a function that may suspend the "
              "run: name it in ASYNCIFY_ADD (Serve -> through a pointer to Handler -> Wait)"]),
            ("the same call declared",
             [], [("Handler", READS_STATE + call(wait)), ("Serve", READS_STATE + THROUGH_TABLE)],
             ["Handler"], ["Serve"], []),
            ("a call through a pointer to functions that never suspend",
             [], [("Quiet", b""), ("Serve", THROUGH_TABLE)], ["Quiet"], [], []),
            ("a caller of a suspension left uninstrumented",
             [], [("Loop", call(wait))], [], [],
             ["check_program.py: Loop may reach a suspension but asyncify does not instrument it"]),
            ("a declared function the module no longer has",
             [], [], [], ["page_requests::Serve()"],
             ["check_program.py: ASYNCIFY_ADD names page_requests::Serve(), which objedit.wasm has "
              "no function of (renamed, or inlined into its callers: keep it noinline)"]),
            ("a declared function asyncify did not instrument",
             [], [("Serve", b"")], [], ["Serve"],
             ["check_program.py: ASYNCIFY_ADD names Serve, which asyncify did not instrument"]),
        ]
        for what, imports, functions, table, added, lines in cases:
            with self.subTest(what):
                status, got = self.check(imports, functions, table, added)
                self.assertEqual(got, lines)
                self.assertEqual(status, 1 if lines else 0)

    def test_a_module_without_names_is_refused(self):
        status, got = self.check([], [], names=False)
        self.assertEqual(status, 1)
        self.assertEqual(got, ["check_program.py: objedit.wasm has no names for its imports: "
                               "link it with --profiling-funcs"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
