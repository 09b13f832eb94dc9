#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/fuzz_targets.h) from their seed corpora, a few at a time.
#   tools/fuzz.sh SECONDS [TARGET...]      every target (one per folder of fuzz/corpus) by default
# Environment: FUZZ_JOBS targets at once (default 2), FUZZ_KEEP a folder to keep the logs and the
# inputs each run found (default: a scratch folder, removed). Builds the `fuzz` preset first.
# Prints one line per target; a target that finds a fault prints its log and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}"
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target rubout_fuzz
out="${FUZZ_KEEP:-$(mktemp -d)}"
mkdir -p "$out"
[[ -n "${FUZZ_KEEP:-}" ]] || trap 'rm -rf "$out"' EXIT
# Undefined behaviour is a finding too, not just a line in the log.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_one() {
  local target="$1" seconds="$2" out="$3"
  mkdir -p "$out/$target"
  if RUBOUT_FUZZ_TARGET="$target" build/fuzz/fuzz/rubout_fuzz "$out/$target" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/$target-" \
      >"$out/$target.log" 2>&1; then
    local execs cov
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log")
    cov=$(grep -o 'cov: [0-9]*' "$out/$target.log" | tail -1)
    printf '%-12s %10s execs  %s  no findings\n' "$target" "$execs" "$cov"
  else
    echo "$target: FOUND A FAULT (log follows)"
    cat "$out/$target.log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-2}" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
