#!/usr/bin/env bash
# Installs what building and testing Lumenara Synth needs on Debian 12 (run as root).
set -euo pipefail

packages=(
    # build
    cmake ninja-build pkg-config g++ ccache
    juce-modules-source
    libasound2-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
    libmpg123-dev
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxcursor-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # windows, screenshots and real plug-in hosts for the tests
    xvfb xauth imagemagick xdotool x11-utils lilv-utils jalv jackd2 lv2-dev sordi
    # the LV2 host of our own that the tests build on lilv
    liblilv-dev
    zam-plugins x42-plugins
    # the local stand-in of the online service that the online tests start
    python3
    # oggenc, which makes the Ogg Vorbis files the sanitized runs damage
    vorbis-tools
    # lame, which makes the MP3 files the tests, the benchmarks and the sanitized runs read
    lame
    # Info-ZIP's zip and zipnote, which make the zip64 archives the installer tests read
    zip
    # bsdtar, which writes zip archives with "./" before every name (as Windows' own tar does)
    # for the content pack and installer tests
    libarchive-tools
    # flac, which encodes the FLAC seeds of the fuzz harnesses (tools/fuzz/make-seeds.py)
    flac
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi
