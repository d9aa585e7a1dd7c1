#!/usr/bin/env bash
# Builds everything and runs every test: the native build, then the engine again as an
# i386 build (the program ships for both).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error --timeout 600

cmake -S . -B build-m32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILDSIEGEL_ENGINE_ONLY=ON \
  -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_C_FLAGS=-m32
cmake --build build-m32 --parallel "$(nproc)"
ctest --test-dir build-m32 --output-on-failure --no-tests=error --timeout 600
