#!/usr/bin/env bash
# Checks, in Ardour 7's headless Lua session (ardour7-lua, dummy backend, 48 kHz), that a session
# with the instrument sounds the same however it is played back:
#   - a MIDI track made with Ardour's default strict routing has the instrument's two outputs;
#   - exports at engine buffers of 256, 1024 and 2048 frames are identical;
#   - the same saved session reopened REOPENS times holds the same values and exports the same.
# Both formats are checked: the LV2 found through LV2_PATH, the VST3 copied into a private
# ~/.vst3 and scanned by Ardour's scanner. The notes come from tools/ardour/phrase.lua, a Lua
# player that sends a fixed phrase at fixed timeline positions, so they fall at the same frames
# whatever the buffer size.
#
#   bash tools/check-ardour-sessions.sh [--reopens N] [BUILD_DIR]      (defaults: 8, build)
#
# With --runs, it checks instead that Ardour lives through a session with the instrument: one
# session of the format, then RUNS processes that each open it, export and close it, as a user
# does it again and again. A run that ends by a signal or with an error, whose export is missing,
# or where glibc reports a damaged heap, is a fault; any fault fails the check.
#
#   bash tools/check-ardour-sessions.sh --runs RUNS LV2|VST3 [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

reopens=8
runs=0
[[ "${1:-}" == "--reopens" ]] && { reopens="$2"; shift 2; }
[[ "${1:-}" == "--runs" ]] && { runs="$2"; runs_format="$3"; shift 3; }
build="$(realpath "${1:-build}")"
artefacts="${build}/LumenaraSynthPlugin_artefacts/Release"
LV2_DIR="${artefacts}/LV2"
source tools/ardour/headless-env.sh
mkdir -p "${HOME}/.config/ardour7/scripts" "${HOME}/.config/ardour7/export" "${HOME}/.vst3"
cp tools/ardour/phrase.lua "${HOME}/.config/ardour7/scripts/"
cp tools/ardour/export-float.preset "${HOME}/.config/ardour7/export/"
cp -a "${artefacts}/VST3/Lumenara Synth.vst3" "${HOME}/.vst3/"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner "${HOME}/.vst3/Lumenara Synth.vst3" > /dev/null 2>&1
script="$(realpath tools/ardour/session.lua)"

lua() { ardour7-lua "${script}" "$@" 2> /dev/null | grep -E "^(track outputs|values|moved) " || true; }

compare()   # REFERENCE.wav OTHER.wav...: the largest difference to the reference, in dBFS
{
    python3 - "$@" <<'PY'
import array, math, struct, sys
def samples(path):
    data = open(path, "rb").read()
    i = 12
    while i < len(data):
        tag, size = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        if tag == b"data":
            a = array.array("f"); a.frombytes(data[i + 8:i + 8 + size]); return a
        i += 8 + size + (size & 1)
ref = samples(sys.argv[1])
onset = next((k // 2 for k, v in enumerate(ref) if abs(v) > 1e-4), None)
print(f"    {sys.argv[1].split('/')[-2]}: peak {max(map(abs, ref)):.3f}, first sound at frame {onset}")
for path in sys.argv[2:]:
    other = samples(path)
    worst = max((abs(a - b) for a, b in zip(ref, other)), default=0.0)
    same = len(other) == len(ref) and worst == 0.0
    print(f"    {path.split('/')[-2]}: " + ("identical" if same else f"differs, up to {20 * math.log10(max(worst, 1e-30)):.1f} dBFS"))
PY
}

if (( runs > 0 )); then
    id="https://harrowmint.software/plugins/lumenara-synth"
    [[ "${runs_format}" == VST3 ]] && id="ABCDEF019182FAEB4872776D4C6D7379"
    session="${work}/${runs_format}"
    lua make "${id}" "${runs_format}" "${session}" 1024 > /dev/null
    faults=0
    for ((i = 1; i <= runs; ++i)); do
        # glibc tells of a damaged heap on stderr rather than on the terminal; the subshell keeps
        # the shell's own word of a killed process out of the report.
        status=0
        (LIBC_FATAL_STDERR_=1 ardour7-lua "${script}" export "${session}" 1024 "${work}/runs/${i}" \
            > "${work}/run.out" 2> "${work}/run.err"; exit $?) 2> /dev/null || status=$?
        heap="$(grep -m1 -E "free\(\)|double free|corrupted|malloc\(\)|AddressSanitizer" "${work}/run.err" || true)"
        if (( status != 0 )) || [[ -n "${heap}" || ! -s "${work}/runs/${i}/export.wav" ]]; then
            faults=$((faults + 1))
            echo "  run ${i}: exit status ${status}${heap:+, ${heap}}$([[ -s "${work}/runs/${i}/export.wav" ]] || echo ", no export")"
        fi
        rm -rf "${work}/runs/${i}"
    done
    echo "${runs_format}: ${runs} open-export-close runs, ${faults} with a fault"
    (( faults == 0 ))
    exit
fi

for format in LV2 VST3; do
    id="https://harrowmint.software/plugins/lumenara-synth"
    [[ "${format}" == VST3 ]] && id="ABCDEF019182FAEB4872776D4C6D7379"
    session="${work}/${format}"
    echo "${format}:"
    lua make "${id}" "${format}" "${session}" 1024 | sed 's/^/  /'
    for buffer in 256 1024 2048; do
        lua export "${session}" "${buffer}" "${work}/out/${format}-buffer-${buffer}" > /dev/null
    done
    echo "  exports at engine buffers 256, 1024, 2048 against 256:"
    compare "${work}/out/${format}-buffer-"{256,1024,2048}/export.wav
    for ((i = 1; i <= reopens; ++i)); do
        lua export "${session}" 1024 "${work}/out/${format}-reopen-${i}" | sed 's/^values //' > "${work}/values-${format}-${i}.txt"
    done
    echo "  ${reopens} reopens: $(sort -u "${work}"/values-"${format}"-*.txt | wc -l) distinct set(s) of values; exports against the first:"
    compare $(for ((i = 1; i <= reopens; ++i)); do echo "${work}/out/${format}-reopen-${i}/export.wav"; done)
done
