#!/usr/bin/env bash
# Creates the Wine prefix given as $1 once, without dialogs, and gives it the fonts the
# program asks for by name (metric-compatible replacements from Debian's font packages).
# Whether the window manager manages Wine's windows is set per run by with-display.sh.
set -euo pipefail
prefix="$(realpath -m "$1")"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stamp="$prefix/.veltrix-ready-2"
[ -f "$stamp" ] && exit 0
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w || true
reg="$prefix/veltrix-fonts.reg"
cat > "$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Calibri"="Carlito"
"Arial"="Liberation Sans"
"Tahoma"="Liberation Sans"
"Microsoft Sans Serif"="Liberation Sans"
"MS Shell Dlg"="Liberation Sans"
"MS Shell Dlg 2"="Liberation Sans"
"Segoe UI"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"
"SimSun"="WenQuanYi Micro Hei"
"NSimSun"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"宋体"="WenQuanYi Micro Hei"
"微软雅黑"="WenQuanYi Micro Hei"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
# regedit reads REGEDIT4 files in the ANSI code page; write the CJK names as UTF-16 instead.
{ printf '\xff\xfe'; sed 's/^REGEDIT4$/Windows Registry Editor Version 5.00/' "$reg" | iconv -f UTF-8 -t UTF-16LE; } > "$reg.utf16"
wine regedit /S "$(winepath -w "$reg.utf16")" >/dev/null 2>&1
wineserver -w || true
touch "$stamp"
