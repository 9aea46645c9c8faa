#!/usr/bin/env python3
"""Splits the page's request server out of objedit's .wasm.

The server behind the page's buttons (kept pictures, putting one back,
uploads) is only needed once the user presses one, so the page loads it
after the first frame and the first download is that much smaller. Every
function that only the server reaches goes into a second module, named by
its content and named in objedit.js, which the page loads and links to the
first; until it is linked, the page holds the buttons' requests back.

  split_page_requests.py PROGRAM SITE [TOOLS]

PROGRAM holds objedit.js and objedit.wasm as emcc wrote them, the .wasm
with its function names (--profiling-funcs). Writes SITE/objedit.wasm
without them and SITE/objedit-requests-HASH.wasm, named by both modules so
that it links to this first one only (removing any earlier one), and
appends the second module's name to PROGRAM/objedit.js. TOOLS is the
folder of binaryen's wasm-dis, wasm-opt and wasm-split (default: PATH).
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The server's entry: the one function the page's requests reach it by.
ENTRY = "ServeStoreRequest("

# (names with parentheses in them are escaped: \28, \29)
FUNCTION = re.compile(r" \(func \$([^\s)]+)")
CALL = re.compile(r"\((?:call|return_call|ref\.func) \$([^\s)]+)")
REFERENCE = re.compile(r"\(ref\.func \$([^\s)]+)")
EXPORTED = re.compile(r" \(export \"[^\"]*\" \(func \$([^\s)]+)\)\)")
ELEMENT = re.compile(r"\$([^\s)]+)")


def unescaped(name):
    """A name as the disassembler escapes it (\\2c for a comma), as written."""
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def call_graph(text):
    """The defined functions in order, what each calls, and the roots:
    exports, the start function, every function in the table and any
    other referred to outside a function."""
    order, calls, roots = [], {}, set()
    current = None
    for line in text.splitlines():
        match = FUNCTION.match(line)
        if match:
            current = match.group(1)
            order.append(current)
            calls[current] = set()
        elif line.startswith(" (elem") or line.startswith(" (start"):
            roots.update(ELEMENT.findall(line[line.index(" ", 2):]))
            current = None
        elif line.startswith(" (export"):
            match = EXPORTED.match(line)
            if match:
                roots.add(match.group(1))
            current = None
        elif line.startswith(" ("):
            roots.update(REFERENCE.findall(line))
            current = None
        elif current is not None:
            calls[current].update(CALL.findall(line))
    return order, calls, roots


def reached(starts, calls, cut=frozenset()):
    seen, todo = set(), [name for name in starts if name not in cut]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        todo.extend(callee for callee in calls.get(name, ()) if callee not in cut)
    return seen


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: split_page_requests.py PROGRAM SITE [TOOLS]")
    program, site = sys.argv[1:3]
    tools = sys.argv[3] if len(sys.argv) == 4 else ""

    def run(tool, *arguments):
        subprocess.run([os.path.join(tools, tool), *arguments], check=True)

    wasm = os.path.join(program, "objedit.wasm")
    with tempfile.TemporaryDirectory() as work:
        text_file = os.path.join(work, "objedit.wat")
        run("wasm-dis", wasm, "-o", text_file)
        with open(text_file, encoding="utf-8") as text:
            order, calls, roots = call_graph(text.read())
        entries = [name for name in order if unescaped(name).startswith(ENTRY)]
        if len(entries) != 1:
            sys.exit(f"split_page_requests.py: {len(entries)} functions named {ENTRY}...; want one")
        entry = entries[0]
        # what the rest of the program reaches, without passing through the entry
        kept = reached(roots - {entry}, calls, cut={entry})
        # (imports, reached too, stay where they are)
        split = {name for name in reached([entry], calls) - kept if name in calls}
        index = {name: at for at, name in enumerate(order)}
        # without names the tools call each function by its index
        listed = os.path.join(work, "split.txt")
        with open(listed, "w", encoding="utf-8") as out:
            out.writelines(f"{index[name]}\n" for name in sorted(split, key=index.get))
        bare = os.path.join(work, "bare.wasm")
        run("wasm-opt", "-all", "--strip-debug", "--strip-producers", wasm, "-o", bare)
        first = os.path.join(work, "first.wasm")
        second = os.path.join(work, "second.wasm")
        run("wasm-split", "-all", "--quiet", bare, f"--split-funcs=@{listed}", "-o1", first, "-o2", second)
        # The first module may reach the second by the entry alone: the one
        # stand-in the page answers until the second is linked.
        first_text = os.path.join(work, "first.wat")
        run("wasm-dis", first, "-o", first_text)
        with open(first_text, encoding="utf-8") as text:
            stand_ins = sum(line.startswith(' (import "placeholder"') for line in text)
        if stand_ins != 1:
            sys.exit(f"split_page_requests.py: the first module reaches {stand_ins} split functions; "
                     "want the entry alone")
        # named by both modules: it links to this first one only
        digest = hashlib.sha256()
        for module in (first, second):
            with open(module, "rb") as bytes_in:
                digest.update(bytes_in.read())
        digest = digest.hexdigest()[:16]
        name = f"objedit-requests-{digest}.wasm"
        os.makedirs(site, exist_ok=True)
        for old in os.listdir(site):
            if re.fullmatch(r"objedit-requests-[0-9a-f]+\.wasm", old) and old != name:
                os.remove(os.path.join(site, old))
        shutil.move(second, os.path.join(site, name))
        shutil.move(first, os.path.join(site, "objedit.wasm"))
    with open(os.path.join(program, "objedit.js"), "a", encoding="utf-8") as script:
        script.write(f'\nModule.objeditRequestsFile = "{name}";\n')


if __name__ == "__main__":
    main()
