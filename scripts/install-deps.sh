#!/usr/bin/env bash
# Installs what building, testing and running Glimmerkit needs on Debian 12 (run as root).
# Installs only what is missing, so a second run is quick.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgles-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core libassimp-dev libgtk-3-dev
  libstb-dev nlohmann-json3-dev zlib1g-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils imagemagick ffmpeg sox python3
  xserver-xorg-core xserver-xorg-video-dummy
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev man-db libxml2-utils dpkg-dev
  libglib2.0-dev libasound2-dev dbus python3-dbusmock sway grim
  python3-numpy python3-pil
  libxrandr-dev libwayland-dev
  libharfbuzz-dev libfribidi-dev libicu-dev fonts-wqy-microhei fonts-lohit-deva
  lintian desktop-file-utils swayidle wtype
  ccache lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
