#!/usr/bin/env bash
# Installs every Debian package Serlix needs to build, test and run, and only the
# ones that are missing, so a second run takes seconds. Works as root or as a user
# with sudo. The OCR models are fetched by the OCR helper's own step once it lands.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev
  # Qt 5 (Core, Gui, Widgets, Network, DBus, Svg) and its tools
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5dbus5 qttools5-dev-tools
  # process tools the programs run (pgrep, pkill)
  procps
  # storage, text and compression
  libsqlite3-dev libicu-dev liblz4-dev libzstd-dev zlib1g-dev libxxhash-dev libuchardet-dev
  libsodium-dev libpcre2-dev
  # Boost (Log, Serialization, Interprocess, Thread, Filesystem, Date_Time, System)
  libboost-dev libboost-log-dev libboost-serialization-dev libboost-thread-dev
  libboost-filesystem-dev libboost-date-time-dev libboost-system-dev
  # messaging and networking
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  libhttp-parser-dev libcurl4-openssl-dev libssl-dev
  # documents, archives and images
  libtinyxml2-dev libpugixml-dev libarchive-dev libgsf-1-dev libpoppler-cpp-dev
  libxlsxwriter-dev libopencv-dnn-dev libopencv-imgcodecs-dev libopencv-imgproc-dev
  libpolyclipping-dev
  # word segmentation dictionaries and OCR model preparation
  python3 python3-jieba python3-onnx
  # desktop integration
  libx11-dev libxcb1-dev libx11-xcb-dev libxcb-keysyms1-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth zip unzip img2pdf xdotool socat libglib2.0-bin curl
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come from a Node.js that is not Debian's; only a missing command needs the package.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
