#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the cross-thread tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -Wno-dev "$@"
  cmake --build "$dir" -j "$jobs"
}

configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 600

configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DQUINTARA_SANITIZE=address,undefined -DQUINTARA_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900 -LE host

configure_and_build build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUINTARA_SANITIZE=thread -DQUINTARA_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 900 -L thread
