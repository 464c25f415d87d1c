#!/usr/bin/env bash
# Measures what loading costs a whole lumenara-render process, the way a user's first command
# pays it: wall time, CPU time (user + system) and peak resident memory from /usr/bin/time, for
#   flute-start  one region on the looped flute, no MIDI, 0.1 s: start-up and the instrument
#   flute-15     the same instrument, 15 notes held for 10 s: start-up plus fifteen voices
#   demo         the README's render: the default instrument playing the demo phrase
# With --callgrind each case also runs once under valgrind's callgrind and prints its total
# instructions (the figure that does not swell with the machine's load); the profiles stay in
# the work folder it names. With --keep-wavs DIR the rendered WAVs are copied into DIR, so two
# builds' renders can be compared byte for byte (cmp).
#
#   bash tools/measure-startup.sh [--callgrind] [--keep-wavs DIR] [BUILD_DIR] [RUNS]
#                                                      (defaults: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

callgrind=0
keep=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --callgrind) callgrind=1; shift ;;
        --keep-wavs) keep="$(realpath "$2")"; shift 2 ;;
        *) break ;;
    esac
done

build="$(realpath "${1:-build}")"
runs="${2:-3}"
render="${build}/bin/lumenara-render"
flute="$(realpath tests/data/third-party/sfz/looped_flute.wav 2> /dev/null || realpath ../shared/testdata/sfz/looped_flute.wav)"

work="$(mktemp -d)"
[[ ${callgrind} -eq 1 ]] || trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop"
mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"

printf '<region> sample=%s\n' "${flute}" > "${work}/one.sfz"

# Fifteen notes (C3 up by semitones), all held from the start for ten seconds.
python3 - "${work}/fifteen.mid" <<'PY'
import struct, sys
def vlq(n):
    out = [n & 0x7f]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7f) | 0x80)
        n >>= 7
    return bytes(out)
ppq, ticks = 480, 480 * 20            # 120 bpm: 20 beats are 10 s
events = b''.join(vlq(0) + bytes([0x90, 48 + i, 100]) for i in range(15))
events += b''.join(vlq(ticks if i == 0 else 0) + bytes([0x80, 48 + i, 0]) for i in range(15))
events += vlq(0) + b'\xff\x2f\x00'
with open(sys.argv[1], 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, ppq))
    f.write(b'MTrk' + struct.pack('>I', len(events)) + events)
PY

declare -A args=(
    [flute-start]="--sfz ${work}/one.sfz --no-midi --seconds 0.1"
    [flute-15]="--sfz ${work}/one.sfz --midi ${work}/fifteen.mid --seconds 10"
    [demo]=""
)

uptime
printf '%-12s %8s %8s %8s %8s\n' case wall_s user_s sys_s maxrss_mb
for name in flute-start flute-15 demo; do
    for ((i = 0; i < runs; ++i)); do
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %U %S %M" -o "${work}/time.txt" "${render}" ${args[$name]} -o "${work}/${name}.wav" > /dev/null
        read -r wall user sys rss < "${work}/time.txt"
        printf '%-12s %8s %8s %8s %8.1f\n' "${name}" "${wall}" "${user}" "${sys}" "$(echo "${rss} / 1024" | bc -l)"
    done
    [[ -z "${keep}" ]] || { mkdir -p "${keep}"; cp "${work}/${name}.wav" "${keep}/"; }
done

if [[ ${callgrind} -eq 1 ]]; then
    echo "callgrind profiles in ${work}"
    for name in flute-start demo; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind --callgrind-out-file="${work}/callgrind.${name}" \
            "${render}" ${args[$name]} -o "${work}/${name}-cg.wav" > /dev/null 2> "${work}/callgrind.${name}.log"
        printf '%-12s %s instructions\n' "${name}" \
            "$(grep -m1 '^summary:' "${work}/callgrind.${name}" | awk '{ print $2 }')"
    done
fi
