#!/usr/bin/env bash
# Developer entry point: installs what a fresh Debian 12 machine lacks, builds, then plays or tests.
#   tools/dev.sh play [game args...]   build what the game needs and start it
#   tools/dev.sh test [preset]         build and run every test (preset: default or asan)
#   tools/dev.sh build [preset]        build only
#   tools/dev.sh package               a Release build without tests, made into build/package/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

install_missing() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < tools/packages.txt
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  local preset="$1"
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
}

# Runs the preset's tests, showing the output of the failing ones and the summary, not a line
# for every test that passed (the full log stays in build/<preset>/Testing/Temporary).
run_tests() {
  set +e
  ctest --preset "$1" |
    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
  local ctest_status=${PIPESTATUS[0]}
  set -e
  return "$ctest_status"
}

# The package build: plain Release, default options but no tests (nothing there ships).
package() {
  cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUBOUT_TESTS=OFF >/dev/null
  cmake --build build/package
  (cd build/package && cpack -G DEB)
}

cmd="${1:-play}"
shift || true
case "$cmd" in
  play)
    install_missing
    build default --target rubout
    exec ./build/default/rubout "$@"
    ;;
  test)
    preset="${1:-default}"
    install_missing
    build "$preset"
    run_tests "$preset"
    ;;
  build)
    install_missing
    build "${1:-default}"
    ;;
  package)
    install_missing
    package
    ;;
  *)
    echo "usage: tools/dev.sh play|test|build|package [args]" >&2
    exit 2
    ;;
esac
