#!/usr/bin/env bash
# desktop_files_test.sh SOURCE METAINFO
# The files that join objedit to a desktop, put together under a data
# folder of their own as an install puts them: the type of a file named
# "objects" is found by that name alone, the desktop entry is its default
# application, and the AppStream metainfo passes appstreamcli, its
# launchable the desktop entry. Exit 77 (skipped) when a tool is missing.
set -euo pipefail
source=$1
metainfo=$2
for tool in update-mime-database update-desktop-database gio appstreamcli; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/objedit_desktop_files.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "desktop_files_test: $*" >&2; exit 1; }

mkdir -p "$tmp/share/mime/packages" "$tmp/share/applications" "$tmp/bin" "$tmp/files"
cp "$source/packaging/objedit-mime.xml" "$tmp/share/mime/packages/objedit.xml"
cp "$source/packaging/objedit.desktop" "$tmp/share/applications/"
# searched there, so it has no cause to say anything
XDG_DATA_DIRS="$tmp/share" update-mime-database "$tmp/share/mime" 2>"$tmp/mime.err" ||
  fail "update-mime-database: $(cat "$tmp/mime.err")"
[[ ! -s "$tmp/mime.err" ]] || fail "update-mime-database complained: $(cat "$tmp/mime.err")"
update-desktop-database "$tmp/share/applications"

# only this data folder, and an objedit on PATH (the desktop entry's program
# must be found for the entry to count)
printf '#!/bin/sh\n' > "$tmp/bin/objedit"
chmod +x "$tmp/bin/objedit"
desktop_env=(env PATH="$tmp/bin:$PATH" XDG_DATA_DIRS="$tmp/share" XDG_DATA_HOME="$tmp/none"
             XDG_CONFIG_HOME="$tmp/none" XDG_CONFIG_DIRS="$tmp/none")

type=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$source/packaging/objedit.desktop")
[[ "$type" == application/x-objedit-objects ]] || fail "the desktop entry's MimeType is \"$type\""
printf '0\n1\n2\n' > "$tmp/files/objects"
mkdir "$tmp/files/folder"
printf '0\n1\n2\n' > "$tmp/files/folder/objects"
for name in objects.txt my-objects Objects objects.bak; do printf '0\n1\n2\n' > "$tmp/files/$name"; done
content_type() {
  "${desktop_env[@]}" gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
for name in objects folder/objects; do
  [[ "$(content_type "$tmp/files/$name")" == "$type" ]] || fail "$name is $(content_type "$tmp/files/$name")"
done
for name in objects.txt my-objects Objects objects.bak; do
  [[ "$(content_type "$tmp/files/$name")" == text/plain ]] || fail "$name is $(content_type "$tmp/files/$name")"
done
"${desktop_env[@]}" gio mime "$type" > "$tmp/apps"
grep -q "^Default application for .*: objedit.desktop$" "$tmp/apps" || fail "objedit does not open it: $(cat "$tmp/apps")"

# the metainfo: valid, for this desktop entry, offering this type
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q '<launchable type="desktop-id">objedit.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not offer $type"
id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
[[ "$(basename "$metainfo")" == "$id.metainfo.xml" ]] || fail "the metainfo of $id is named $(basename "$metainfo")"
echo "desktop files: type, default application and metainfo checked"
