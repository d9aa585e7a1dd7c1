#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
# Idempotent: only packages that are missing are installed, so a second call costs
# a dpkg query and nothing else.
set -euo pipefail

packages=(
  g++ g++-multilib cmake ninja-build pkgconf
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
  libexiv2-dev libjpeg62-turbo-dev libtiff-dev libpng-dev libdeflate-dev
  libheif-dev libheif1 libde265-0 libx265-199 libaom3 libdav1d6 liblcms2-dev
  fonts-dejavu-core fonts-dejavu-extra
  xdg-utils qemu-user
  libimage-exiftool-perl libjpeg-turbo-progs liblcms2-utils
  dpkg-dev file lintian desktop-file-utils appstream man-db
)
# Extra sets, requested by name: "bench" for the batch benchmark corpus, "gui" for
# screenshots under a virtual X server.
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(imagemagick libjpeg-turbo-progs mate-backgrounds lomiri-wallpapers-16.04 time libheif-examples libvips-tools) ;;
    gui)   packages+=(xvfb xauth xdotool x11-apps imagemagick) ;;
    *) echo "unknown extra set: $extra" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
