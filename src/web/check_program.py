#!/usr/bin/env python3
"""Checks objedit's linked .wasm for the three things the web build leans
on and that only a browser would otherwise find:

- every file call of the C library is answered by memory_files_web.cc:
  the .wasm imports no system call (emscripten's __syscall_*) and no WASI
  file call (fd_*, path_*), which emscripten's scripts would answer
  without the program's files;
- every call through a pointer that may suspend the run is declared. The
  link has asyncify follow direct calls only (ASYNCIFY_IGNORE_INDIRECT)
  and names in ASYNCIFY_ADD the functions whose calls through a pointer
  may suspend; where another such call suspends, the run traps. A call
  through the table may reach any function of its type there;
- no format the program holds has a floating-point conversion: the link
  sends snprintf to an integer-only form (integer_snprintf.cc), which
  would print such a conversion as nothing. Every string of the data is
  read as a format, which is stricter than need be: a text that only
  looks like one fails too.

  check_program.py PROGRAM_DIR [ADDED_FUNCTION...]

PROGRAM_DIR holds objedit.wasm, linked with its function names
(--profiling-funcs), and objedit.js as emcc wrote them; ADDED_FUNCTION:
each name given in ASYNCIFY_ADD, which must still be a function of its own.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wasm_module  # noqa: E402

# the C library's calls into the system and WASI's file calls
FILE_CALL = re.compile(r"^(__syscall_|__wasi_|__imported_wasi_snapshot_preview1_|fd_|path_)")
# what emcc names the script behind an import that suspends the run
# (EM_ASYNC_JS), and its own library functions that do
SUSPENDING_SCRIPT = re.compile(r"^(__asyncjs__|_emscripten_sleep$|_emscripten_wget|_emscripten_idb_)")
# a printf conversion: flags, width, precision, length, and its letter
CONVERSION = re.compile(r"%[-+ #0']*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?(?:hh|h|ll|l|L|j|z|t|q)?([a-zA-Z%])")
ASYNCIFY_CALLS = ("asyncify_start_unwind", "asyncify_stop_unwind", "asyncify_start_rewind",
                  "asyncify_stop_rewind")


def fail(lines):
    for line in lines:
        print(f"check_program.py: {line}", file=sys.stderr)
    sys.exit(1)


def import_scripts(script_path):
    """What objedit.js answers each import with: field -> its function's name."""
    with open(script_path, encoding="utf-8") as script:
        text = script.read()
    table = re.search(r"\b(?:asmLibraryArg|wasmImports)\s*=\s*\{([^}]*)\}", text)
    if not table:
        fail([f"{script_path}: no table of the imports found (asmLibraryArg); "
              "has emscripten changed how it writes it?"])
    return dict(re.findall(r'"?([\w$]+)"?\s*:\s*([\w$]+)', table.group(1)))


def check_file_calls(module):
    problems = []
    for index, (_, field, _) in enumerate(module.imports):
        if index not in module.names:
            fail(["objedit.wasm has no names for its imports: link it with --profiling-funcs"])
        name = module.names[index]
        if FILE_CALL.match(name):
            problems.append(f"objedit.wasm imports the file call {name}, which "
                            "src/files/memory_files_web.cc does not answer: answer it there")
    return problems


def floating_conversion(text):
    """The first floating-point conversion of the format `text`, or None."""
    at = 0
    while True:
        at = text.find("%", at)
        if at < 0:
            return None
        match = CONVERSION.match(text, at)
        if not match:
            at += 1
        elif match.group(1) == "%":
            at = match.end()
        elif match.group(1) in "eEfFgGaA":
            return match.group(0)
        else:
            at = match.end()


def check_formats(module):
    if "__wrap_snprintf" not in module.names.values():
        fail(["objedit.wasm has no __wrap_snprintf: is it linked with --wrap=snprintf and "
              "integer_snprintf.cc? Without them this check proves nothing"])
    problems = []
    for segment in module.data_segments:
        for raw in segment.split(b"\0"):
            text = raw.decode("latin-1")
            conversion = floating_conversion(text)
            if conversion:
                problems.append(f"objedit.wasm holds the format {text!r}, whose {conversion} the web "
                                "build's integer-only snprintf (src/web/integer_snprintf.cc) would "
                                "print as nothing: format the number another way")
    return problems


def check_suspensions(module, scripts, added):
    names = {name: index for index, name in module.names.items()}
    missing = [call for call in ASYNCIFY_CALLS if call not in names]
    if missing:
        fail([f"objedit.wasm has no {', '.join(missing)}: is it linked with -sASYNCIFY?"])
    calls = {index: module.calls(index) for index in module.code}
    # the asyncify state: the globals every one of its four calls touches
    state = set.intersection(*(calls[names[call]][2] for call in ASYNCIFY_CALLS))
    instrumented = {index for index, (_, _, used) in calls.items()
                    if used & state and module.name(index) not in ASYNCIFY_CALLS}

    suspending = set()
    for index, (_, field, _) in enumerate(module.imports):
        if field not in scripts:
            fail([f"objedit.js answers no import named {field}"])
        if SUSPENDING_SCRIPT.match(scripts[field]):
            suspending.add(index)
    if not suspending:
        fail(["no import of objedit.wasm suspends the run: the check would prove nothing"])

    # a call through the table of a type may reach any function of that
    # type in the table
    shape = lambda index: module.types[module.functions[index]]
    by_shape = {}
    for index in module.table:
        by_shape.setdefault(shape(index), set()).add(index)
    callees = {}
    for index, (direct, indirect, _) in calls.items():
        through_table = set()
        for type_index in indirect:
            through_table |= by_shape.get(module.types[type_index], set())
        callees[index] = (direct, through_table)

    # the functions that may reach a suspension, and how (the next call)
    reaches = {index: None for index in suspending}
    changed = True
    while changed:
        changed = False
        for index, (direct, through_table) in callees.items():
            if index in reaches:
                continue
            for callee in sorted(direct | through_table):
                if callee in reaches:
                    reaches[index] = (callee, callee not in direct)
                    changed = True
                    break

    # Asyncify saves the stack around a call through a pointer only in the
    # functions ASYNCIFY_ADD names; elsewhere such a call is taken never to
    # suspend.
    problems = []
    for index, (_, through_table) in sorted(callees.items()):
        suspends = sorted(through_table & set(reaches))
        if not suspends or module.name(index) in added:
            continue
        path, at = [module.name(index), "through a pointer to " + module.name(suspends[0])], suspends[0]
        while reaches[at] is not None:
            at, by_pointer = reaches[at]
            path.append(("through a pointer to " if by_pointer else "") + module.name(at))
        problems.append(f"{module.name(index)} calls through a pointer a function that may "
                        f"suspend the run: name it in ASYNCIFY_ADD ({' -> '.join(path)})")
    for index in sorted(set(reaches) - suspending - instrumented):
        problems.append(f"{module.name(index)} may reach a suspension but asyncify does not "
                        "instrument it")
    for name in added:
        if name not in names:
            problems.append(f"ASYNCIFY_ADD names {name}, which objedit.wasm has no function of "
                            "(renamed, or inlined into its callers: keep it noinline)")
        elif names[name] not in instrumented:
            problems.append(f"ASYNCIFY_ADD names {name}, which asyncify did not instrument")
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: check_program.py PROGRAM_DIR [ADDED_FUNCTION...]")
    program, added = sys.argv[1], sys.argv[2:]
    try:
        module = wasm_module.read(os.path.join(program, "objedit.wasm"))
        problems = check_file_calls(module)
        problems += check_formats(module)
        problems += check_suspensions(module, import_scripts(os.path.join(program, "objedit.js")),
                                      added)
    except wasm_module.Malformed as error:
        fail([f"objedit.wasm cannot be read: {error}"])
    if problems:
        fail(problems)


if __name__ == "__main__":
    main()
