#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
# the sanitized test build, the fuzzers (60 seconds each, side by side) and a compile of the benchmarks.
set -uo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
ensure_packages "${TEST_PACKAGES[@]}" || exit 1
jobs=$(nproc)

set -e
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEL_BUILD_FUZZ=ON -DORVEL_BUILD_GUI=OFF -DORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_BENCH=ON -DORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$jobs"
set +e

# The fuzzers run side by side (each one core for its minute) beside the tests; both must pass.
(cd build/fuzz && ctest --output-on-failure -j "$jobs") >build/fuzz/ctest.log 2>&1 &
fuzz_pid=$!
(cd build/asan && ctest --output-on-failure -j "$jobs")
tests_rc=$?
wait "$fuzz_pid"
fuzz_rc=$?
cat build/fuzz/ctest.log
if [ "$tests_rc" -ne 0 ] || [ "$fuzz_rc" -ne 0 ]; then
    echo "test.sh: tests exit $tests_rc, fuzzers exit $fuzz_rc"
    exit 1
fi
