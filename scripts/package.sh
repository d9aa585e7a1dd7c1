#!/usr/bin/env bash
# Builds the Debian package into build-package/: bildsiegel_<version>_<arch>.deb.
# Install it with: apt install ./build-package/bildsiegel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Debian's own compiler and linker flags (fortify, stack protector, full RELRO), as a
# package built by Debian gets them.
eval "$(dpkg-buildflags --export=sh)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBILDSIEGEL_BUILD_TESTS=OFF -DBILDSIEGEL_BUILD_BENCH=OFF
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB)
ls -l build-package/*.deb
