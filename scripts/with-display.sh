#!/usr/bin/env bash
# Runs a command inside one virtual X display (1280x1024x24), or on $DISPLAY when
# VELTRIX_USE_DISPLAY is set, with one persistent wineserver for the build's Wine prefix;
# both are stopped afterwards.
# Usage: with-display.sh <wineprefix> <command...>
set -euo pipefail
prefix="$(realpath -m "$1")"; shift
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Mesa's software renderer, so Direct2D has a GL to stand on.
export LIBGL_ALWAYS_SOFTWARE=1

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" >/dev/null 2>&1 || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -z "${VELTRIX_USE_DISPLAY:-}" ]; then
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
fi

"$(dirname "$0")/wine-prefix.sh" "$prefix"
wineserver -p >/dev/null 2>&1 || true
# No window manager runs in the virtual display: there windows are unmanaged, so they show
# and hide at once instead of waiting for one. On your own display the window manager
# manages them (title bar, moving, task bar).
if [ -z "${VELTRIX_USE_DISPLAY:-}" ]; then managed=N; else managed=Y; fi
if ! grep -qx "\"Managed\"=\"$managed\"" "$prefix/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
fi
# Start Wine's services now, detached from our output: started by the first test instead,
# they would inherit its output pipe and keep the test runner waiting for its end.
wine wineboot >/dev/null 2>&1 </dev/null || true
set +e
"$@"
rc=$?
set -e
exit $rc
