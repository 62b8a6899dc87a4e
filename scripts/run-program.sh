#!/usr/bin/env bash
# Installs what is missing, builds Veltrix Pro and starts it under Wine: on your display
# when DISPLAY is set, otherwise in a virtual display. The working folder is the program's.
# When the platform lists no video capture device, the test camera and its MJPG codec are
# registered for the run, so the program shows the camera's live test picture; with a camera
# present only the renderer filter is registered.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target VeltrixPro OvVideoRenderer VeltrixTestCamera VeltrixTestMjpg \
  VeltrixCameraSetup

cd "$build/bin"
run() {
  wine regsvr32 /s OvVideoRenderer.dll || echo "run-program: the renderer filter did not register" >&2
  local camera="" probe=0
  # What a run cut short left behind goes first; a stop by a signal still takes it away.
  if grep -qi "0D8C2F61-7B4E-4E1A-9C35-6A0B51E2F7D3" "$WINEPREFIX/system.reg" 2>/dev/null; then
    wine VeltrixCameraSetup.exe remove >/dev/null 2>&1 || true
  fi
  trap '[ -n "$camera" ] && wine VeltrixCameraSetup.exe remove >/dev/null 2>&1; exit 130' INT TERM HUP
  wine VeltrixCameraSetup.exe probe >/dev/null 2>&1 || probe=$?
  if [ "$probe" -eq 1 ]; then
    if wine VeltrixCameraSetup.exe install; then
      camera=1
      echo "run-program: no camera found: the test camera stands in for this run"
    else
      echo "run-program: the test camera did not register" >&2
    fi
  elif [ "$probe" -ne 0 ]; then
    echo "run-program: the video capture devices could not be listed" >&2
  fi
  local rc=0
  wine "Veltrix Pro.exe" || rc=$?
  # The prefix is the tests' too: they register cameras and the codec of their own.
  if [ -n "$camera" ]; then wine VeltrixCameraSetup.exe remove >/dev/null 2>&1 || true; fi
  return $rc
}
if [ -n "${DISPLAY:-}" ]; then export VELTRIX_USE_DISPLAY=1; fi
export -f run
"$root/scripts/with-display.sh" "$build/wineprefix" bash -c run
