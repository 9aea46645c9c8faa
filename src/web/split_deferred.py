#!/usr/bin/env python3
"""Splits what the first frame does not need out of objedit's .wasm.

The server behind the page's buttons (kept pictures, putting one back,
uploads, the sheet) and the level's drawing are needed only after the
main menu is shown, so the page loads them after the first frame and the
first download is that much smaller. Each ENTRY names a function the
first module calls them by; every function that only the entries reach
goes into a second module, named by its content and named in objedit.js,
which the page links to the first once the first frame is shown. The
program calls an entry only once the page says the second module is
linked (web/deferred_part.h); until then each stays a stand-in that the
page answers with an error. Asyncify instrumented the calls to an entry
at the link, as the direct calls they were; the split makes them calls
through the table, at the same places, so a suspension within the second
module (a write to the browser's storage) unwinds through them as before.

  split_deferred.py PROGRAM SITE WASM_OPT WASM_SPLIT ENTRY...

PROGRAM holds objedit.js and objedit.wasm as emcc wrote them, the .wasm
with its function names (--profiling-funcs). ENTRY: the start of a
function's name as the names section spells it, up to its "(", such as
"ServeStoreRequest(": it must name exactly one function. Writes
SITE/objedit.wasm without names and SITE/objedit-deferred-HASH.wasm,
named by both modules so that it links to this first one only (removing
any earlier one), and appends the second module's name to
PROGRAM/objedit.js. WASM_OPT and WASM_SPLIT: binaryen's two tools.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wasm_module  # noqa: E402

SECOND = "objedit-deferred-{}.wasm"
SECOND_PATTERN = re.compile(r"objedit-deferred-[0-9a-f]+\.wasm")


def fail(line):
    sys.exit(f"split_deferred.py: {line}")


def reached(starts, calls, cut=frozenset()):
    """Every function reached from `starts` by direct calls, not passing
    through those in `cut`."""
    seen, todo = set(), [index for index in starts if index not in cut]
    while todo:
        index = todo.pop()
        if index in seen:
            continue
        seen.add(index)
        todo.extend(callee for callee in calls.get(index, ()) if callee not in cut)
    return seen


def deferred_functions(module, entries):
    """The entries' indices, and the defined functions only they reach."""
    found = []
    for entry in entries:
        named = [index for index in module.code if module.name(index).startswith(entry)]
        if len(named) != 1:
            fail(f"{len(named)} functions of objedit.wasm are named {entry}...; want one "
                 "(renamed, or inlined into its one caller by the link's optimizer, which "
                 "takes no notice of noinline)")
        found.append(named[0])
    calls = {index: module.calls(index)[0] for index in module.code}
    # what the rest of the program reaches without passing through an entry:
    # from its exports, its table and its start
    roots = set(module.exports.values()) | set(module.table) | set(module.start)
    if roots & set(found):
        fail("an entry is exported or called through a pointer, so the first module needs it whole")
    kept = reached(roots, calls, cut=set(found))
    return found, {index for index in reached(found, calls) - kept if index in module.code}


def main():
    if len(sys.argv) < 6:
        sys.exit("usage: split_deferred.py PROGRAM SITE WASM_OPT WASM_SPLIT ENTRY...")
    program, site, wasm_opt, wasm_split = sys.argv[1:5]
    entries = sys.argv[5:]
    wasm = os.path.join(program, "objedit.wasm")
    try:
        module = wasm_module.read(wasm)
        found, deferred = deferred_functions(module, entries)
    except wasm_module.Malformed as error:
        fail(f"objedit.wasm cannot be read: {error}")

    def run(*command):
        subprocess.run(command, check=True)

    with tempfile.TemporaryDirectory() as work:
        # without names the tools take each defined function by its place
        # among the defined ones, the imports not counted
        listed = os.path.join(work, "deferred.txt")
        first_defined = len(module.imports)
        with open(listed, "w", encoding="utf-8") as out:
            out.writelines(f"{index - first_defined}\n" for index in sorted(deferred))
        bare = os.path.join(work, "bare.wasm")
        run(wasm_opt, "-all", "--strip-debug", "--strip-producers", wasm, "-o", bare)
        first = os.path.join(work, "first.wasm")
        second = os.path.join(work, "second.wasm")
        run(wasm_split, "-all", "--quiet", bare, f"--split-funcs=@{listed}", "-o1", first,
            "-o2", second)
        # The first module reaches the second by its entries alone: a stand-in
        # each, which the program calls only once the second is linked.
        stand_ins = [field for module_name, field, _ in wasm_module.read(first).imports
                     if module_name == "placeholder"]
        if len(stand_ins) != len(found):
            fail(f"the first module reaches {len(stand_ins)} functions of the second; want its "
                 f"{len(found)} entries alone")
        # named by both modules: it links to this first one only
        digest = hashlib.sha256()
        for part in (first, second):
            with open(part, "rb") as data:
                digest.update(data.read())
        name = SECOND.format(digest.hexdigest()[:16])
        os.makedirs(site, exist_ok=True)
        for old in os.listdir(site):
            if SECOND_PATTERN.fullmatch(old) and old != name:
                os.remove(os.path.join(site, old))
        shutil.move(second, os.path.join(site, name))
        shutil.move(first, os.path.join(site, "objedit.wasm"))
    with open(os.path.join(program, "objedit.js"), "a", encoding="utf-8") as script:
        script.write(f'\nModule.objeditDeferredFile = "{name}";\n')


if __name__ == "__main__":
    main()
