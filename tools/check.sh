#!/usr/bin/env bash
# Runs every test of the project:
#   - the suite in the release build (g++), under AddressSanitizer and
#     UndefinedBehaviorSanitizer (debug build), and with clang;
#   - each fuzz target for a bounded time (FUZZ_SECONDS, default 60);
#   - one whole chart under Valgrind;
#   - the Debian package, unpacked and run once;
#   - how well both fonts read (tools/legibility.sh), against its targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset release
cmake --workflow --preset debug
cmake --workflow --preset clang
bash tools/fuzz.sh "${FUZZ_SECONDS:-60}"
bash tools/valgrind.sh
bash tools/package_test.sh
bash tools/legibility.sh
echo "check.sh: all tests passed"
