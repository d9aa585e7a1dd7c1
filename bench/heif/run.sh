#!/usr/bin/env bash
# HEIC benchmark: bildsiegel-cli on 12 MP HEIC photos against the decode + encode floor
# (heif-convert to a quality-100 JPEG, then heif-enc at the program's quality, one process
# per step and photo), CPU as user + system time in the same run; then the program's
# encoder settings: output size over input size and PSNR against the decoded source.
#
#   bash bench/heif/run.sh                 # BUILD_DIR=build, 4 photos
#   AVIF=1 QUALITIES=60,70,80 bash bench/heif/run.sh   # also the AVIF encoder
#   CORPUS_QUALITY=75 bash bench/heif/run.sh           # sources written at higher quality
#   QUALITIES=none bash bench/heif/run.sh              # only the batch against the floor
#
# The corpus (bench/corpus/heic-4000x3000-q55, git-ignored) is made once from the
# real photographs of at least 10 MP among the Debian wallpapers the batch benchmark uses
# (lomiri-wallpapers-16.04: a dragonfly, a sunset, seedlings, a bridge), scaled and cut to
# 4000 x 3000 without added noise and encoded by heif-enc at CORPUS_QUALITY, 55 unless
# told (0.3-0.6 bits per pixel: these wallpapers are smoother than camera files; a phone's
# 12 MP HEIC is commonly 1.5-3 MB, which quality 75 gives here). More photos than that repeat them with a mirror.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PHOTOS=${PHOTOS:-4}
# the floor encodes at the program's own quality
QUALITY=${QUALITY:-$(sed -n 's/.*kHeifQuality = \([0-9]*\);.*/\1/p' "$ROOT/src/imaging/ImageWriter.h")}
CORPUS_QUALITY=${CORPUS_QUALITY:-55}
CORPUS=$ROOT/bench/corpus/heic-4000x3000-q$CORPUS_QUALITY
OUT=$ROOT/bench/out/heif
CLI=$BUILD_DIR/bin/bildsiegel-cli

for tool in convert heif-enc heif-convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
if [[ ! -x $CLI || ! -x $BUILD_DIR/bin/bench_heif_quality ]]; then
    cmake --build "$BUILD_DIR" --target bildsiegel-cli bench_heif_quality -j2 >/dev/null
fi

mapfile -t SOURCES < <(dpkg -L lomiri-wallpapers-16.04 2>/dev/null | grep -iE '\.jpe?g$' | sort |
    while read -r f; do
        [[ -f $f ]] && (( $(identify -format '%w * %h' "$f") >= 10000000 )) && echo "$f"
    done)
(( ${#SOURCES[@]} > 0 )) || { echo "no source photographs (scripts/install-deps.sh bench)" >&2; exit 1; }
mkdir -p "$CORPUS" "$OUT"
for ((i = 1; i <= PHOTOS; i++)); do
    target=$CORPUS/photo$(printf %02d "$i").heic
    [[ -s $target ]] && continue
    source=${SOURCES[$(( (i - 1) % ${#SOURCES[@]} ))]}
    mirror=(); (( i > ${#SOURCES[@]} )) && mirror=(-flop)
    echo "corpus: $target from $source" >&2
    convert "$source" "${mirror[@]}" -resize "4000x3000^" -gravity center -extent 4000x3000 \
        -quality 98 "$CORPUS/tmp.jpg"
    heif-enc -q "$CORPUS_QUALITY" -o "$target.tmp.heic" "$CORPUS/tmp.jpg" >/dev/null
    mv "$target.tmp.heic" "$target"
    rm -f "$CORPUS/tmp.jpg"
done
WATERMARK=$CORPUS/watermark-800x300.png
[[ -s $WATERMARK ]] || convert -size 800x300 xc:none \
    -fill 'rgba(255,255,255,0.55)' -draw 'roundrectangle 10,10 790,290 40,40' \
    -stroke none -fill 'rgba(200,30,30,0.9)' -draw 'circle 150,150 150,60' \
    -fill 'rgba(20,20,20,1.0)' -draw 'rectangle 280,120 720,180' "PNG32:$WATERMARK"

mapfile -t ALL < <(ls "$CORPUS"/photo*.heic | head -n "$PHOTOS")
LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
RESULTS=$OUT/results.tsv
: > "$RESULTS"
measure() {
    local name=$1; shift
    /usr/bin/time -o "$OUT/time.txt" -f '%U %S %e %M' "$@" > "$OUT/last.log" 2>&1 || {
        echo "failed: $name" >&2; tail -5 "$OUT/last.log" >&2; exit 1; }
    read -r user sys wall rss < <(tail -1 "$OUT/time.txt")
    echo -e "$name\t${#ALL[@]}\t$user\t$sys\t$wall\t$rss" >> "$RESULTS"
}
fresh() { rm -rf "$OUT/w"; mkdir -p "$OUT/w"; }

fresh
measure "floor (heif-convert + heif-enc)" bash -c '
    for f in "$@"; do
        t="'"$OUT/w"'/$(basename "$f" .heic)"
        heif-convert -q 100 "$f" "$t.jpg" >/dev/null && heif-enc -q '"$QUALITY"' -o "$t.heic" "$t.jpg" >/dev/null
        rm -f "$t.jpg"
    done' _ "${ALL[@]}"
fresh
measure "bildsiegel-cli, 1 job" "$CLI" --output "$OUT/w" --watermark "$WATERMARK" --position center \
    --visibility 150 --fit --jobs 1 -- "${ALL[@]}"
grep -qv $'\tok$' "$OUT/last.log" && { echo "bildsiegel-cli reported a failure:" >&2; cat "$OUT/last.log" >&2; exit 1; }
rm -rf "$OUT/w"

awk -F'\t' '
    { cpu = ($3 + $4) / $2; if (NR == 1) floor = cpu
      printf "%-34s %3d photos  CPU %6.2f s/photo  wall %6.2f s/photo  peak %5.0f MB  CPU/floor %5.2fx\n",
             $1, $2, cpu, $5 / $2, $6 / 1024, cpu / floor }' "$RESULTS" | tee "$OUT/table.txt"
echo "Load average: at start $LOAD_START; at end $(cut -d' ' -f1-3 /proc/loadavg). Target: CPU/floor <= 1.15x."
echo
[[ ${QUALITIES:-} == none ]] && exit 0
"$BUILD_DIR/bin/bench_heif_quality" --qualities "${QUALITIES:-60,70,80,90}" "${ALL[@]}" | tee "$OUT/quality.txt"
if [[ ${AVIF:-0} == 1 ]]; then
    echo
    "$BUILD_DIR/bin/bench_heif_quality" --format avif --qualities "${QUALITIES:-60,70,80,90}" "${ALL[@]}" |
        tee "$OUT/quality-avif.txt"
fi
