#!/usr/bin/env bash
# install_deps_test.sh SOURCE
# scripts/install-deps against a fake dpkg-query, apt-get and sudo in a
# folder of its own: `run` asks for what building and running need and none
# of what only the tests need, `deb` and `test` ask for more, nothing is
# installed when all is present, the packages are printed before apt-get is
# called, the browser suite's npm packages are installed by `npm ci` only
# when its lock file changed, and the Makefile's targets ask for the set
# they need.
set -euo pipefail
source=$1
script=$source/scripts/install-deps

tmp=$(mktemp -d "${TMPDIR:-/tmp}/objedit_install_deps.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install_deps_test: $*" >&2; exit 1; }

# dpkg-query knows as installed the packages listed in $tmp/installed;
# apt-get and sudo only write what they were asked into $tmp/log
mkdir "$tmp/bin"
cat > "$tmp/bin/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
if grep -qx -- "$last" "$FAKE_INSTALLED"; then
  printf 'install ok installed'
else
  echo "dpkg-query: no packages found matching $last" >&2
  exit 1
fi
EOF
cat > "$tmp/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >> "$FAKE_LOG"
EOF
cat > "$tmp/bin/npm" <<'EOF'
#!/bin/sh
echo "npm $* in $PWD" >> "$FAKE_LOG"
mkdir -p node_modules
EOF
cat > "$tmp/bin/sudo" <<'EOF'
#!/bin/sh
echo "sudo" >> "$FAKE_LOG"
exec "$@"
EOF
chmod +x "$tmp/bin/"*
# the browser suite's lock file, already installed as it is
mkdir -p "$tmp/browser/node_modules"
echo '{"lockfileVersion": 3}' > "$tmp/browser/package-lock.json"
cp "$tmp/browser/package-lock.json" "$tmp/browser/node_modules/.objedit-package-lock.json"
export PATH="$tmp/bin:/usr/bin:/bin" FAKE_INSTALLED="$tmp/installed" FAKE_LOG="$tmp/log" \
  OBJEDIT_BROWSER_TESTS="$tmp/browser"
[[ "$(command -v apt-get)" == "$tmp/bin/apt-get" && "$(command -v sudo)" == "$tmp/bin/sudo" ]] ||
  fail "the fake apt-get and sudo are not the ones found"

: > "$tmp/installed"
missing() { "$script" --dry-run "$@"; }
run_set=$(missing run)
deb_set=$(missing deb)
web_set=$(missing web)
test_set=$(missing test)
[[ "$(missing)" == "$run_set" ]] || fail "no argument is not the run set"

# what building and running need, in the run set
for p in cmake g++ make pkg-config libsdl2-dev libpng-dev libx11-dev; do
  grep -qx -- "$p" <<<"$run_set" || fail "the run set lacks $p: $run_set"
done
# only the tests need these
for pattern in qemu clang lintian busybox gtest gmock benchmark xvfb xdotool xfonts strace \
               appstream desktop-file-utils groff python3 mesa dpkg-dev; do
  ! grep -q -- "$pattern" <<<"$run_set" || fail "the run set has $pattern: $(echo $run_set)"
done
# the web build: emscripten and acorn for its link, none of SDL or the tests
for p in emscripten node-acorn nodejs cmake make python3; do
  grep -qx -- "$p" <<<"$web_set" || fail "the web set lacks $p"
done
! grep -q -e sdl -e png -e gtest -e chromium <<<"$web_set" || fail "the web set has more: $(echo $web_set)"
grep -qx chromium <<<"$test_set" || fail "the test set lacks chromium"
grep -qx dpkg-dev <<<"$deb_set" || fail "the deb set lacks dpkg-dev"
! grep -q -e lintian -e qemu -e gtest <<<"$deb_set" || fail "the deb set has test packages: $(echo $deb_set)"
for p in libgtest-dev libbenchmark-dev clang xvfb xdotool xfonts-base lintian appstream desktop-file-utils \
         qemu-system-x86 busybox-static; do
  grep -qx -- "$p" <<<"$test_set" || fail "the test set lacks $p"
done
# each set is within the next, and each list names a package once
superset() { [[ -z "$(comm -23 <(sort <<<"$1") <(sort <<<"$2"))" ]]; }
superset "$run_set" "$deb_set" || fail "the deb set is not a superset of the run set"
superset "$deb_set" "$test_set" || fail "the test set is not a superset of the deb set"
superset "$web_set" "$test_set" || fail "the test set is not a superset of the web set"
[[ -z "$(sort <<<"$test_set" | uniq -d)" ]] || fail "a package is listed twice: $(sort <<<"$test_set" | uniq -d)"

# only what is missing is listed; nothing at all when all is there
echo libsdl2-dev > "$tmp/installed"
[[ "$(missing run)" == "$(grep -vx libsdl2-dev <<<"$run_set")" ]] || fail "an installed package is listed"
echo "$test_set" > "$tmp/installed"
: > "$tmp/log"
out=$("$script" test 2>&1) || fail "with everything installed: status $?"
[[ -z "$out" && ! -s "$tmp/log" ]] || fail "with everything installed it did something: $out $(cat "$tmp/log")"

# the list is printed first, then apt-get installs exactly that list
echo cmake > "$tmp/installed"
: > "$tmp/log"
"$script" run 2>> "$tmp/log" || fail "install: status $?"
expected=$(grep -vx cmake <<<"$run_set" | tr '\n' ' ' | sed 's/ $//')
first=$(head -n 1 "$tmp/log")
[[ "$first" == "install-deps: installing $expected" ]] || fail "first said: $first"
grep -qx "apt-get install -y -qq --no-install-recommends $expected" "$tmp/log" ||
  fail "apt-get was asked: $(cat "$tmp/log")"
if [[ $(id -u) -ne 0 ]]; then
  grep -qx sudo "$tmp/log" || fail "apt-get was not called through sudo"
fi

# npm ci for the browser suite: only for the test set, only when the lock
# file is not the one installed, and not again once it is
echo "$test_set" > "$tmp/installed"
echo '{"lockfileVersion": 3, "changed": true}' > "$tmp/browser/package-lock.json"
: > "$tmp/log"
"$script" web 2>/dev/null || fail "web: status $?"
! grep -q '^npm' "$tmp/log" || fail "the web set ran npm: $(cat "$tmp/log")"
"$script" --dry-run test > /dev/null 2>&1 || fail "dry run: status $?"
! grep -q '^npm' "$tmp/log" || fail "a dry run ran npm: $(cat "$tmp/log")"
"$script" test 2>/dev/null || fail "test with a new lock file: status $?"
grep -qx "npm ci --no-audit --no-fund --loglevel=error in $tmp/browser" "$tmp/log" ||
  fail "npm ci was not run in the browser suite's folder: $(cat "$tmp/log")"
: > "$tmp/log"
"$script" test 2>/dev/null || fail "test again: status $?"
[[ ! -s "$tmp/log" ]] || fail "npm ci ran again for the same lock file: $(cat "$tmp/log")"

# wrong arguments: usage, status 2, nothing installed
for args in "nonsense" "run test" "--verbose"; do
  status=0
  # shellcheck disable=SC2086
  "$script" $args 2>/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "install-deps $args: status $status"
done

# the Makefile's targets ask for the set they need
for case in "run run" "deb deb" "test test" "bench test" "fuzz test" "test-console test" "web web"; do
  read -r target set_name <<<"$case"
  commands=$(make -n -C "$source" BUILD="$tmp/build" "$target" 2>/dev/null)
  grep -q "scripts/install-deps $set_name\$" <<<"$commands" ||
    fail "make $target does not install the $set_name set"
done
echo "install-deps: run, deb, web and test sets checked"
