#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config
    libwxgtk3.2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libcurl4-openssl-dev libv4l-dev libyuv-dev libturbojpeg0-dev libasound2-dev libssl-dev libx11-dev
    libfreetype-dev libfontconfig-dev fonts-dejavu-core libgtk-3-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth imagemagick ffmpeg curl media-types desktop-file-utils shared-mime-info
    locales-all chromium wrk clang libclang-rt-14-dev lighttpd poppler-utils
    trayer xdotool xclip openbox x11-utils
    # the peer bench_cameras_per_core compares with
    motion
    python3 python3-pyftpdlib python3-aiosmtpd openssl xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
