#!/usr/bin/env bash
# The aarch64 cross-build: installs the cross compilers, qemu and the :arm64 libraries (not part
# of tools/packages.txt, a normal developer machine does not need them), builds the cross-arm64
# preset and runs the given test labels under qemu, without a GPU.
#   tools/cross-arm64.sh [label-regex]     default "unit|process"
# The preset is made for a short run under emulation: -Og without debug info, a unity build, and
# each label's tests in two test programs (gtest shards, RUBOUT_TEST_SHARDS) rather than one
# emulated start per test; configure with -DRUBOUT_TEST_SHARDS=0 for one ctest test per test.
set -euo pipefail
cd "$(dirname "$0")/.."
labels="${1:-unit|process}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
libs=(libsdl2-dev libsdl2-ttf-dev libgles-dev libegl-dev libgl1-mesa-dri libsqlite3-dev
      libpng-dev libvorbis-dev libfontconfig-dev libfmt-dev libgtest-dev libgmock-dev)
missing=()
for pkg in crossbuild-essential-arm64 qemu-user-static "${libs[@]/%/:arm64}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake --preset cross-arm64 >/dev/null
# The tests and the programs they start; benchmarks and fuzz targets are not needed here.
cmake --build --preset cross-arm64 --target rubout_tests
# No GL context under qemu: SDL's dummy video driver makes the GPU tests skip (they would only run
# Mesa's software rasteriser under emulation, for minutes each; they run natively on amd64).
SDL_VIDEODRIVER=dummy ctest --preset cross-arm64 -L "$labels"
