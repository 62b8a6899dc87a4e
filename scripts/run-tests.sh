#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# The Windows tests run under Wine in one virtual display; CTest's summary is the last output.
# Environment: BUILD_DIR (default: build), JOBS (default: number of cores).
# Extra arguments go to ctest (for example -R DesignUnits).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-$(nproc)}"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

native_rc=0
if [ -x "$root/scripts/native-checks.sh" ] && [ -z "${VELTRIX_SKIP_NATIVE:-}" ]; then
  "$root/scripts/native-checks.sh" || native_rc=$?
fi

# A test executable that fails is run once more: under a full parallel load this Wine and
# Xvfb fail now and then on their own (an X BadAlloc while a window's GL surface is made, a
# message hook late past a watchdog). One that fails twice fails the run.
set +e
"$root/scripts/with-display.sh" "$build/wineprefix" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --repeat until-pass:2 "$@"
rc=$?
set -e
if [ $rc -eq 0 ] && [ $native_rc -ne 0 ]; then rc=$native_rc; fi
exit $rc
