#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the
# player needs. Run as root. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev libgl-dev qt6-translations-l10n
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libcairo2-dev libfontconfig-dev libasound2-dev zlib1g-dev liblzma-dev libjpeg-dev libpcre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-arphic-uming xdg-utils
  xvfb xauth openbox xdotool imagemagick ffmpeg
  pulseaudio pulseaudio-utils libasound2-plugins
  clang libclang-rt-14-dev python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
