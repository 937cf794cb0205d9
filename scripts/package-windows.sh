#!/usr/bin/env bash
# Builds the Windows installer vorn77nl-VERSION-win64-setup.exe (for example vorn77nl-2.3.0-win64-setup.exe) into the
# project's folder with NSIS: the VST3 into %CommonProgramFiles%\VST3, the app and vorn-render.exe into
# %ProgramFiles%\Oskvar\Vorn 77 NL with a Start-menu entry, the licences beside them, and an uninstaller. Both run
# silently with /S.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-windows.sh --product
version=$(sed -n 's/^project(Vorn77 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out="vorn77nl-$version-win64-setup.exe"

licences=build-windows/installer-licences
rm -rf "$licences"
mkdir -p "$licences"
cp packaging/windows/LICENSE.txt resources/OFL-LICENSE.txt "$licences/"
cp /usr/share/common-licenses/GPL-3 "$licences/GPL-3.txt"

makensis -V2 -DVERSION="$version" -DBUILD="$PWD/build-windows" -DLICENCES="$PWD/$licences" -DOUTFILE="$PWD/$out" \
    packaging/windows/vorn77nl.nsi
echo "package-windows: $PWD/$out ($(du -h "$out" | cut -f1))"
