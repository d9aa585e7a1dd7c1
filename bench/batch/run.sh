#!/usr/bin/env bash
# Batch benchmark: bildsiegel-cli against the decode+encode floor and ImageMagick, on
# camera-size JPEGs, all measured in the same run (the machine is shared: compare ratios,
# not bare wall times).
#
#   bash bench/batch/run.sh            # BUILD_DIR=build, 20 + 20 photos, ImageMagick on 4 of each
#   BUILD_DIR=build-batch PHOTOS=10 MAGICK_PHOTOS=2 bash bench/batch/run.sh
#
# The corpus (bench/corpus/, git-ignored) is built once and reused: real photographs from
# the Debian packages mate-backgrounds and lomiri-wallpapers-16.04, enlarged to size with a
# little seeded noise so they compress like camera files, JPEG quality 90.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PHOTOS=${PHOTOS:-20}
MAGICK_PHOTOS=${MAGICK_PHOTOS:-4}   # ImageMagick takes 1-6 s a photo; a few give its rate
CORPUS=$ROOT/bench/corpus
OUT=$ROOT/bench/out/batch
CLI=$BUILD_DIR/bin/bildsiegel-cli
SIZES=(6000x4000 4000x3000)

for tool in convert identify djpeg cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
if [[ ! -x $CLI ]]; then
    cmake --build "$BUILD_DIR" --target bildsiegel-cli -j2
fi

# Debian's ImageMagick policy caps the pixel cache at 256 MiB, too little for 24 MP.
mkdir -p "$CORPUS/magick" "$OUT"
cat > "$CORPUS/magick/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$CORPUS/magick

# --- corpus -----------------------------------------------------------------------
mapfile -t SOURCES < <(dpkg -L mate-backgrounds lomiri-wallpapers-16.04 2>/dev/null |
    grep -iE '\.jpe?g$' | sort | while read -r f; do [[ -f $f ]] && echo "$f"; done)
(( ${#SOURCES[@]} > 0 )) || { echo "no source photographs (apt-get install mate-backgrounds lomiri-wallpapers-16.04)" >&2; exit 1; }

for size in "${SIZES[@]}"; do
    mkdir -p "$CORPUS/$size"
    for ((i = 1; i <= PHOTOS; i++)); do
        target=$CORPUS/$size/photo$(printf %02d "$i").jpg
        [[ -s $target ]] && continue
        source=${SOURCES[$(( (i - 1) % ${#SOURCES[@]} ))]}
        echo "corpus: $target" >&2
        convert "$source" -resize "$size^" -gravity center -extent "$size" \
            -seed "$i" -attenuate 0.4 +noise Gaussian -quality 90 "$target.tmp.jpg"
        mv "$target.tmp.jpg" "$target"
    done
done

# An 800 x 300 RGBA watermark: translucent plate, opaque frame, soft-edged disc.
WATERMARK=$CORPUS/watermark-800x300.png
if [[ ! -s $WATERMARK ]]; then
    convert -size 800x300 xc:none \
        -fill 'rgba(255,255,255,0.55)' -draw 'roundrectangle 10,10 790,290 40,40' \
        -fill none -stroke 'rgba(20,20,20,1.0)' -strokewidth 12 -draw 'roundrectangle 30,30 770,270 30,30' \
        -stroke none -fill 'rgba(200,30,30,0.9)' -draw 'circle 150,150 150,60' \
        -fill 'rgba(20,20,20,1.0)' -draw 'rectangle 280,120 720,180' \
        "PNG32:$WATERMARK"
fi

# --- measurements -------------------------------------------------------------------
# measure NAME SIZE COUNT JOBS COMMAND...: runs COMMAND once, records user+sys, wall and
# peak RSS (of the largest process) per photograph.
LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
RESULTS=$OUT/results.tsv
: > "$RESULTS"
measure() {
    local name=$1 size=$2 count=$3 jobs=$4; shift 4
    local timing=$OUT/time.txt
    /usr/bin/time -o "$timing" -f '%U %S %e %M' "$@" > "$OUT/last.log" 2>&1 || {
        echo "failed: $name $size" >&2; tail -5 "$OUT/last.log" >&2; exit 1; }
    read -r user sys wall rss < <(tail -1 "$timing")
    echo -e "$size\t$name\t$count\t$jobs\t$user\t$sys\t$wall\t$rss" >> "$RESULTS"
}

fresh() { rm -rf "$OUT/w"; mkdir -p "$OUT/w"; }

for size in "${SIZES[@]}"; do
    mapfile -t ALL < <(ls "$CORPUS/$size"/photo*.jpg | head -n "$PHOTOS")
    FEW=("${ALL[@]:0:$MAGICK_PHOTOS}")
    W=${size%x*}; H=${size#*x}

    fresh
    measure floor "$size" "${#ALL[@]}" 1 bash -c \
        'for f in "$@"; do djpeg "$f" | cjpeg -quality 92 > "'"$OUT/w"'/$(basename "$f")"; done' _ "${ALL[@]}"

    for jobs in 1 2; do
        for shadow in "" --shadow; do
            fresh
            measure "bildsiegel fit${shadow:+ +shadow}" "$size" "${#ALL[@]}" "$jobs" \
                "$CLI" --output "$OUT/w" --watermark "$WATERMARK" --position center --visibility 150 --fit \
                $shadow --jobs "$jobs" -- "${ALL[@]}"
            if grep -qv $'\tok$' "$OUT/last.log"; then
                echo "bildsiegel-cli reported a failure:" >&2; cat "$OUT/last.log" >&2; exit 1
            fi
        done
    done

    # ImageMagick doing the same job on one thread: watermark fitted with Lanczos, centred,
    # its alpha scaled to 150/255 = 59 %, composited, quality 92; then with a blurred shadow.
    fresh
    measure "ImageMagick fit" "$size" "${#FEW[@]}" 1 bash -c '
        for f in "$@"; do
            convert -limit thread 1 "$f" \( "'"$WATERMARK"'" -filter Lanczos -resize '"$W"'x'"$H"' \
                -channel A -evaluate multiply 0.59 +channel \) \
                -gravity center -compose over -composite -quality 92 "'"$OUT/w"'/$(basename "$f")"
        done' _ "${FEW[@]}"
    fresh
    measure "ImageMagick fit +shadow" "$size" "${#FEW[@]}" 1 bash -c '
        for f in "$@"; do
            convert -limit thread 1 "$f" \( "'"$WATERMARK"'" -filter Lanczos -resize '"$W"'x'"$H"' \
                -channel A -evaluate multiply 0.59 +channel \
                \( +clone -background black -shadow 60x10+0+0 \) +swap -background none -layers merge +repage \) \
                -gravity center -compose over -composite -quality 92 "'"$OUT/w"'/$(basename "$f")"
        done' _ "${FEW[@]}"
done
rm -rf "$OUT/w"

# --- table ----------------------------------------------------------------------------
awk -F'\t' '
    { key = $1 SUBSEP $2; cpu = ($5 + $6) / $3; wall = $7 / $3
      size[NR] = $1; name[NR] = $2; jobs[NR] = $4; c[NR] = cpu; w[NR] = wall; rss[NR] = $8 / 1024
      if ($2 == "floor") fc[$1] = cpu }
    END {
      printf "%-9s  %-25s %4s  %9s  %9s  %8s  %9s  %9s  %11s\n", "size", "run", "jobs", "CPU s/ph", "wall s/ph",
             "peak MB", "CPU/floor", "wall/floor", "MB/worker"
      for (i = 1; i <= NR; i++) {
        split(size[i], d, "x"); decoded = d[1] * d[2] * 4 / 1048576
        printf "%-9s  %-25s %4d  %9.3f  %9.3f  %8.0f  %8.2fx  %8.2fx  %5.0f (%.1fx)\n", size[i], name[i], jobs[i], c[i], w[i],
               rss[i], c[i] / fc[size[i]], w[i] / fc[size[i]], rss[i] / jobs[i], rss[i] / jobs[i] / decoded
      }
    }' "$RESULTS" | tee "$OUT/table.txt"
echo
echo "wall/floor: wall time per photo over the floor's CPU time per photo, i.e. the floor on one core"
echo "(djpeg | cjpeg overlap in two processes, so the floor's own wall time is not single-core)."
echo "Load average: at start $LOAD_START; at end $(cut -d' ' -f1-3 /proc/loadavg) (wall times need an idle machine)."
echo "Targets: one worker CPU/floor <= 1.3x (fit and fit+shadow); two workers wall/floor <= 0.7x;"
echo "peak memory per worker <= 3x the decoded photo (last column, in multiples of it)."
