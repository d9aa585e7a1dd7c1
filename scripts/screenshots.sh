#!/usr/bin/env bash
# Takes the guide's and the README's screenshots of the window under a virtual X server:
#   bash scripts/screenshots.sh   (after scripts/build.sh; needs the "gui" extra set)
# The photos are Debian's wallpapers, reduced so that the pages are quick to fill; one is
# turned upright, so stepping through the photos shows a portrait one.
#
# Every session starts the program in a home of its own, as a user would find it:
#  - defaults: the selection page, the watermark page on its second photo, and the
#    processing page after a real run into ~/Ausgabe (the folder dialog opens there, since
#    the settings file remembers it as the last output folder, and Return accepts it);
#  - running: the processing page during a run over many photos, then cancelled with Esc;
#  - a preset remembered from an earlier session (the settings file names it as the last
#    one used): the watermark page with it, for presets, shadow, placement, a text mark
#    and two marks (a logo and a turned credit line).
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

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
out=$1 app=$2 kind=$3 shotname=${4:-}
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
# A window besides the main one (the folder dialog, a message box), once it shows.
other_window() {
  local w
  for _ in $(seq 240); do
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      [ "$w" != "$win" ] && [ -n "$(xdotool getwindowname "$w" 2>/dev/null)" ] && { echo "$w"; return 0; }
    done
    sleep 0.5
  done
  return 1
}
# Alt+V asks for the output folder; Return takes the remembered one.
start_run() {
  xdotool key alt+v
  local dialog
  dialog=$(other_window) || { echo "no folder dialog" >&2; exit 1; }
  focus "$dialog"
  sleep 1
  xdotool key Return
  focus "$win"
}
# The message box a run ends with.
dismiss_message() {
  local box
  sleep 2
  box=$(other_window) || { echo "no message at the end of the run" >&2; exit 1; }
  focus "$box"
  sleep 1
  xdotool key Return
  focus "$win"
}
focus "$win"
sleep 4
case $kind in
defaults)
  xdotool key alt+a
  shot selection-page 3
  xdotool key alt+w
  sleep 6
  xdotool key alt+Right  # the upright photo
  shot watermark-page 6
  start_run
  dismiss_message
  shot processing-page-done 2
  ls "$HOME/Ausgabe" | grep -q . || { echo "the run wrote nothing" >&2; exit 1; }
  ;;
running)
  xdotool key alt+a alt+w
  sleep 6
  start_run
  shot processing-page-running 2
  # Esc cancels the run; the message that follows says so.
  xdotool key Escape
  dismiss_message
  grep -q . <(ls "$HOME/Ausgabe") || { echo "the run wrote nothing" >&2; exit 1; }
  ;;
preset)
  # The text panel needs the room of a larger window.
  case $shotname in watermark-page-text | watermark-page-marks) xdotool windowsize --sync "$win" 1040 728; sleep 1 ;; esac
  xdotool key alt+a alt+w
  shot "$shotname" 8
  ;;
esac
INNER

# Starts a session in a fresh home with the photos, under /home so that the folder tree
# shows a tidy path, as on a user's machine. $1: the session's kind, $2: the screenshot,
# $3: the preset "Studio" the session starts with (none when empty), $4: copies of each
# photo (for a run long enough to be seen).
session() {
  local home
  home=$(mktemp -d /home/fotos.XXXXXX)
  homes+=("$home")
  mkdir -p "$home/.config/Bildsiegel/Voreinstellungen" "$home/Ausgabe" "$home/Pictures"
  local copies=${4:-1} i f
  for f in "$work"/Pictures/*.jpg; do
    if [ "$copies" = 1 ]; then cp "$f" "$home/Pictures/"; continue; fi
    for i in $(seq "$copies"); do cp "$f" "$home/Pictures/$(basename "$f" .jpg)_$i.jpg"; done
  done
  printf '[output]\nlastFolder=%s\n' "$home/Ausgabe" >"$home/.config/Bildsiegel/Bildsiegel.ini"
  if [ -n "$3" ]; then
    printf '%s\n' "$3" >"$home/.config/Bildsiegel/Voreinstellungen/Studio.ini"
    printf '[Voreinstellung]\nzuletzt=Studio\n' >>"$home/.config/Bildsiegel/Bildsiegel.ini"
  fi
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    xvfb-run -a -s "-screen 0 1280x900x24" bash "$work/session.sh" "$out" "$app" "$1" "$2"
}

session defaults "" ""
session running "" "" 15
session preset watermark-page-presets '[watermark]
source = example
example = 3
position = bottom-right
visibility = 180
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
quality = 85'
session preset watermark-page-shadow '[watermark]
source = example
example = 2
position = center
visibility = 255
shadow = true'
session preset watermark-page-placement '[watermark]
source = example
example = 5
visibility = 200
size = 20
size-of = short-side
margin = 2.5
tile = true'
session preset watermark-page-text '[watermark]
source = text
text = © {Jahr} Anna Beispiel\n{Dateiname}
font = DejaVu Sans:Bold
color = #FFFFFFE0
outline = 3,#202020FF
align = right
position = bottom-right
visibility = 255
shadow = true
size = 60'
session preset watermark-page-adapt '[watermark]
source = example
example = 1
position = bottom-right
visibility = 255
size = 45
size-of = short-side
margin = 2.5
adapt = light-dark
plate = true
plate-padding = 15'
session preset watermark-page-marks '[watermark]
source = example
example = 3
position = top-right
visibility = 200
size = 20
size-of = short-side
margin = 2.5
[watermark 2]
source = text
text = © {Jahr} Anna Beispiel · annabeispiel.de
font = DejaVu Sans:Bold
color = #FFFFFFE0
outline = 3,#202020FF
position = bottom-left
visibility = 255
size = 60
size-of = short-side
margin = 1.5
angle = 90'
