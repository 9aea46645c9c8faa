#!/bin/sh
# man_pages_test.sh GROFF OBJEDIT OBJTOOL PAGE...
# Every page formats without a warning, and its footer names the version
# that both programs print; every command objtool --help lists is told
# under the COMMANDS heading of objtool's page.
groff=$1 objedit=$2 objtool=$3
shift 3
version=$("$objedit" --version) || exit 1
[ "$("$objtool" --version)" = "objtool (objedit) ${version#objedit }" ] || {
  echo "objtool --version does not match $version" >&2; exit 1; }
status=0
for page in "$@"; do
  warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
  footer=$("$groff" -man -Tascii -P-cbou "$page" 2>/dev/null | grep -v '^ *$' | tail -n 1)
  case "$footer" in
    "$version "*) ;;
    *) echo "$page: the footer \"$footer\" does not begin with \"$version\"" >&2; status=1 ;;
  esac
done
objtool_page=""
for page in "$@"; do
  case "$page" in */objtool.1) objtool_page=$page ;; esac
done
if [ -n "$objtool_page" ]; then
  # the items of the COMMANDS section: the line after each .TP, with roff's
  # escaped hyphens plain
  items=$(awk '/^\.SH COMMANDS/ { f = 1; next } /^\.SH/ { f = 0 } f && /^\.TP/ { getline; print }' \
            "$objtool_page" | sed 's/\\-/-/g')
  for command in $("$objtool" --help | awk '/^Commands:/ { f = 1; next } f && /^$/ { exit }
                                           f && /^  [a-z]/ { print $1 }'); do
    if ! printf '%s\n' "$items" | grep -Eq "^\.B[IR]? \"?$command( |\"|\$)"; then
      echo "$objtool_page: the command $command is not under COMMANDS" >&2
      status=1
    fi
  done
fi
exit $status
