#!/usr/bin/env bash
# Developer entry point: installs what a fresh Debian 12 machine lacks, builds, then plays or tests.
#   tools/dev.sh play [game args...]   build and start the game
#   tools/dev.sh test [preset]         build and run every test (preset: default or asan)
#   tools/dev.sh build [preset]        build only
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
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
}

cmd="${1:-play}"
shift || true
case "$cmd" in
  play)
    install_missing
    build default
    exec ./build/default/rubout "$@"
    ;;
  test)
    preset="${1:-default}"
    install_missing
    build "$preset"
    ctest --preset "$preset"
    ;;
  build)
    install_missing
    build "${1:-default}"
    ;;
  *)
    echo "usage: tools/dev.sh play|test|build [args]" >&2
    exit 2
    ;;
esac
