#!/usr/bin/env bash
# Batch benchmark: bildsiegel-cli against the decode+encode floor (djpeg | cjpeg) and,
# optionally, ImageMagick, on camera-size JPEGs, all measured in the same run (the machine
# is shared: compare ratios, not bare times). Every case runs twice: as the machine is, and
# with a second CPU-heavy process (a floor loop) running beside it.
#
#   bash bench/batch/run.sh            # BUILD_DIR=build, 8 photos per size
#   PHOTOS=4 SIZES="6000x4000" LOADS=idle MAGICK_PHOTOS=2 bash bench/batch/run.sh
#
# Per case: CPU seconds per photo (user + system) in steady state, i.e. what one more photo
# costs (the run over all photos minus the run over the first alone), and over the whole
# run including the start; each with its ratio to the floor of the same size
# and load, minor page faults per photo, peak memory, output size over input size, and,
# outside the mark (decoded without fancy upsampling, as djpeg -nosmooth), the PSNR, the
# share of 8 x 8 blocks that changed at all and the largest difference outside the MCUs
# the mark reaches (0: bit-identical there).
#
# The corpus is bench/batch/corpus.sh's, shared with bench/compare/run.sh.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PHOTOS=${PHOTOS:-8}
MAGICK_PHOTOS=${MAGICK_PHOTOS:-0}   # ImageMagick takes 1-6 s a photo; a few give its rate
COMPARED=${COMPARED:-2}             # photos per case checked outside the mark
OUT=$ROOT/bench/out/batch
CLI=$BUILD_DIR/bin/bildsiegel-cli
OUTSIDE=$BUILD_DIR/bin/bench_jpeg_outside
read -r -a SIZES <<< "${SIZES:-6000x4000 4000x3000 8000x6000}"
read -r -a LOADS <<< "${LOADS:-idle loaded}"

for tool in convert identify djpeg cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
if [[ ! -x $CLI || ! -x $OUTSIDE ]]; then
    cmake --build "$BUILD_DIR" --target bildsiegel-cli bench_jpeg_outside -j2
fi

# shellcheck source=corpus.sh
source "$ROOT/bench/batch/corpus.sh"
mkdir -p "$OUT"
for size in "${SIZES[@]}"; do make_corpus "$size" "$PHOTOS"; done

# --- measurements -------------------------------------------------------------------
# measure NAME SIZE LOAD COMMAND...: runs COMMAND with the photos appended, once with the
# first photo alone and once with all; records user, sys, wall, peak RSS (of the largest
# process), the minor faults per photo in steady state (the difference between the two
# runs over the photos beyond the first) and the output's size over the input's.
LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
RESULTS=$OUT/results.tsv
: > "$RESULTS"
measure() {
    local name=$1 size=$2 load=$3; shift 3
    local timing=$OUT/time.txt count=${#ALL[@]}
    fresh
    /usr/bin/time -o "$timing" -f '%U %S %e %M %R' "$@" "${ALL[0]}" > "$OUT/last.log" 2>&1 || {
        echo "failed: $name $size" >&2; tail -5 "$OUT/last.log" >&2; exit 1; }
    read -r user_one sys_one _ _ faults_one < <(tail -1 "$timing")
    fresh
    /usr/bin/time -o "$timing" -f '%U %S %e %M %R' "$@" "${ALL[@]}" > "$OUT/last.log" 2>&1 || {
        echo "failed: $name $size" >&2; tail -5 "$OUT/last.log" >&2; exit 1; }
    read -r user sys wall rss faults < <(tail -1 "$timing")
    local in_bytes out_bytes steady
    in_bytes=$(du -cb "${ALL[@]}" | tail -1 | cut -f1)
    out_bytes=$(du -cb "$OUT"/w/*.jpg | tail -1 | cut -f1)
    steady=$(( count > 1 ? (faults - faults_one) / (count - 1) : faults ))
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s' "$size" "$load" "$name" "$count" "$user" "$sys" "$wall" "$rss" \
        "$steady" "$(awk -v a="$out_bytes" -v b="$in_bytes" 'BEGIN { printf "%.4f", a / b }')" \
        "$(awk -v u="$user_one" -v s="$sys_one" 'BEGIN { print u + s }')" >> "$RESULTS"
}

# outside ANCHOR FIT SHADOW: PSNR, changed blocks and the largest difference outside the
# mark, for the first COMPARED photos of the last run.
outside() {
    local pairs=() f
    for f in "${ALL[@]:0:$COMPARED}"; do pairs+=("$f" "$OUT/w/$(basename "$f")"); done
    "$OUTSIDE" "$WATERMARK" "$@" "${pairs[@]}" | awk -F'\t' '$1 == "mean" { printf "\t%s\t%s\t%s\n", $2, $3, $4 }' >> "$RESULTS"
}

fresh() { rm -rf "$OUT/w"; mkdir -p "$OUT/w"; }

# A second CPU-heavy process: the floor itself, over and over, on another copy.
LOAD_PID=
start_load() {
    local f=${ALL[0]}
    bash -c 'while :; do djpeg "$1" | cjpeg -quality 92 > /dev/null; done' _ "$f" &
    LOAD_PID=$!
}
stop_load() { [[ -n $LOAD_PID ]] && kill "$LOAD_PID" 2>/dev/null; wait "$LOAD_PID" 2>/dev/null || true; LOAD_PID=; }
trap stop_load EXIT

for size in "${SIZES[@]}"; do
    mapfile -t ALL < <(ls "$CORPUS/$size"/photo*.jpg | head -n "$PHOTOS")
    FEW=("${ALL[@]:0:$MAGICK_PHOTOS}")
    W=${size%x*}; H=${size#*x}

    for load in "${LOADS[@]}"; do
        [[ $load == loaded ]] && start_load

        measure floor "$size" "$load" bash -c \
            'for f in "$@"; do djpeg "$f" | cjpeg -quality 92 > "'"$OUT/w"'/$(basename "$f")"; done' _
        outside 4 1 0

        # name | anchor for the CLI | anchor number | fit | shadow | text instead of the watermark
        for case_line in "corner, no fit|bottom-right|8|0|0|" "fit|center|4|1|0|" "fit + shadow|center|4|1|1|" \
                         "text, corner|bottom-right|8|0|1|© {Jahr} {Dateiname}"; do
            IFS='|' read -r name position anchor fit shadow text <<< "$case_line"
            mark=(--watermark "$WATERMARK")
            [[ -n $text ]] && mark=(--text "$text" --font-size $(( H / 40 )))
            measure "$name" "$size" "$load" \
                "$CLI" --output "$OUT/w" "${mark[@]}" --position "$position" --visibility 150 \
                $([[ $fit == 1 ]] && echo --fit || echo --no-fit) $([[ $shadow == 1 ]] && echo --shadow) \
                --jobs 1 --
            if grep -qv $'\tok$' "$OUT/last.log"; then
                echo "bildsiegel-cli reported a failure:" >&2; cat "$OUT/last.log" >&2; exit 1
            fi
            if [[ -n $text ]]; then
                printf '\t-\t-\t-\n' >> "$RESULTS"  # the comparison knows only the watermark's rectangle
            else
                outside "$anchor" "$fit" "$shadow"
            fi
        done
        stop_load
    done

    # ImageMagick doing the fitted job on one thread (as the machine is), for comparison.
    if (( MAGICK_PHOTOS > 0 )); then
        ALL_SAVED=("${ALL[@]}"); ALL=("${FEW[@]}")
        measure "ImageMagick fit" "$size" idle bash -c '
            for f in "$@"; do
                convert -limit thread 1 "$f" \( "'"$WATERMARK"'" -filter Lanczos -resize '"$W"'x'"$H"' \
                    -channel A -evaluate multiply 0.59 +channel \) \
                    -gravity center -compose over -composite -quality 92 "'"$OUT/w"'/$(basename "$f")"
            done' _
        outside 4 1 0
        ALL=("${ALL_SAVED[@]}")
    fi
done
rm -rf "$OUT/w"

# --- table ----------------------------------------------------------------------------
awk -F'\t' '
    { whole = ($5 + $6) / $4; marginal = $4 > 1 ? ($5 + $6 - $11) / ($4 - 1) : whole
      n[NR] = $0; w[NR] = whole; m[NR] = marginal
      if ($3 == "floor") { fw[$1 SUBSEP $2] = whole; fm[$1 SUBSEP $2] = marginal } }
    END {
      printf "| %-9s | %-6s | %-15s | %9s | %9s | %9s | %9s | %10s | %7s | %8s | %12s | %11s | %12s |\n", "size", "load", "run",
             "CPU s/ph*", "to floor*", "whole s/ph", "to floor", "faults/ph*", "peak MB", "out/in", "PSNR outside",
             "changed 8x8", "max diff out"
      print "|---|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|"
      for (i = 1; i <= NR; i++) {
        split(n[i], f, "\t"); k = f[1] SUBSEP f[2]
        outside = f[12] == "-" ? sprintf("| %12s | %11s | %12s |", "-", "-", "-") : \
                  sprintf("| %9.2f dB | %10.2f%% | %12d |", f[12], 100 * f[13], f[14])
        printf "| %-9s | %-6s | %-15s | %9.3f | %8.2fx | %10.3f | %8.2fx | %10.0f | %7.0f | %8.4f %s\n",
               f[1], f[2], f[3], m[i], m[i] / fm[k], w[i], w[i] / fw[k], f[9], f[8] / 1024, f[10], outside
      }
    }' "$RESULTS" | tee "$OUT/table.txt"
echo
echo "* per photo in steady state: (figure for all N photos - figure for the first alone) / (N - 1), so the"
echo "  tool's start and the once-per-size preparation of the mark are left out; \"whole\" divides the"
echo "  whole run's CPU (user + system) by N."
echo "One worker (--jobs 1). \"loaded\": a floor loop (djpeg | cjpeg) ran beside it the whole time."
echo "Outside the mark: decoded without fancy upsampling; PSNR and changed blocks over the blocks"
echo "wholly outside the mark's rectangle, max diff outside the 16 x 16 MCUs it reaches."
echo "Load average: at start $LOAD_START; at end $(cut -d' ' -f1-3 /proc/loadavg)."
echo "Targets: fit and fit + shadow <= 1.1x the floor's CPU, corner <= 1.0x, loaded too;"
echo "<= 1,000 minor faults per 24 MP photo in steady state."
