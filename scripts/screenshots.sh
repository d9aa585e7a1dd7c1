#!/usr/bin/env bash
# Takes the guide's screenshots of the window under a virtual X server:
#   bash scripts/screenshots.sh   (after scripts/build.sh; needs the "gui" extra set)
# The photos are Debian's wallpapers, reduced so that the pages are quick to fill.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh gui bench
out=$PWD/docs
# Under /home so that the folder tree shows a tidy path, as on a user's machine.
work=$(mktemp -d /home/fotos.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache
mkdir -p "$HOME/Pictures" "$HOME/Ausgabe"
for f in /usr/share/backgrounds/{aitzgorri_by_Aitzol_Berasategi,Bridge_by_Sander_Klootwijk,Dragonfly_by_Bolly,friends_by_Aitzol_Berasategi,free_by_Peter_Nerlich,Wine_by_Jakkub_Mede}.jpg; do
  convert "$f" -resize 2400x2400 -quality 90 "$HOME/Pictures/$(basename "$f")"
done

cat > "$work/.session.sh" <<'INNER'
set -euo pipefail
out=$1
"$2" &
app=$!
win=""
for _ in $(seq 60); do
  win=$(xdotool search --name '^Bildsiegel' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "no window" >&2; kill $app; exit 1; }
shot() { sleep "$2"; import -window "$win" "$out/$1.png"; }
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
sleep 4
xdotool key alt+a
shot selection-page 3
xdotool key alt+w
shot watermark-page 6
kill $app
INNER
xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/.session.sh" "$out" "$PWD/build/bin/bildsiegel"
