#!/usr/bin/env bash
# Runs the folder-layer check on small checkouts of one include each and compares its
# verdict: every way of writing an include that the compiler follows is held to the
# map, and what the compiler never reads (a commented-out include) is not.
#
#   layers_check.sh LAYERS_SCRIPT
set -uo pipefail
script=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECT FILE LINE: a checkout holding a few headers and FILE with LINE in it;
# EXPECT is "pass" or "fail".
case_() {
  local name=$1 expect=$2 file=$3 line=$4 root="$work/$1"
  mkdir -p "$root/.ci" "$root/platform" "$root/console" "$root/dialogs/update/ui" "$root/tests"
  cp "$script" "$root/.ci/layers"
  : >"$root/platform/Base.h"
  : >"$root/console/Window.h"
  : >"$root/dialogs/update/Pass.h"
  : >"$root/dialogs/update/ui/Dlg.h"
  mkdir -p "$root/$(dirname "$file")"
  printf '%s\n' "$line" >"$root/$file"
  local got=pass
  (cd "$root" && .ci/layers >"$root/out" 2>&1) || got=fail
  if [ "$got" != "$expect" ]; then
    echo "layers_check: $name: expected $expect, got $got" >&2
    sed 's/^/  /' "$root/out" >&2
    failures=$((failures + 1))
  fi
}

case_ down-quoted pass "dialogs/update/Pass.cpp" '#include "platform/Base.h"'
case_ up-quoted fail "dialogs/update/Pass.cpp" '#include "console/Window.h"'
case_ up-angled fail "dialogs/update/Pass.cpp" '#include <console/Window.h>'
case_ up-relative fail "dialogs/update/Pass.cpp" '#include "../../console/Window.h"'
case_ ui-from-outside-relative fail "dialogs/update/Pass.cpp" '#include "ui/Dlg.h"'
case_ ui-own-folder pass "dialogs/update/ui/Dlg.cpp" '#include "Dlg.h"'
case_ ui-to-own-non-ui pass "dialogs/update/ui/Dlg.cpp" '#include "../Pass.h"'
case_ name-with-blank fail "dialogs/update/Pass two.cpp" '#include "console/Window.h"'
case_ commented-out pass "dialogs/update/Pass.cpp" '// #include "console/Window.h"'
case_ system-header pass "dialogs/update/Pass.cpp" '#include <sys/types.h>'
case_ tests-anything pass "tests/t.cpp" '#include "console/Window.h"'

[ "$failures" -eq 0 ] || exit 1
echo "layers_check: all cases hold"
