#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# BILDSIEGEL_CMAKE_ARGS: further -D options, e.g. -DBILDSIEGEL_WERROR=ON (scripts/test.sh).
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release ${BILDSIEGEL_CMAKE_ARGS:--DBILDSIEGEL_WERROR=OFF}
cmake --build build --parallel "$(nproc)"
