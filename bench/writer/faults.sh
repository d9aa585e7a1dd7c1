#!/usr/bin/env bash
# Page faults and CPU of bildsiegel-cli per format: the first 24 MP photograph of a run,
# and each further one (steady state: the run over four minus the run over the first,
# divided by three). One worker, the example watermark fitted to the photo.
#
#   bash bench/writer/faults.sh          # BUILD_DIR=build
#
# The photograph: a Debian wallpaper (lomiri-wallpapers-16.04) decoded at 10/8 of its
# size by djpeg, 6640 x 3735; the PNG and TIFF sources are the tool's own output of it
# (so TIFF is Deflate with the predictor), the full re-encode is JPEG at --quality 90.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
CLI=$BUILD_DIR/bin/bildsiegel-cli
PHOTO=${PHOTO:-/usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg}
for tool in djpeg cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
[[ -f $PHOTO ]] || { echo "missing: $PHOTO (apt-get install lomiri-wallpapers-16.04)" >&2; exit 1; }
[[ -x $CLI ]] || cmake --build "$BUILD_DIR" --target bildsiegel-cli -j2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in" "$WORK/made"
djpeg -scale 10/8 "$PHOTO" | cjpeg -quality 90 > "$WORK/made/photo.jpg"
"$CLI" --output "$WORK/made" --format png "$WORK/made/photo.jpg" >/dev/null
"$CLI" --output "$WORK/made" --format tif "$WORK/made/photo.jpg" >/dev/null
for i in 1 2 3 4; do
    for ext in jpg png tif; do cp "$WORK/made/photo.$ext" "$WORK/in/p$i.$ext"; done
done

# Prints "user+system faults" of one run over the given photos.
run() {
    rm -rf "$WORK/out" && mkdir "$WORK/out"
    /usr/bin/time -f '%U %S %R' "$CLI" --output "$WORK/out" --jobs 1 "$@" 2>&1 >/dev/null | tail -1
}

echo "load: $(uptime)"
printf '%-22s %10s %12s %12s %14s\n' format "first CPU s" "first faults" "next CPU s" "next faults"
while read -r name ext options; do
    read -r u1 s1 f1 < <(run $options "$WORK/in/p1.$ext")
    read -r u4 s4 f4 < <(run $options "$WORK"/in/p[1234]."$ext")
    awk -v n="$name" -v c1="$u1 + $s1" -v f1="$f1" -v c4="$u4 + $s4" -v f4="$f4" 'BEGIN {
        split(c1, a, " [+] "); split(c4, b, " [+] "); first = a[1] + a[2]; four = b[1] + b[2]
        printf "%-22s %10.2f %12d %12.2f %14d\n", n, first, f1, (four - first) / 3, (f4 - f1) / 3 }'
done <<'CASES'
jpeg-kept-blocks jpg
jpeg-full-re-encode jpg --quality 90
png png
tiff tif
CASES
