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

# A test executable that fails is run up to twice more: under a full parallel load this Wine
# and Xvfb fail now and then on their own (an X BadAlloc while a window's GL surface is made, a
# message hook late past a watchdog, a software-GL draw that takes minutes). One that fails
# three times fails the run.
# A program run that was cut short may have left its stand-in test camera registered in the
# prefix (scripts/run-program.sh): the tests expect only their own cameras. Each executable
# that registers cameras or the codec also first removes what an earlier run of a test cut
# short left, so the second try of a failing executable starts from a clean prefix.
leftover=""
if grep -qi "0D8C2F61-7B4E-4E1A-9C35-6A0B51E2F7D3" "$build/wineprefix/system.reg" 2>/dev/null; then
  leftover="$build/bin/VeltrixCameraSetup.exe"
fi
set +e
"$root/scripts/with-display.sh" "$build/wineprefix" \
  bash -c 'if [ -n "$1" ]; then wine "$1" remove >/dev/null 2>&1; fi; shift; exec "$@"' _ "$leftover" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --repeat until-pass:3 "$@"
rc=$?
set -e
if [ $rc -eq 0 ] && [ $native_rc -ne 0 ]; then rc=$native_rc; fi
exit $rc
