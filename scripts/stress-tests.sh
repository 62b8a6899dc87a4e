#!/usr/bin/env bash
# Stress run of the whole test suite, not part of CI's normal run: every test executable under
# CTest at a parallel level of twice the processor count, several rounds in a row, each in a
# display and wineserver of its own on the build's one Wine prefix, with no second try for a
# failing executable. Prints per round what failed and at the end how often each failed;
# exits non-zero when anything failed in any round.
# Environment: BUILD_DIR (default: build), PARALLEL (default: twice the processor count),
# ROUNDS (default: 5), JOBS (build jobs, default: the processor count).
# Extra arguments go to ctest (for example -R EngineTests). The logs are in $BUILD_DIR/stress/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
parallel="${PARALLEL:-$(( 2 * $(nproc) ))}"
rounds="${ROUNDS:-5}"
jobs="${JOBS:-$(nproc)}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

logs="$build/stress"
mkdir -p "$logs"
declare -A failures=()
failed_rounds=0
echo "stress: $rounds rounds at parallel level $parallel ($(nproc) processors)"
for round in $(seq 1 "$rounds"); do
  log="$logs/round-$round.log"
  start=$(date +%s)
  set +e
  "$root/scripts/with-display.sh" "$build/wineprefix" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$parallel" "$@" >"$log" 2>&1
  rc=$?
  set -e
  # CTest lists the failed executables after "The following tests FAILED:" as
  # "<number> - <name> (<reason>)".
  failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]\+ - \([^ ]\+\) (\(.*\))$/\1 (\2)/p')
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (ctest exit $rc)")
  echo "round $round: $summary, $(( $(date +%s) - start )) s"
  if [ $rc -ne 0 ]; then
    failed_rounds=$((failed_rounds + 1))
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      echo "  failed: $line"
      name="${line%% *}"
      failures[$name]=$(( ${failures[$name]:-0} + 1 ))
    done <<<"$failed"
  fi
done
echo "stress: $failed_rounds of $rounds rounds had failures"
for name in "${!failures[@]}"; do echo "  $name failed in ${failures[$name]} of $rounds rounds"; done
[ $failed_rounds -eq 0 ]
