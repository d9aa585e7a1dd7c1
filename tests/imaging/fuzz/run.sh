#!/usr/bin/env bash
# Builds the two libFuzzer harnesses with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, from Debian's clang and libclang-rt-14-dev) and runs each for SECONDS (default 60).
# Not part of the test command: a fuzz round is run by hand on a quiet machine.
#
#   bash tests/imaging/fuzz/run.sh [SECONDS]
#
# New inputs that widen coverage go to build-fuzz/corpus-*; the keeping-blocks seeds in
# the repository are small on purpose (merge the interesting finds back with -merge=1).
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-60}
root=$PWD
out=$root/build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER=clang "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target bs_imaging
libs="$out/lib/libbs_imaging.a $out/lib/libbs_language.a $out/lib/libbs_watermark.a"
deps="$(pkg-config --libs Qt6Gui exiv2 libtiff-4 libheif lcms2) -ljpeg"
cflags="-std=c++20 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g -O1 -fPIC -Isrc $(pkg-config --cflags Qt6Gui)"
for harness in ReadImageFuzz KeepingBlocksFuzz; do
  # shellcheck disable=SC2086
  clang++ $cflags "tests/imaging/fuzz/$harness.cpp" $libs $deps -o "$out/$harness"
done

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$out/corpus-read" "$out/corpus-keeping-blocks" "$out/artifacts"
# Both run at once, one core each; -fork keeps a round going past a finding, so one run
# collects every crash of its time (each one in build-fuzz/artifacts).
common=(-max_total_time="$seconds" -max_len=200000 -rss_limit_mb=4096 -timeout=30
        -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -artifact_prefix="$out/artifacts/")
# The reader takes any of the formats; the keeping-blocks seeds are JPEGs already.
"$out/ReadImageFuzz" "${common[@]}" "$out/corpus-read" tests/imaging/fuzz/keeping-blocks-corpus \
  tests/data/imaging > "$out/read.log" 2>&1 &
"$out/KeepingBlocksFuzz" "${common[@]}" "$out/corpus-keeping-blocks" \
  tests/imaging/fuzz/keeping-blocks-corpus > "$out/keeping-blocks.log" 2>&1 &
wait
for log in read keeping-blocks; do
  echo "== $log: $(grep -c 'Test unit written' "$out/$log.log") findings"
  # -fork reports as "#N: cov: ..."; a grep that finds nothing must not end the summary.
  grep -E '^#[0-9]+:? .*(DONE|pulse|cov:)' "$out/$log.log" | tail -1 || true
  grep -E 'SUMMARY' "$out/$log.log" | sort | uniq -c || true
done
