#!/usr/bin/env python3
"""src/web/check_program.py over small modules written here byte by byte:
each case a program folder (objedit.wasm, objedit.js) and the lines the
check must print, or none; and split_deferred.py's choice of what goes
into the module loaded after the first frame, over the same modules.

  check_program_test.py SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

WEB = os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "src", "web")
CHECK = os.path.join(WEB, "check_program.py")
sys.path.insert(0, WEB)
import split_deferred  # noqa: E402
import wasm_module  # noqa: E402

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


def module(imports, functions, table=(), names=True, data=(), exports=()):
    """imports: [(field, name)], each a function () -> (); functions:
    [(name, body)], each () -> () too, a body's instructions as bytes; table:
    names of functions put in the table; data: the bytes of each data
    segment; exports: names of functions exported."""
    index = {n: i for i, n in enumerate([n for _, n in imports] + [n for n, _ in functions])}
    segments = data
    data = b"\0asm\1\0\0\0"
    data += section(1, vector([b"\x60\x00\x00"]))
    data += section(2, vector([name("a") + name(field) + b"\x00\x00" for field, _ in imports]))
    data += section(3, vector([b"\x00" for _ in functions]))
    data += section(4, vector([b"\x70\x00" + uleb(len(table))]))
    data += section(5, vector([b"\x00\x01"]))
    data += section(6, vector([b"\x7f\x01\x41\x00\x0b"]))  # the asyncify state: global 0
    if exports:
        data += section(7, vector([name(n) + b"\x00" + uleb(index[n]) for n in exports]))
    if table:
        data += section(9, vector([b"\x00\x41\x00\x0b" + vector([uleb(index[n]) for n in table])]))
    bodies = []
    for _, body in functions:
        code = b"\x00" + body + b"\x0b"
        bodies.append(uleb(len(code)) + code)
    data += section(10, vector(bodies))
    if segments:
        data += section(11, vector([b"\x00\x41\x00\x0b" + uleb(len(bytes_)) + bytes_
                                    for bytes_ in segments]))
    if names:
        listed = vector([uleb(i) + name(n) for n, i in sorted(index.items(), key=lambda p: p[1])])
        data += section(0, name("name") + b"\x01" + uleb(len(listed)) + listed)
    return data, index


def call(index):
    return b"\x10" + uleb(index)


READS_STATE = b"\x23\x00\x1a"          # global.get 0, drop
THROUGH_TABLE = b"\x41\x00\x11\x00\x00"  # i32.const 0, call_indirect type 0


class CheckProgram(unittest.TestCase):
    def check(self, imports, functions, table=(), added=(), names=True, data=(), wrap=True):
        """The check's exit status and lines over the module; the
        asyncify functions, an import that suspends and (with `wrap`) the
        integer-only snprintf are always there."""
        imports = [("w", "Wait")] + imports
        asyncify = [(n, READS_STATE) for n in ASYNCIFY]
        if wrap:
            asyncify.append(("__wrap_snprintf", b""))
        data, _ = module(imports, asyncify + functions, table, names, data)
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

    def test_formats_for_the_integer_only_snprintf(self):
        refused = ("check_program.py: objedit.wasm holds the format {!r}, whose {} the web build's "
                   "integer-only snprintf (src/web/integer_snprintf.cc) would print as nothing: "
                   "format the number another way")
        cases = [
            ("integers, text and a percent sign", [b"%d %s %lld 100%% %05u %x\0the byte 0x%02X\0"], []),
            ("a floating-point conversion in one string of several",
             [b"%d\0took %.1f ms\0", b"%s\0%-8Lg\0"],
             [refused.format("took %.1f ms", "%.1f"), refused.format("%-8Lg", "%-8Lg")]),
            ("a percent sign before an f is no conversion", [b"100%%f\0"], []),
        ]
        for what, data, lines in cases:
            with self.subTest(what):
                status, got = self.check([], [], data=data)
                self.assertEqual(got, lines)
                self.assertEqual(status, 1 if lines else 0)
        status, got = self.check([], [], wrap=False)
        self.assertEqual(status, 1)
        self.assertEqual(got, ["check_program.py: objedit.wasm has no __wrap_snprintf: is it linked "
                               "with --wrap=snprintf and integer_snprintf.cc? Without them this "
                               "check proves nothing"])

    def test_a_module_without_names_is_refused(self):
        status, got = self.check([], [], names=False)
        self.assertEqual(status, 1)
        self.assertEqual(got, ["check_program.py: objedit.wasm has no names for its imports: "
                               "link it with --profiling-funcs"])


class SplitDeferred(unittest.TestCase):
    """What goes into the second module: every function only the entries
    reach, and nothing the rest of the program reaches without them."""

    def split(self, functions, entries, table=(), exports=("main",)):
        data, index = module([("w", "Wait")], functions, table, exports=exports)
        names = {i: n for n, i in index.items()}
        found, deferred = split_deferred.deferred_functions(wasm_module.Module(data), entries)
        return [names[i] for i in found], sorted(names[i] for i in deferred)

    def test_what_only_the_entries_reach(self):
        # main -> Serve -> Entry -> (Own, Shared); main -> Shared
        functions = [("Shared", b""), ("Own", b""), ("Entry", call(1) + call(2)),
                     ("Serve", call(3)), ("main", call(4) + call(1))]
        self.assertEqual(self.split(functions, ["Entry"]), (["Entry"], ["Entry", "Own"]))
        # a function in the table stays, as does what it calls (Own here)
        functions = [("Alone", b""), ("Own", b""), ("Entry", call(1) + call(2)),
                     ("Pointed", call(2)), ("main", call(3))]
        self.assertEqual(self.split(functions, ["Entry"], table=["Pointed"]),
                         (["Entry"], ["Alone", "Entry"]))

    def test_entries_that_cannot_be_split_fail_the_build(self):
        functions = [("Entry", b""), ("main", call(1))]
        cases = [
            ("an entry the module lacks", ["Gone("], (),
             "split_deferred.py: 0 functions of objedit.wasm are named Gone(...; want one (renamed, "
             "or inlined into its one caller by the link's optimizer, which takes no notice of "
             "noinline)"),
            ("an exported entry", ["Entry"], ("main", "Entry"),
             "split_deferred.py: an entry is exported or called through a pointer, so the first "
             "module needs it whole"),
        ]
        for what, entries, exports, line in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as ended:
                    self.split(functions, entries, exports=exports)
                self.assertEqual(str(ended.exception), line)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
