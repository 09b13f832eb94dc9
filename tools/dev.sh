#!/usr/bin/env bash
# Developer entry point: installs what a fresh Debian 12 machine lacks, builds, then plays or tests.
#   tools/dev.sh play [game args...]   build what the game needs and start it
#   tools/dev.sh test [preset]         build and run every test (preset: default or asan)
#   tools/dev.sh build [preset]        build only
#   tools/dev.sh package               a Release build without tests, made into build/package/*.deb
#   tools/dev.sh tidy [--no-analyzer|--quick] [files...]
#                                      clang-tidy (.clang-tidy) over our translation units, the
#                                      tests' too, in parallel (TIDY_JOBS, default all cores);
#                                      fails on any finding.
#                                      --no-analyzer leaves out the path-sensitive clang-analyzer-*
#                                      checks, about a third of the time. --quick (what CI runs,
#                                      for its time budget) leaves them out too and checks our
#                                      files in the unity builds' batches, eight files a unit:
#                                      about a quarter of the time again. The analyser and the
#                                      checks of unused using and alias declarations look only at
#                                      a unit's own file, so in a batch they miss all but the
#                                      files compiled alone: the per-file passes keep them
#   tools/dev.sh format [--check]      clang-format every .h/.cpp of ours in place; with --check
#                                      (or as format-check) change nothing, list the unformatted
#                                      files and fail if there are any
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

# The package build: plain Release, default options but no tests (nothing there ships), the art
# recompressed losslessly (RUBOUT_PACK_ART).
package() {
  cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUBOUT_TESTS=OFF \
    -DRUBOUT_PACK_ART=ON >/dev/null
  cmake --build build/package
  (cd build/package && cpack -G DEB)
}

# The units of a compile database that hold our code: every source of the game, the engine, the
# tools, the benchmarks, the fuzz targets and the tests (generated sources are left out), and the
# unity batches that include any of them. A finding in what gtest's macros expand to points into
# gtest's headers, which the header filter leaves out.
tidy_units() {
  python3 - "$PWD" "$1" <<'EOF'
import json, sys
root = sys.argv[1].rstrip("/") + "/"
ours = lambda path: path.startswith(root) and not path[len(root):].startswith("build/")
for entry in json.load(open(sys.argv[2] + "/compile_commands.json")):
    path = entry["file"]
    if "/Unity/unity_" in path:
        included = [line.split('"')[1] for line in open(path) if line.startswith("#include ")]
        if any(map(ours, included)):
            print(path)
    elif ours(path):
        print(path)
EOF
}

tidy() {
  local jobs="${TIDY_JOBS:-$(nproc)}" db=build/default units="" extra=()
  case "${1:-}" in
    --no-analyzer) extra=(--checks=-clang-analyzer-*); shift ;;  # appended to .clang-tidy's
    --quick) extra=(--checks=-clang-analyzer-*); db=build/tidy; shift ;;
  esac
  if (($#)); then
    db=build/default  # named files are checked on their own
    units=$(printf '%s\n' "$@")
  fi
  # Writes the compile database; build/tidy is only configured, never built.
  cmake --preset "${db#build/}" >/dev/null
  [[ -n "$units" ]] || units=$(tidy_units "$db")
  local log=$db/clang-tidy.log
  echo "clang-tidy: $(wc -l <<<"$units") translation units, $jobs at a time (full output: $log)"
  set +e
  # Headers are checked as part of the units that include them; the filter keeps to our folders.
  xargs -P "$jobs" -n 2 clang-tidy -p "$db" --quiet "${extra[@]}" \
    --header-filter="^$PWD/(app|bench|channel|engine|erasing|feedback|fuzz|levels|publishing|tests|tools|ui)/" \
    <<<"$units" >"$log" 2>&1
  local status=$?
  set -e
  # A header's finding shows once for every unit that includes it: list each once. A batch's own
  # lines include .cpp files, as a unity batch must.
  local findings
  findings=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$log" |
    grep -v -E "^$PWD/build/tidy/.*\[bugprone-suspicious-include\]$" | sort -u || true)
  if [[ -n "$findings" || $status -ne 0 ]]; then
    [[ -n "$findings" ]] && echo "$findings"
    echo "clang-tidy: $(grep -c . <<<"$findings") findings (clang-tidy exit status $status)" >&2
    return 1
  fi
  echo "clang-tidy: no findings"
}

# Every .h/.cpp file of ours: tracked by git (so nothing in build/ nor anything generated).
format_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.h' '*.cpp'
  else
    find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -type f -print | sed 's|^\./||' | sort
  fi
}

format() {
  if [[ "${1:-}" == "--check" ]]; then
    local bad=() file
    while read -r file; do
      clang-format --style=file "$file" | cmp -s - "$file" || bad+=("$file")
    done < <(format_files)
    if ((${#bad[@]})); then
      printf '%s\n' "${bad[@]}"
      echo "clang-format: ${#bad[@]} files are not formatted (tools/dev.sh format fixes them)" >&2
      return 1
    fi
    echo "clang-format: every file is formatted"
  elif (($#)); then
    echo "usage: tools/dev.sh format [--check]" >&2
    return 2
  else
    format_files | xargs -P "$(nproc)" -n 16 clang-format --style=file -i
  fi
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
  tidy)
    install_missing
    tidy "$@"
    ;;
  format)
    install_missing
    format "$@"
    ;;
  format-check)
    install_missing
    format --check
    ;;
  *)
    echo "usage: tools/dev.sh play|test|build|package|tidy|format|format-check [args]" >&2
    exit 2
    ;;
esac
