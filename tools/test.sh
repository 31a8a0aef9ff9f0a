#!/usr/bin/env bash
# Builds morvane and runs every test: a release build with the whole suite
# (the real program under a virtual X server included), the Debian package
# installed, started and removed again (as root), the Windows build under
# Wine (tools/windows.sh --test), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

run_suite() {  # build dir, cmake options..., then -- and ctest options
  local dir=$1; shift
  local cmake_opts=() ctest_opts=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_opts+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_opts=("$@")
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${cmake_opts[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "${ctest_opts[@]}")
}

echo "== release build, whole suite"
run_suite build
echo "== the Debian package: install, start, remove"
bash packaging/test_package.sh build
echo "== the Windows build, and the show under Wine"
bash tools/windows.sh --test
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
run_suite build-asan -DMORVANE_SANITIZE=address
echo "== ThreadSanitizer, threaded tests"
run_suite build-tsan -DMORVANE_SANITIZE=thread -- -L threads
