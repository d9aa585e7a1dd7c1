#!/usr/bin/env bash
# Builds the program and what it needs to start (the example watermarks beside it), then
# starts it. Tests and benchmarks are built by scripts/test.sh, in the same build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target bildsiegel example_watermarks
exec build/bin/bildsiegel "$@"
