#!/usr/bin/env bash
# Checks the folders' includes against their layers (.ci/layers), installs what is
# missing, then builds and runs every test:
#  1. the whole program and its tests under AddressSanitizer + UndefinedBehaviorSanitizer,
#     the window tests offscreen and again on an X server of their own (Xvfb);
#  2. the Qt-free core and its (threaded) tests under ThreadSanitizer;
#  3. a short run of every libFuzzer target over its seed corpus.
# Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")"
echo "== folder layers"
.ci/layers
./deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

echo "== address + undefined behaviour sanitizers"
cmake -S . -B build/asan -G Ninja -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DVESKO_SANITIZE=address,undefined -DVESKO_BENCH=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 300

echo "== thread sanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_CXX_FLAGS="-O1 -g" -DVESKO_SANITIZE=thread
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 300 -LE ui
# The window tests on top: a command-reply thread that will not stop is deliberately
# left running at exit (it is tested), so thread-leak reports are off for them only.
# The whole-program start is left to the other build: Qt's own font-loading pool
# threads, which are not instrumented, trip the race detector there. So does the
# reader thread of Qt's X connection: the window tests on an X server run in the
# other build only.
TSAN_OPTIONS="$TSAN_OPTIONS:report_thread_leaks=0" \
  ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 300 -L ui -LE xserver -E vesko_smoke

echo "== fuzz targets (short runs)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DVESKO_SANITIZE=address,undefined -DVESKO_CORE_ONLY=ON -DVESKO_FUZZ=ON
fuzzers=()
for src in tests/fuzz/*_fuzz.cpp; do [ -e "$src" ] && fuzzers+=("$(basename "$src" .cpp)"); done
[ ${#fuzzers[@]} -gt 0 ] && cmake --build build/fuzz -j "$jobs" --target "${fuzzers[@]}"
for src in tests/fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  work=$(mktemp -d)
  cp -r "tests/fuzz/corpus/$name/." "$work/"
  "./build/fuzz/tests/$name" -max_total_time="${FUZZ_SECONDS:-15}" -print_final_stats=0 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
echo "== all tests passed"
