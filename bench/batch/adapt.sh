#!/usr/bin/env bash
# Legibility of a white mark over a mixed shoot, fixed against light/dark per photograph,
# and the cost of the choice on either path (bench_adapt_legibility: measure, then
# jpeg-cost for the path that keeps the blocks). The shoot is made once from the
# Debian wallpaper packages (fetched with apt-get download, unpacked, never installed)
# into bench/corpus/adapt and reused.
#
#   bash bench/batch/adapt.sh        # BUILD_DIR=build
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
TOOL=$BUILD_DIR/bin/bench_adapt_legibility
SHOOT=$ROOT/bench/corpus/adapt
[[ -x $TOOL ]] || cmake --build "$BUILD_DIR" --target bench_adapt_legibility -j2

if ! compgen -G "$SHOOT/*.jpg" >/dev/null; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && apt-get download desktop-base mate-backgrounds gnome-backgrounds ukui-wallpapers \
        lomiri-wallpapers lomiri-wallpapers-20.04 >/dev/null)
    for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/root"; done
    # One of each picture (the largest of a set in several sizes), in a fixed order.
    mapfile -t SOURCES < <(find "$work/root/usr/share/backgrounds" -type f \
        \( -iname '*.jpg' -o -iname '*.png' -o -iname '*.webp' \) -size +150k |
        grep -v -e 'Elephants\.jpg' -e 'Elephants_3840' | LC_ALL=C sort)
    QT_QPA_PLATFORM=offscreen "$TOOL" make-photos "$SHOOT" "${SOURCES[@]}" >&2
fi
mapfile -t PHOTOS < <(find "$SHOOT" -name '*.jpg' | LC_ALL=C sort)
QT_QPA_PLATFORM=offscreen "$TOOL" measure "${PHOTOS[@]}"
QT_QPA_PLATFORM=offscreen "$TOOL" jpeg-cost "${PHOTOS[@]}"
