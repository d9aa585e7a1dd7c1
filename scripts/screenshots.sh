#!/usr/bin/env bash
# Takes the guide's screenshots of the window under a virtual X server:
#   bash scripts/screenshots.sh   (after scripts/build.sh; needs the "gui" extra set)
# The photos are Debian's wallpapers, reduced so that the pages are quick to fill; one is
# turned upright, so stepping through the photos shows a portrait one.
#
# Two sessions, each with a home of its own:
#  1. the defaults: the selection page, the watermark page on its second photo, and the
#     processing page after a real run into ~/Ausgabe (the folder dialog opens there, since
#     the settings file remembers it as the last output folder, and Return accepts it);
#  2. a preset "Studio" remembered from an earlier session: the watermark page with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh gui bench
out=$PWD/docs
app=$PWD/build/bin/bildsiegel
work=$(mktemp -d)
homes=()
trap 'rm -rf "$work" "${homes[@]}"' EXIT
mkdir -p "$work/Pictures"
for f in /usr/share/backgrounds/{aitzgorri_by_Aitzol_Berasategi,Bridge_by_Sander_Klootwijk,Dragonfly_by_Bolly,friends_by_Aitzol_Berasategi,free_by_Peter_Nerlich,Wine_by_Jakkub_Mede}.jpg; do
  rotate=0
  case $f in *Bridge*) rotate=90 ;; esac
  convert "$f" -rotate "$rotate" -resize 2400x2400 -quality 90 "$work/Pictures/$(basename "$f")"
done

# A fresh home for one session with the photos, under /home so that the folder tree shows
# a tidy path, as on a user's machine; $1 is written into its settings file, where
# @HOME@ stands for the home.
make_home() {
  home=$(mktemp -d /home/fotos.XXXXXX)
  homes+=("$home")
  mkdir -p "$home/.config/Bildsiegel" "$home/Ausgabe"
  cp -r "$work/Pictures" "$home/Pictures"
  printf '%s\n' "${1//@HOME@/$home}" >"$home/.config/Bildsiegel/Bildsiegel.ini"
}

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
out=$1 app=$2 kind=$3
"$app" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=""
for _ in $(seq 60); do
  win=$(xdotool search --name '^Bildsiegel$' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  sleep 0.5
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
shot() { sleep "$2"; import -window "$win" "$out/$1.png"; }
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }
# The newest window that is not the main window (a dialog or a message box), once it shows.
other_window() {
  local w
  for _ in $(seq 120); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      [ "$w" != "$win" ] && [ -n "$(xdotool getwindowname "$w" 2>/dev/null)" ] && { echo "$w"; return 0; }
    done
    sleep 0.5
  done
  return 1
}
focus "$win"
sleep 4
xdotool key alt+a
if [ "$kind" = defaults ]; then
  shot selection-page 3
  xdotool key alt+w
  sleep 6
  xdotool key alt+Right  # the upright photo
  shot watermark-page 6
  xdotool key alt+v
  dialog=$(other_window) || { echo "no folder dialog" >&2; exit 1; }
  focus "$dialog"
  sleep 1
  xdotool key Return
  # The run ends with a message box that adds it up.
  sleep 2
  box=$(other_window) || { echo "no message at the end of the run" >&2; exit 1; }
  focus "$box"
  sleep 1
  xdotool key Return
  focus "$win"
  shot processing-page-done 2
  ls "$HOME/Ausgabe" | grep -q . || { echo "the run wrote nothing" >&2; exit 1; }
else
  xdotool key alt+w
  shot watermark-page-presets 8
fi
INNER

make_home "[output]
lastFolder=@HOME@/Ausgabe"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/session.sh" "$out" "$app" defaults

make_home "[Voreinstellung]
zuletzt=Studio"
mkdir -p "$home/.config/Bildsiegel/Voreinstellungen"
cat >"$home/.config/Bildsiegel/Voreinstellungen/Studio.ini" <<'PRESET'
# Bildsiegel-Voreinstellung
[watermark]
source = example
example = 3
position = bottom-right
visibility = 180
fit = true
shadow = true
size = 30
size-of = short-side
margin = 2.5

[output]
max-size = 2048
suffix = "_web"
on-conflict = rename
metadata = no-gps
format = jpg
quality = 85
PRESET
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/session.sh" "$out" "$app" presets
