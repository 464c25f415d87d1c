#!/usr/bin/env bash
# Measures what each instance of the LV2 costs in a real host, the way a user adds tracks: in
# Ardour's headless Lua session (ardour7-lua, dummy backend, 48 kHz, 512 frames) it adds MIDI
# tracks with one instrument each and reads, per track, the wall time of the addition, the CPU
# time Ardour's main thread spent on it, and how much the process's resident memory grew once
# the instance had settled (the default instrument loaded). The first instance also pays for
# the library and what a process holds once (the default bank's audio); the further ones show
# what every instance costs by itself.
#
#   bash tools/measure-instances.sh [--tracks N] [--rounds R] [--reference URI] BUILD_DIR...
#                                             (defaults: 6 tracks, 3 rounds, Ardour's own synth)
#
# Every build folder's LV2 (and the reference, Ardour's "ACE Reasonable Synth" unless another
# URI is given) is measured in turn within each round, so that what else the machine does
# weighs on all alike; the summary gives medians over the rounds. Two build folders, one of
# the code before a change and one after, give before-and-after figures from one run.
set -euo pipefail
cd "$(dirname "$0")/.."

tracks=6
rounds=3
reference="https://community.ardour.org/node/7596"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --tracks) tracks="$2"; shift 2 ;;
        --rounds) rounds="$2"; shift 2 ;;
        --reference) reference="$2"; shift 2 ;;
        *) break ;;
    esac
done
[[ $# -gt 0 ]] || set -- build

uri="https://harrowmint.software/plugins/lumenara-synth"
script="$(realpath tools/instances/add-tracks.lua)"
command -v ardour7-lua > /dev/null || { echo "ardour7-lua (Debian's ardour) is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

# One case: NAME URI LV2_PATH. Private user folders, so that no settings or presets of the
# machine's users are read, and a fresh session each time.
measure()
{
    local name="$1" caseUri="$2" lv2="$3" home="${work}/case"
    rm -rf "${home}"
    mkdir -p "${home}/home" "${home}/user" "${home}/machine" "${home}/desktop"
    (
        export HOME="${home}/home" LUMENARA_USER_ROOT="${home}/user" LUMENARA_MACHINE_ROOT="${home}/machine" \
               LUMENARA_DESKTOP="${home}/desktop" LV2_PATH="${lv2}"
        ardour7-lua "${script}" "${caseUri}" "${tracks}" "${home}" 3 2> /dev/null || true
    ) | awk -v name="${name}" '/^instance / { print name, $0 }' >> "${work}/results.txt"
}

names=()
for build in "$@"; do
    names+=("$(basename "$(realpath "${build}/..")")/$(basename "${build}")")
done

uptime
for ((round = 1; round <= rounds; ++round)); do
    i=0
    for build in "$@"; do
        measure "${names[i]}" "${uri}" "$(realpath "${build}")/LumenaraSynthPlugin_artefacts/Release/LV2:${LV2_PATH:-/usr/lib/lv2}"
        i=$((i + 1))
    done
    measure reference "${reference}" "${LV2_PATH:-/usr/lib/lv2}"
done
uptime

python3 - "${work}/results.txt" "${names[@]}" reference <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print(f"{'case':<28} {'first s':>8} {'first cpu':>9} {'first MB':>9} {'further s':>10} {'further cpu':>11} {'further MB':>10}")
for name in sys.argv[2:]:
    mine = [r for r in rows if r[0] == name]
    if not mine:
        print(f"{name:<28} no figures (did the plug-in load?)")
        continue
    def med(first, field):
        values = [float(r[field]) for r in mine if (r[2] == "1") == first]
        return statistics.median(values) if values else float("nan")
    # fields: name instance N seconds S cpu C megabytes M
    print(f"{name:<28} {med(True, 4):8.3f} {med(True, 6):9.3f} {med(True, 8):9.1f} "
          f"{med(False, 4):10.3f} {med(False, 6):11.4f} {med(False, 8):10.2f}")
PY
