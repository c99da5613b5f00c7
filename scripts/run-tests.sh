#!/usr/bin/env bash
# Installs what is missing, builds everything with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (fuzz targets and benchmarks included) and runs every test,
# the short fuzz runs among them. No display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQUORBIX_SANITIZE=ON -DQUORBIX_FUZZ=ON -DQUORBIX_BUILD_BENCH=ON
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests --output-on-failure -j"$(nproc)" --timeout 300
