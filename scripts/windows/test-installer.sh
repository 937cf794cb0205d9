#!/usr/bin/env bash
# Tries the Windows installer under Wine in a fresh prefix, as a user's machine would take it: installs silently,
# checks that the files are where hosts and users look, that Windows' list of installed apps has it and that the
# installed VST3 loads in the framework's VST3 host (vorn-scan.exe, searching Windows' standard VST3 folders);
# then uninstalls silently and checks that nothing of it is left.
#   scripts/windows/test-installer.sh INSTALLER [BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."

installer=$(realpath "${1:?usage: scripts/windows/test-installer.sh INSTALLER [BUILD_DIR]}")
build=$(realpath "${2:-build-windows}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-installer-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true; rm -rf "$work"' EXIT
wine=/usr/lib/wine/wine64
drive="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn77NL'

failed=0
check() { # description, test command...
    local description=$1
    shift
    if "$@"; then echo "  ok: $description"; else echo "  FAILED: $description"; failed=1; fi
}

echo "test-installer: installing $(basename "$installer") silently"
"$wine" "$installer" /S
/usr/lib/wine/wineserver64 -w
app="$drive/Program Files/Oskvar/Vorn 77 NL"
vst3="$drive/Program Files/Common Files/VST3/Vorn 77 NL.vst3"
check "the VST3 in Common Files\\VST3" test -f "$vst3/Contents/x86_64-win/Vorn 77 NL.vst3"
for file in "Vorn 77 NL.exe" vorn-render.exe Uninstall.exe LICENSE.txt GPL-3.txt OFL-LICENSE.txt; do
    check "$file in Program Files\\Oskvar\\Vorn 77 NL" test -f "$app/$file"
done
check "the Start-menu entry" test -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Oskvar/Vorn 77 NL.lnk"
check "the entry in Windows' list of installed apps" \
    sh -c "'$wine' reg query '$key' /v DisplayName /reg:64 2>/dev/null | grep -q 'Vorn 77 NL'"
# A clean Windows machine has Windows' own DLLs and nothing else: no C++ runtime, no zlib.
systemDlls=" advapi32 comctl32 comdlg32 crypt32 d2d1 d3d11 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 "
systemDlls+=" opengl32 rpcrt4 setupapi shell32 shlwapi user32 version wininet winmm ws2_32 wsock32 "
importsOnlySystemDlls() { # binary
    local dll
    for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/.*DLL Name: \(.*\)\.[dD][lL][lL]/\1/p' | tr 'A-Z' 'a-z'); do
        [[ "$systemDlls" == *" $dll "* ]] || { echo "    $(basename "$1") imports $dll.dll" >&2; return 1; }
    done
}
check "the VST3 imports nothing but Windows' own DLLs" \
    importsOnlySystemDlls "$vst3/Contents/x86_64-win/Vorn 77 NL.vst3"
for binary in "Vorn 77 NL.exe" vorn-render.exe; do
    check "$binary imports nothing but Windows' own DLLs" importsOnlySystemDlls "$app/$binary"
done
"$wine" "$build/tools/scan/vorn-scan.exe" >"$work/scan.txt" 2>&1 || true
check "the installed VST3 loads in the framework's VST3 host" grep -q "1 found, 0 failed" "$work/scan.txt"
for line in "name:       Vorn 77 NL" "maker:      Oskvar Audio Engineering" "inputs:     2" "outputs:    2"; do
    check "it says $line" grep -q "$line" "$work/scan.txt"
done
check "vorn-render.exe runs from where it was installed" \
    sh -c "'$wine' '$app/vorn-render.exe' --list 2>&1 | grep -q 'Guitar Dub'"

echo "test-installer: uninstalling silently"
"$wine" "$app/Uninstall.exe" /S
/usr/lib/wine/wineserver64 -w
check "the app's folder is gone" test ! -e "$app"
check "the Oskvar folder in Program Files is gone" test ! -e "$drive/Program Files/Oskvar"
check "the VST3 is gone" test ! -e "$vst3"
check "the Start-menu entry is gone" test ! -e "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Oskvar"
check "the entry in the list of installed apps is gone" sh -c "! '$wine' reg query '$key' /reg:64 >/dev/null 2>&1"

[ "$failed" -eq 0 ] && echo "test-installer: passed" || { echo "test-installer: failed" >&2; exit 1; }
