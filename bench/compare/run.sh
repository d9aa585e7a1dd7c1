#!/usr/bin/env bash
# The whole comparison in one go, as the README's "Side by side" table shows it: the
# decode+encode floor, the lossless floor (jpegtran), Bildsiegel's cases, and the peers that
# are installed (the vips command; sharp when bench/compare/node_modules holds it, see
# SHARP=1), each measured idle and with a CPU-heavy process beside it, all in the same run
# on the same photos (the machine is shared: compare ratios, not bare times).
#
#   bash bench/compare/run.sh                    # 6 photos of 6000 x 4000, idle and loaded
#   PHOTOS=4 LOADS=idle SHARP=1 bash bench/compare/run.sh
#   ONLY='floor|PNG' bash bench/compare/run.sh   # only the cases whose name matches
#
# Per case: CPU seconds per photo (user + system) over the whole run and in steady state
# (the run over all photos minus the run over the first alone), the ratio of each to the
# floor of the same load, minor page faults of the first photo and per further photo, the
# peak memory and the outputs' size over the inputs'. The table goes to
# bench/out/compare/table.md.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PHOTOS=${PHOTOS:-6}
SIZE=${SIZE:-6000x4000}
read -r -a LOADS <<< "${LOADS:-idle loaded}"
OUT=$ROOT/bench/out/compare
CLI=$BUILD_DIR/bin/bildsiegel-cli
HERE=$ROOT/bench/compare

[[ -x $CLI ]] || cmake --build "$BUILD_DIR" --target bildsiegel-cli -j2
# shellcheck source=../batch/corpus.sh
source "$ROOT/bench/batch/corpus.sh"
make_corpus "$SIZE" "$PHOTOS"
mapfile -t ALL < <(ls "$CORPUS/$SIZE"/photo*.jpg | head -n "$PHOTOS")
W=${SIZE%x*}; H=${SIZE#*x}

if [[ ${SHARP:-0} == 1 && ! -d $HERE/node_modules/sharp ]]; then
    (cd "$HERE" && npm install --no-save --silent sharp >/dev/null)
fi

mkdir -p "$OUT"
RESULTS=$OUT/results.tsv
: > "$RESULTS"
fresh() { rm -rf "$OUT/w"; mkdir -p "$OUT/w"; }

# measure NAME LOAD COMMAND...: COMMAND gets the photos appended and writes into $OUT/w.
measure() {
    local name=$1 load=$2; shift 2
    local timing=$OUT/time.txt
    [[ $name =~ ${ONLY:-.} ]] || return 0
    fresh
    if ! /usr/bin/time -o "$timing" -f '%U %S %e %M %R' "$@" "${ALL[0]}" > "$OUT/last.log" 2>&1; then
        echo "skipped: $name ($(tail -1 "$OUT/last.log"))" >&2; return 0
    fi
    read -r user_one sys_one _ _ faults_one < <(tail -1 "$timing")
    fresh
    /usr/bin/time -o "$timing" -f '%U %S %e %M %R' "$@" "${ALL[@]}" > "$OUT/last.log" 2>&1 ||
        { echo "failed: $name" >&2; tail -3 "$OUT/last.log" >&2; return 0; }
    if grep -q 'Fehler' "$OUT/last.log"; then echo "failed: $name" >&2; cat "$OUT/last.log" >&2; exit 1; fi
    read -r user sys wall rss faults < <(tail -1 "$timing")
    local in_bytes out_bytes
    in_bytes=$(du -cb "${ALL[@]}" | tail -1 | cut -f1)
    out_bytes=$(find "$OUT/w" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    printf '%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$load" "$name" "${#ALL[@]}" "$user" "$sys" "$wall" \
        "$rss" "$faults" "$faults_one" "$(awk -v u="$user_one" -v s="$sys_one" 'BEGIN { print u + s }')" \
        "$(awk -v a="$out_bytes" -v b="$in_bytes" 'BEGIN { printf "%.3f", a / b }')" >> "$RESULTS"
}

LOAD_PID=
start_load() {
    bash -c 'while :; do djpeg "$1" | cjpeg -quality 92 > /dev/null; done' _ "${ALL[0]}" &
    LOAD_PID=$!
}
stop_load() { [[ -n $LOAD_PID ]] && kill "$LOAD_PID" 2>/dev/null; wait "$LOAD_PID" 2>/dev/null || true; LOAD_PID=; }
trap stop_load EXIT

# each 'COMMAND using $f and $o': a command line per photo ($o: its output without extension).
each() { EACH=(bash -c 'script=$1; out=$2; shift 2; for f in "$@"; do o=$out/$(basename "${f%.*}"); eval "$script"; done' _ "$1" "$OUT/w"); }
LOGO=$CORPUS/watermark-800x300.png
TEXT='© {Jahr} Anna Beispiel · annabeispiel.de'
mark=("$CLI" --output "$OUT/w" --jobs 1)
logo=(--watermark "$LOGO" --position bottom-right --size 20 --size-of short-side --margin 2)
line=(--text "$TEXT" --position bottom-left --size 40 --margin 2 --shadow)

for load in "${LOADS[@]}"; do
    [[ $load == loaded ]] && start_load
    each 'djpeg "$f" | cjpeg -quality 90 > "$o.jpg"'; measure "floor: djpeg | cjpeg -quality 90" "$load" "${EACH[@]}"
    each 'jpegtran -copy all "$f" > "$o.jpg"'; measure "floor: jpegtran -copy all" "$load" "${EACH[@]}"
    measure "corner, no fit" "$load" "${mark[@]}" --watermark "$LOGO" --position bottom-right --no-fit --
    measure "fit" "$load" "${mark[@]}" --watermark "$LOGO" --fit --
    measure "fit + shadow" "$load" "${mark[@]}" --watermark "$LOGO" --fit --shadow --
    measure "tiled" "$load" "${mark[@]}" --watermark "$LOGO" --no-fit --tile --margin 3 --
    measure "logo alone" "$load" "${mark[@]}" "${logo[@]}" --
    measure "text line alone" "$load" "${mark[@]}" "${line[@]}" --
    measure "logo + text line" "$load" "${mark[@]}" "${logo[@]}" "${line[@]}" --
    measure "fit, --jobs 2" "$load" "$CLI" --output "$OUT/w" --jobs 2 --watermark "$LOGO" --fit --
    measure "fit, default workers" "$load" "$CLI" --output "$OUT/w" --watermark "$LOGO" --fit --
    measure "fit, full re-encode (--quality 90)" "$load" "${mark[@]}" --watermark "$LOGO" --fit --quality 90 --
    measure "fit, PNG out" "$load" "${mark[@]}" --watermark "$LOGO" --fit --format png --
    measure "fit, TIFF out" "$load" "${mark[@]}" --watermark "$LOGO" --fit --format tif --
    if command -v vips >/dev/null; then
        each 'vips copy "$f" "$o.png"'; measure "vips copy to PNG" "$load" "${EACH[@]}"
        each 'vips copy "$f" "$o.tif[compression=lzw]"'; measure "vips copy to TIFF (LZW)" "$load" "${EACH[@]}"
        each 'vips composite2 "$f" "'"$LOGO"'" "$o.jpg[Q=90]" over --x $(('"$W"' - 800)) --y $(('"$H"' - 300))'; measure "vips composite corner" "$load" "${EACH[@]}"
    fi
    if [[ -d $HERE/node_modules/sharp ]]; then
        measure "sharp corner (one thread)" "$load" node "$HERE/sharp-mark.mjs" "$LOGO" "$OUT/w"
    fi
    stop_load
done
rm -rf "$OUT/w"

{
    echo "Photos: ${#ALL[@]} of $SIZE ($(nproc) cores). Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    awk -F'\t' '
        { whole = ($4 + $5) / $3; steady = $3 > 1 ? ($4 + $5 - $10) / ($3 - 1) : whole
          row[NR] = $0; w[NR] = whole; s[NR] = steady
          if ($2 ~ /^floor: djpeg/) { fw[$1] = whole; fs[$1] = steady } }
        END {
          print "| load | run | CPU s/photo | to floor | steady s/photo | to floor | wall s | faults first | faults/photo after | peak MB | out/in |"
          print "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|"
          for (i = 1; i <= NR; i++) {
            split(row[i], f, "\t")
            gsub(/\|/, "\\|", f[2])  # a pipe in a run name would end its table cell
            after = f[3] > 1 ? (f[8] - f[9]) / (f[3] - 1) : f[8]
            printf "| %s | %s | %.3f | %.2fx | %.3f | %.2fx | %.1f | %d | %d | %d | %s |\n", f[1], f[2], w[i], w[i] / fw[f[1]],
                   s[i], s[i] / fs[f[1]], f[6], f[9], after, f[7] / 1024, f[11]
          }
        }' "$RESULTS"
} | tee "$OUT/table.md"
