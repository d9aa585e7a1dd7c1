#!/usr/bin/env bash
# Builds everything and runs every test: the native build, then the engine again as an
# i386 build (the program ships for both).
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings fail this build (and CI's), not a user's: BILDSIEGEL_WERROR.
BILDSIEGEL_CMAKE_ARGS="-DBILDSIEGEL_WERROR=ON" bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error --timeout 600

# Some kernels cannot execute i386 programs (no IA32 emulation); there the i386 tests run
# under qemu's user-mode emulation. BILDSIEGEL_M32_EMULATE=1 forces the emulated path.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
echo 'int main() { return 0; }' > "$probe_dir/probe.cpp"
g++ -m32 "$probe_dir/probe.cpp" -o "$probe_dir/probe"
emulator=""
if [ "${BILDSIEGEL_M32_EMULATE:-0}" != 1 ] && "$probe_dir/probe" 2>/dev/null; then
  echo "i386 tests: run natively"
elif command -v qemu-i386 >/dev/null && qemu-i386 "$probe_dir/probe" 2>/dev/null; then
  emulator=$(command -v qemu-i386)
  echo "i386 tests: run under $emulator (this kernel cannot execute i386 programs, or emulation was forced)"
else
  echo "i386 tests skipped: this machine can neither execute i386 programs nor emulate them with qemu-i386"
  exit 0
fi

cmake -S . -B build-m32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILDSIEGEL_ENGINE_ONLY=ON -DBILDSIEGEL_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_C_FLAGS=-m32 "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator"
cmake --build build-m32 --parallel "$(nproc)"
ctest --test-dir build-m32 --output-on-failure --no-tests=error --timeout 1200
