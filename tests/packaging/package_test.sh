#!/usr/bin/env bash
# package_test.sh SOURCE VERSION
# Builds the Debian package from SOURCE as `make deb` does, in a folder of
# its own; unpacks it with dpkg -x and runs the programs it holds; has
# appstreamcli look at its files and lintian at the package, each when it is
# there; then installs the same build with DESTDIR and uninstalls it again.
# Exit 77 (skipped) without dpkg-deb.
set -euo pipefail
source=$1
version=$2
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is missing: skipped"; exit 77; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/objedit_package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

deb=$("$source/scripts/make-deb" "$tmp/build" "$tmp" | tail -n 1)
arch=$(dpkg --print-architecture)
[[ "$(basename "$deb")" == "objedit_${version}_${arch}.deb" ]] || fail "package named $deb"

# what Debian asks of the package itself
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libsdl2* && "$depends" == *libpng* && "$depends" == *libc6* ]] ||
  fail "Depends not found from the programs: $depends"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "version $(dpkg-deb -f "$deb" Version)"

dpkg -x "$deb" "$tmp/root"
expected=(
  usr/bin/objedit usr/bin/objtool
  usr/share/man/man1/objedit.1.gz usr/share/man/man1/objtool.1.gz
  usr/share/applications/objedit.desktop
  usr/share/metainfo/org.example.objedit.metainfo.xml
  usr/share/mime/packages/objedit.xml
  usr/share/bash-completion/completions/objtool
  usr/share/doc/objedit/copyright usr/share/doc/objedit/README.md
)
# the guides and pictures the README links, beside it as in the source
for doc in browser.md console.md developing.md editor.md objtool.md performance.md performance-log.md \
           editor.png level.png main_menu.png open_dialog.png save_dialog.png web_level.png web_phone.png; do
  expected+=("usr/share/doc/objedit/docs/$doc")
done
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/objedit.png")
done
for file in "${expected[@]}"; do
  [[ -f "$tmp/root/$file" ]] || fail "$file is not in the package"
done
found=$(cd "$tmp/root" && find . -type f | sed 's|^\./||' | grep -v '^usr/share/doc/objedit/changelog' | sort)
[[ "$found" == "$(printf '%s\n' "${expected[@]}" | sort)" ]] ||
  fail "the package holds other files: $(echo "$found" | tr '\n' ' ')"
gzip -t "$tmp/root/usr/share/man/man1/objedit.1.gz"
# every relative link of the installed README and guides leads to its file
python3 "$source/tests/packaging/readme_test.py" --installed "$tmp/root/usr/share/doc/objedit" >/dev/null ||
  fail "a link of the package's documents leads nowhere"

[[ "$("$tmp/root/usr/bin/objedit" --version)" == "objedit $version" ]] || fail "objedit --version"
[[ "$("$tmp/root/usr/bin/objtool" --version)" == "objtool (objedit) $version" ]] || fail "objtool --version"

# the metainfo as a software centre meets it: beside the desktop entry it names
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$tmp/root" || fail "appstreamcli rejects the package's files"
fi

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" ||
    fail "lintian reports errors or warnings"
fi

# install and uninstall: exactly the installed files and the folders the
# install made go; what was there before stays
mkdir -p "$tmp/stage/usr/share/applications"
echo other > "$tmp/stage/usr/share/applications/other.desktop"
DESTDIR="$tmp/stage" cmake --install "$tmp/build" --prefix /usr >/dev/null
[[ -x "$tmp/stage/usr/bin/objedit" && -f "$tmp/stage/usr/share/doc/objedit/LICENSE" &&
   -f "$tmp/stage/usr/share/man/man1/objedit.1" && -f "$tmp/stage/usr/share/man/man1/objtool.1" &&
   -f "$tmp/stage/usr/share/applications/objedit.desktop" &&
   -f "$tmp/stage/usr/share/metainfo/org.example.objedit.metainfo.xml" &&
   -f "$tmp/stage/usr/share/mime/packages/objedit.xml" &&
   -f "$tmp/stage/usr/share/bash-completion/completions/objtool" &&
   -f "$tmp/stage/usr/share/doc/objedit/README.md" &&
   -f "$tmp/stage/usr/share/doc/objedit/docs/editor.md" &&
   -f "$tmp/stage/usr/share/icons/hicolor/256x256/apps/objedit.png" ]] || fail "make install left out a file"
python3 "$source/tests/packaging/readme_test.py" --installed "$tmp/stage/usr/share/doc/objedit" >/dev/null ||
  fail "a link of the installed documents leads nowhere"
cmake --build "$tmp/build" --target uninstall >/dev/null
left=$(cd "$tmp/stage" && find . | sort | tr '\n' ' ')
[[ "$left" == ". ./usr ./usr/share ./usr/share/applications ./usr/share/applications/other.desktop " ]] ||
  fail "uninstall left behind or took away: $left"
echo "package: $deb checked"
