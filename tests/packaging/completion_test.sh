#!/usr/bin/env bash
# completion_test.sh COMPLETION_SCRIPT
# objtool's bash completion, sourced into this shell: for each command line
# (the word under the cursor last, empty after a trailing space) the words
# it offers, in a folder of its own with a few files to offer.
set -euo pipefail
script=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/objedit_completion.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
touch objects wall.png floor.png
mkdir pics

# shellcheck source=/dev/null
source "$script"
[[ "$(complete -p objtool)" == *"-F _objtool objtool" ]] || { echo "objtool has no completion"; exit 1; }

failures=0
check() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _objtool
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  if [[ "$got" != "$expected" ]]; then
    echo "\"$line\": offered \"$got\", expected \"$expected\""
    failures=$((failures + 1))
  fi
}

# the commands, and the program's own options
check "objtool " "check diff export git-setup help history import level merge palette restore show"
check "objtool h" "help history"
check "objtool p" "palette"
check "objtool re" "restore"
check "objtool -" "--help --version"
# each command's options
check "objtool check -" "--help"
check "objtool show -" "--color --help --kind --plain"
check "objtool show --" "--color --help --kind --plain"
check "objtool export objects --" "--help --json --kind --output --scale --transparent"
check "objtool import --" "--help --nearest --scale --transparent"
check "objtool import all in.png --n" "--nearest"
check "objtool history -" "--color --help --plain"
check "objtool restore 1 --k" "--kind"
check "objtool restore 1 -" "--color --help --kind --plain"
check "objtool palette -" "--format --help"
check "objtool help -" "--help"
check "objtool diff -" "--color --help --plain"
check "objtool merge base ours theirs objects --" "--color --help --plain"
check "objtool git-setup -" "--help --write"
check "objtool level -" "--color --follow --help --map --output --plain --scale --transparent"
check "objtool l" "level"
check "objtool level --map " "floor.png objects pics wall.png"
check "objtool level -m w" "wall.png"
check "objtool level --follow -t y" "yellow"
check "objtool d" "diff"
check "objtool m" "merge"
check "objtool g" "git-setup"
check "objtool merge --color " "always auto never"
check "objtool diff --color=a" "--color=always --color=auto"
# kinds after --kind, however it is written, and as import's first argument
check "objtool show --kind " "floor player wall"
check "objtool show -k p" "player"
check "objtool show -pk " "floor player wall"
check "objtool export --kin f" "floor"
check "objtool restore 2 --kind = " "floor player wall"
check "objtool restore 2 --kind = w" "wall"
check "objtool restore 2 --kind=w" "--kind=wall"
# colours after export's --transparent, by name, as palette lists them
check "objtool export -o x.png --transparent light" \
  "lightblue lightcyan lightgreen lightmagenta lightred"
check "objtool export -o x.png --tr=w" "--tr=white"
check "objtool export -o x.png -t b" "black blue brown"
check "objtool export -o x.png -kt " \
  "black blue brown cyan darkgrey green grey lightblue lightcyan lightgreen lightmagenta lightred magenta red white yellow"
check "objtool import " "all floor player wall"
check "objtool import a" "all"
check "objtool import --scale 4 w" "wall"
check "objtool import -n " "all floor player wall"
check "objtool show --kind wall " "floor.png objects pics wall.png"
# the values of --color
check "objtool show --color " "always auto never"
check "objtool show --color = a" "always auto"
check "objtool show --color=n" "--color=never"
check "objtool history --color " "always auto never"
check "objtool restore 1 --color=a" "--color=always --color=auto"
# the values of palette's --format
check "objtool palette --format " "gpl hex"
check "objtool palette -f h" "hex"
check "objtool palette --form=g" "--form=gpl"
check "objtool palette --format = " "gpl hex"
# nothing after palette, which takes no arguments
check "objtool palette " ""
check "objtool palette --format hex " ""
check "objtool git-setup " ""
check "objtool git-setup --write " ""
# the commands after help, and nothing after one
check "objtool help " "check diff export git-setup help history import level merge palette restore show"
check "objtool help im" "import"
check "objtool help import " ""
# nothing to offer for a number
check "objtool export -s " ""
# file names: the stores, the images, after -o, after "--"
check "objtool check " "floor.png objects pics wall.png"
check "objtool check objects o" "objects"
check "objtool diff objects " "floor.png objects pics wall.png"
check "objtool merge a b c o" "objects"
check "objtool show - " "floor.png objects pics wall.png"
check "objtool export -o " "floor.png objects pics wall.png"
check "objtool export objects --output w" "wall.png"
check "objtool export -o sheet.png --json " "floor.png objects pics wall.png"
check "objtool export -o sheet.png --js w" "wall.png"
check "objtool export -o sheet.png --json=w" ""
check "objtool import all " "floor.png objects pics wall.png"
check "objtool import all w" "wall.png"
check "objtool import --nearest wall w" "wall.png"
check "objtool import wall " "floor.png objects pics wall.png"
check "objtool import wall w" "wall.png"
check "objtool import -- w" "wall"
check "objtool import -- wall w" "wall.png"
check "objtool show -- --kind " "floor.png objects pics wall.png"
check "objtool restore 1 " "floor.png objects pics wall.png"

[[ $failures -eq 0 ]] || exit 1
echo "objtool completion: every case offered what it should"
