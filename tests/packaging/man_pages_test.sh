#!/bin/sh
# man_pages_test.sh GROFF OBJEDIT OBJTOOL PAGE...
# Every page formats without a warning, and its footer names the version
# that both programs print.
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
exit $status
