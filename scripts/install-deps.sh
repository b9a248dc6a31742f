#!/usr/bin/env bash
# Installs every Debian package Vellumex needs to build, test and benchmark.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache git
  clang-format-14                     # the formatting the test script checks is this version's
  clang libclang-rt-14-dev            # fuzz targets (libFuzzer) and sanitizer builds
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev gzip
  # remote methods
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  # Qt 6
  qt6-base-dev qt6-pdf-dev qt6-tools-dev qt6-l10n-tools
  # databases
  libsqlite3-dev postgresql libpq-dev
  postgresql-client                   # pg_dump and pg_restore for backups
  # compression, archives, hashing
  zlib1g-dev libdeflate-dev libzip-dev zipcmp zipmerge ziptool libsodium-dev
  # scanning, images, barcodes
  libsane-dev sane-utils libzint-dev libmagick++-dev libtiff-dev
  libzbar-dev                         # Code 39 labels read from scanned pages
  # fonts (Arabic) and a display for window tests
  fonts-dejavu-core fonts-noto-core xvfb xauth imagemagick
  # independent checkers used by tests
  zbar-tools poppler-utils libtiff-tools unzip
  zip                                 # the baseline of the day-zip benchmark
  # search inside documents: stems, PDF text layers, OCR of scans (Arabic and English)
  libstemmer-dev libpoppler-cpp-dev libtesseract-dev libleptonica-dev
  tesseract-ocr-ara tesseract-ocr-eng
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
