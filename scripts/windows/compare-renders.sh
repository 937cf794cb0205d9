#!/usr/bin/env bash
# Renders the same input through the Linux vorn-render and the Windows vorn-render.exe (under Wine): every factory
# program, and the defaults and the heaviest settings at several block sizes. Prints how far apart each pair is and
# the largest difference. The engine's arithmetic is the same on both; the C libraries' exp, sin and tan of the
# coefficients may round differently, so it fails only when a case differs by more than -110 dBFS RMS.
#   scripts/windows/compare-renders.sh [LINUX_BUILD] [WINDOWS_BUILD]   (default build and build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."

linux=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-windows}")
render="$linux/tools/render/vorn-render"
wavdiff="$linux/tools/wavdiff/vorn-wavdiff"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-compare-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true; rm -rf "$work"' EXIT
wine() { /usr/lib/wine/wine64 "$windows/tools/render/vorn-render.exe" "$@"; }

"$render" --out-dir "$work" >/dev/null
input="$work/vorn77-demo-dry.wav"

heaviest=(--set vintageConv=on --set detune=1.5 --set effectMode=Echo-2 --set pingPong=on --set k1=0.7
          --set k2=0.6 --set routing=1)
cases=()
while IFS= read -r name; do cases+=("--program|$name"); done < <("$render" --list | sed -n 's/^    //p' | grep -v '=')
for block in 1 32 37 256; do
    cases+=("--block|$block" "--block|$block|${heaviest[*]}")
done

worst=-1000 worstCase="" over=0
for spec in "${cases[@]}"; do
    IFS='|' read -r -a args <<<"$spec"
    [ ${#args[@]} -eq 3 ] && read -r -a extra <<<"${args[2]}" && args=("${args[0]}" "${args[1]}" "${extra[@]}")
    "$render" "${args[@]}" --tail 2 "$input" "$work/linux.wav" >/dev/null
    wine "${args[@]}" --tail 2 "Z:$input" "Z:$work/windows.wav" >/dev/null
    line=$("$wavdiff" "$work/linux.wav" "$work/windows.wav")
    rms=$(sed -n 's/.*rms \([-0-9.inf]*\) dBFS.*/\1/p' <<<"$line")
    echo "${args[*]}: $line"
    [ "$rms" = "-inf" ] && continue
    if awk -v r="$rms" -v w="$worst" 'BEGIN { exit !(r > w) }'; then worst=$rms worstCase="${args[*]}"; fi
    if awk -v r="$rms" 'BEGIN { exit !(r > -110) }'; then over=$((over + 1)); fi
done

echo "compare-renders (Linux and Windows): ${#cases[@]} cases, largest difference ${worst} dBFS RMS${worstCase:+ ($worstCase)}"
[ "$over" -eq 0 ] || { echo "compare-renders: $over cases differ by more than -110 dBFS RMS" >&2; exit 1; }
