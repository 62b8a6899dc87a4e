#!/usr/bin/env bash
# Installs what is missing, builds Veltrix Pro and starts it under Wine: on your display
# when DISPLAY is set, otherwise in a virtual display. The working folder is the program's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target VeltrixPro OvVideoRenderer

cd "$build/bin"
run() {
  wine regsvr32 /s OvVideoRenderer.dll || echo "run-program: the renderer filter did not register" >&2
  wine "Veltrix Pro.exe"
}
if [ -n "${DISPLAY:-}" ]; then export VELTRIX_USE_DISPLAY=1; fi
export -f run
"$root/scripts/with-display.sh" "$build/wineprefix" bash -c run
