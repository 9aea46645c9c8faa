#!/usr/bin/env python3
"""readme_test.py SOURCE [DOCUMENT...]
readme_test.py --installed FOLDER

Every `make TARGET` and every scripts/NAME that the documents name exists:
the target as a rule of SOURCE/Makefile, the script as an executable file in
SOURCE/scripts. Every relative link of a document leads to a file, and its
#anchor, if any, to a heading of that file; every path under src/, tests/,
bench/ or packaging/ that its code names is there (a glob may stand for
several), but in a log, which tells what was. The documents are README.md and
every docs/*.md unless named, and README.md links every guide under docs/.
A table of small texts first checks how names and links are found
(commands in code only, never "make" in prose or in a list of packages);
then every name missing from the Makefile or scripts/, and every link that
leads nowhere, is listed with its document and line.

With --installed, FOLDER is where an install put the README: every relative
link of every document under it leads to a file, and a heading, under it.
"""

import glob
import os
import re
import sys

# ---- finding the names a text gives --------------------------------------

# make's options that take the next word as their value
MAKE_OPTIONS_WITH_VALUE = {"-C", "-f", "-j", "-I", "-o", "-W", "--directory", "--file"}
# words that may stand before the command itself
COMMAND_PREFIXES = {"sudo", "time", "env", "nice"}
SCRIPT = re.compile(r"(?<![\w/.$-])scripts/([A-Za-z0-9][\w.-]*)")
# an inline code span; it may run over a line break, never over a blank line
CODE_SPAN = re.compile(r"`((?:[^`\n]|\n(?![ \t]*\n))+)`")


def code_pieces(text):
    """(line, code) for each line of a fenced block and each inline code span."""
    pieces = []
    prose = []
    fence = None
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.lstrip()
        if fence:
            if stripped.startswith(fence):
                fence = None
            else:
                # a comment in a block is prose
                pieces.append((number, re.sub(r"(^|\s)#.*", "", line)))
            prose.append("")
        elif stripped.startswith("```") or stripped.startswith("~~~"):
            fence = stripped[:3]
            prose.append("")
        else:
            prose.append(line)
    joined = "\n".join(prose)
    for span in CODE_SPAN.finditer(joined):
        pieces.append((joined.count("\n", 0, span.start()) + 1, span.group(1).replace("\n", " ")))
    return pieces


def make_targets(code):
    """The targets of each make command in one piece of code."""
    targets = []
    for command in re.split(r"[;&|()]", code):
        words = command.split()
        while words and (words[0] in COMMAND_PREFIXES or re.match(r"^\w+=", words[0])):
            words.pop(0)
        if not words or words[0] != "make":
            continue
        rest = iter(words[1:])
        for word in rest:
            if word in MAKE_OPTIONS_WITH_VALUE:
                next(rest, None)
            elif not word.startswith("-") and "=" not in word:
                targets.append(word)
    return targets


def named(text):
    """(kind, name, line) for each make target and script a text names."""
    names = [("make", target, line)
             for line, code in code_pieces(text) for target in make_targets(code)]
    for found in SCRIPT.finditer(text):
        names.append(("script", found.group(1).rstrip(".-"), text.count("\n", 0, found.start()) + 1))
    return names


# a path of the source tree in code, a glob allowed
SOURCE_PATH = re.compile(r"(?<![\w/.$-])((?:src|tests|bench|packaging)/[\w./*-]*[\w*])")


def source_paths(text):
    """(line, path) for each path of the source tree that a text's code names."""
    return [(line, found.group(1))
            for line, code in code_pieces(text) for found in SOURCE_PATH.finditer(code)]


# a link or an image, [text](target) or ![text](target), outside code
LINK = re.compile(r"\]\(([^()\s]+)\)")


def prose_lines(text, spans=True):
    """The text with fenced blocks, and inline code unless told, blanked, lines kept."""
    lines = []
    fence = None
    for line in text.split("\n"):
        stripped = line.lstrip()
        if fence:
            fence = None if stripped.startswith(fence) else fence
            lines.append("")
        elif stripped.startswith("```") or stripped.startswith("~~~"):
            fence = stripped[:3]
            lines.append("")
        else:
            lines.append(line)
    joined = "\n".join(lines)
    if not spans:
        return joined
    return CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), joined)


def links(text):
    """(line, target) for each relative link of a text; addresses are left out."""
    prose = prose_lines(text)
    return [(prose.count("\n", 0, found.start()) + 1, found.group(1))
            for found in LINK.finditer(prose)
            if not re.match(r"^[a-z][a-z0-9+.-]*:", found.group(1))]


def anchor(heading):
    """The anchor a heading gets, as GitHub makes it."""
    words = re.sub(r"[^\w\- ]", "", heading.strip().lower().replace("`", ""))
    return words.replace(" ", "-")


def anchors(text):
    """The anchors of a text's headings (never of a # line inside a code block)."""
    return {anchor(m.group(1)) for m in re.finditer(r"(?m)^#{1,6} +(.*?) *#*$", prose_lines(text, spans=False))}


def makefile_rules(text):
    """The targets that have a rule in a Makefile's text."""
    rules = set()
    for line in text.split("\n"):
        rule = re.match(r"^([^\s:=#][^:=]*?)\s*::?(?!=)", line)
        if rule:
            rules.update(t for t in rule.group(1).split() if "$" not in t and "%" not in t)
    return rules


# ---- the table of texts ----------------------------------------------------

CASES = [
    # (what, text, make targets, scripts)
    ("two spans", "`make run` and `make test`", ["run", "test"], []),
    ("a block with variables and a comment",
     "```sh\nmake install PREFIX=/usr DESTDIR=/tmp/x   # make deb next\n```", ["install"], []),
    ("make in prose", "click one to make it the current colour", [], []),
    ("a list of packages", "`cmake g++ make pkg-config`", [], []),
    ("a span over a line break", "runs\n`make\n  test-console` alone", ["test-console"], []),
    ("options, a job count and two commands",
     "```\ncd build && make -j 2 bench; sudo make -C . fuzz\n```", ["bench", "fuzz"], []),
    ("plain make, then a shell", "`make && export PATH=$PWD/build:$PATH`", [], []),
    ("a variable before make", "`FUZZ_SECONDS=60 make fuzz`", ["fuzz"], []),
    ("scripts in code and in prose",
     "`scripts/install-deps --dry-run test`, then scripts/measure-web.", [],
     ["install-deps", "measure-web"]),
    ("other folders and the folder alone",
     "`tests/browser/package-lock.json`, `bench/`, `scripts/`, $ROOT/scripts/x", [], []),
]

LINK_CASES = [
    # (what, text, links found)
    ("a link, an image and an address",
     "see [guide](docs/a.md#b) and ![x](docs/a.png), not [web](https://x.org/a)",
     [(1, "docs/a.md#b"), (1, "docs/a.png")]),
    ("links in code are not links", "`[a](b.md)`\n```\n[c](d.md)\n```\n[e](#f)", [(5, "#f")]),
]

PATH_CASES = [
    # (what, text, paths found)
    ("paths in code, a glob, a sentence's full stop",
     "`src/web/level_view.cc` and `src/files/memory_files*`; see `tests/display/`.",
     [(1, "src/web/level_view.cc"), (1, "src/files/memory_files*"), (1, "tests/display")]),
    ("prose, a build folder and a path inside another",
     "src/a.cc in prose, `build/src/x`, `build-web/site/`, `$ROOT/src/y`", []),
]

ANCHOR_CASES = [
    ("## The store in git: diffs you can read, merges that keep every cell",
     "the-store-in-git-diffs-you-can-read-merges-that-keep-every-cell"),
    ("## The `objects` file", "the-objects-file"),
    ("### From `git clone` to the main menu", "from-git-clone-to-the-main-menu"),
    ("## objtool on PATH", "objtool-on-path"),
]

MAKEFILE_CASE = (
    "JOBS ?= $(shell nproc)\nENV := A=1\n.PHONY: all run\nall: $(BUILD)/Makefile\n"
    "\tcmake --build $(BUILD)\n$(BUILD)/Makefile:\n\tcmake -S .\nTESTING = grep -q 'X:BOOL=ON'\n"
    "run test: all\n%.o: %.c\nweb-serve:: web\n",
    {".PHONY", "all", "run", "test", "web-serve"})


def check_finding():
    failures = []
    for what, text, targets, scripts in CASES:
        found = named(text)
        got_targets = [n for kind, n, _ in found if kind == "make"]
        got_scripts = [n for kind, n, _ in found if kind == "script"]
        if got_targets != targets or got_scripts != scripts:
            failures.append("%s: found make %s and scripts %s, expected make %s and scripts %s"
                            % (what, got_targets, got_scripts, targets, scripts))
    for what, text, expected in LINK_CASES:
        if links(text) != expected:
            failures.append("%s: found links %s, expected %s" % (what, links(text), expected))
    for what, text, expected in PATH_CASES:
        if source_paths(text) != expected:
            failures.append("%s: found paths %s, expected %s" % (what, source_paths(text), expected))
    for heading, expected in ANCHOR_CASES:
        if anchors(heading) != {expected}:
            failures.append("%r: anchors %s, expected %s" % (heading, anchors(heading), expected))
    if anchors("```\n# a comment\n```\n# Title") != {"title"}:
        failures.append("a # line in a code block was taken for a heading")
    text, rules = MAKEFILE_CASE
    if makefile_rules(text) != rules:
        failures.append("the Makefile's rules read as %s, expected %s"
                        % (sorted(makefile_rules(text)), sorted(rules)))
    return failures


# ---- the documents against the Makefile and scripts/ ------------------------

def check_documents(source, documents):
    with open(os.path.join(source, "Makefile")) as f:
        rules = makefile_rules(f.read())
    failures = []
    for document in documents:
        with open(os.path.join(source, document)) as f:
            text = f.read()
        names = named(text)
        failures += check_links(source, document, text)
        if not document.endswith("-log.md"):
            failures += ["%s:%d: %s: no such file or folder" % (document, line, path)
                         for line, path in source_paths(text)
                         if not glob.glob(os.path.join(source, path))]
        if not any(kind == "make" for kind, _, _ in names):
            failures.append("%s: names no make target at all" % document)
        for kind, name, line in names:
            if kind == "make" and name not in rules:
                failures.append("%s:%d: make %s: no such target in the Makefile" % (document, line, name))
            path = os.path.join(source, "scripts", name)
            if kind == "script" and not (os.path.isfile(path) and os.access(path, os.X_OK)):
                failures.append("%s:%d: scripts/%s: no such executable script" % (document, line, name))
        print("%s: %d make targets and %d scripts named, %d different"
              % (document, sum(k == "make" for k, _, _ in names),
                 sum(k == "script" for k, _, _ in names), len({(k, n) for k, n, _ in names})))
    return failures


def check_links(source, document, text):
    """Every relative link of one document leads to a file, and to a heading in it."""
    failures = []
    folder = os.path.dirname(os.path.join(source, document))
    for line, target in links(text):
        path, _, name = target.partition("#")
        file = os.path.normpath(os.path.join(folder, path)) if path else os.path.join(source, document)
        if not os.path.isfile(file):
            failures.append("%s:%d: %s: no such file" % (document, line, target))
            continue
        if name and file.endswith(".md"):
            with open(file) as f:
                if name not in anchors(f.read()):
                    failures.append("%s:%d: %s: no such heading" % (document, line, target))
    return failures


def check_guides_named(source, documents):
    """README.md links every guide under docs/."""
    if "README.md" not in documents:
        return []
    with open(os.path.join(source, "README.md")) as f:
        linked = {os.path.normpath(target.partition("#")[0]) for _, target in links(f.read())}
    return ["README.md: links no %s" % guide
            for guide in sorted(d for d in documents if d.startswith("docs/")) if guide not in linked]


def check_installed(folder):
    """Every relative link of the documents an install put in FOLDER leads into it."""
    documents = sorted(os.path.relpath(path, folder)
                       for path in glob.glob(os.path.join(folder, "**", "*.md"), recursive=True))
    if "README.md" not in documents:
        return ["%s: no README.md installed" % folder]
    failures = []
    inside = os.path.realpath(folder) + os.sep
    for document in documents:
        with open(os.path.join(folder, document)) as f:
            text = f.read()
        failures += check_links(folder, document, text)
        base = os.path.dirname(os.path.join(folder, document))
        failures += ["%s:%d: %s: leads out of the installed folder" % (document, line, target)
                     for line, target in links(text)
                     if not os.path.realpath(os.path.join(base, target.partition("#")[0]))
                     .startswith(inside)]
    print("%s: the links of %d documents checked" % (folder, len(documents)))
    return failures


def main():
    if len(sys.argv) < 2 or (sys.argv[1] == "--installed" and len(sys.argv) != 3):
        sys.exit("usage: readme_test.py SOURCE [DOCUMENT...] | --installed FOLDER")
    if sys.argv[1] == "--installed":
        failures = check_installed(sys.argv[2])
    else:
        source = sys.argv[1]
        documents = sys.argv[2:] or ["README.md"] + sorted(
            os.path.relpath(path, source) for path in glob.glob(os.path.join(source, "docs", "*.md")))
        failures = check_finding() + check_documents(source, documents) + check_guides_named(source, documents)
    for failure in failures:
        print("readme_test: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
