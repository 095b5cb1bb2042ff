#!/usr/bin/env bash
# Runs every test of the project: the suite in the release build (g++), in
# the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and in
# the clang build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset release
cmake --workflow --preset debug
cmake --workflow --preset clang
