#!/usr/bin/env bash
# Measures what loading costs a whole lumenara-render process, the way a user's first command
# pays it: wall time, CPU time (user + system) and peak resident memory from /usr/bin/time, for
#   default-start the default instrument (the shipped bank), no MIDI, 0.1 s: a new instance's start-up
#   flute-start  one region on the looped flute, no MIDI, 0.1 s: start-up and the instrument
#   flute-15     the same instrument, 15 notes held for 10 s: start-up plus fifteen voices
#   demo         the README's render: the default instrument playing the demo phrase
#   dense        full polyphony: looped_regions.sfz (three regions a note) playing 60 s of 682
#                overlapping notes from a seeded generator, so every run plays the same file
# With --against OTHER_BUILD the same cases run with that build's lumenara-render too, the two
# alternating run by run, so both meet the same load on the machine; both play the default
# instrument BUILD_DIR made (a build copied elsewhere has none beside it).
# With --callgrind each case also runs once under valgrind's callgrind and prints its total
# instructions (the figure that does not swell with the machine's load); the profiles stay in
# the work folder it names. With --keep-wavs DIR the rendered WAVs are copied into DIR, so two
# builds' renders can be compared byte for byte (cmp).
#
#   bash tools/measure-startup.sh [--callgrind] [--keep-wavs DIR] [--against OTHER_BUILD] [BUILD_DIR] [RUNS]
#                                                      (defaults: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

callgrind=0
keep=""
against=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --callgrind) callgrind=1; shift ;;
        --keep-wavs) keep="$(realpath "$2")"; shift 2 ;;
        --against) against="$(realpath "$2")"; shift 2 ;;
        *) break ;;
    esac
done

build="$(realpath "${1:-build}")"
runs="${2:-3}"
render="${build}/bin/lumenara-render"
flute="$(realpath tests/data/third-party/sfz/looped_flute.wav 2> /dev/null || realpath ../shared/testdata/sfz/looped_flute.wav)"
regions="$(dirname "${flute}")/looped_regions.sfz"

work="$(mktemp -d)"
[[ ${callgrind} -eq 1 ]] || trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop"
mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"
bank="${build}/instruments/SampleBanks/Clean Grand"
[[ ! -f "${bank}" ]] || export LUMENARA_DEFAULT_INSTRUMENT="${bank}"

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

# 682 notes of 0.125 to 3.1 s on keys 36 to 84, starting anywhere in the first 58 s, most of
# them overlapping: more at once than the voices, as a busy arrangement is.
python3 - "${work}/dense.mid" <<'PY'
import struct, sys
seed = 12345
def rnd(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return seed % n
events = []
for i in range(682):
    start, length, key, vel = rnd(58 * 960), 120 + rnd(3 * 960), 36 + rnd(49), 40 + rnd(87)
    events.append((start, 0x90, key, vel))
    events.append((min(start + length, 60 * 960), 0x80, key, 0))
events.sort(key=lambda e: (e[0], e[1] == 0x90))
def vlq(n):
    out = [n & 0x7f]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7f) | 0x80)
        n >>= 7
    return bytes(out)
data, now = b'', 0
for t, status, key, vel in events:
    data += vlq(t - now) + bytes([status, key, vel])
    now = t
data += vlq(0) + b'\xff\x2f\x00'
with open(sys.argv[1], 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480))    # 120 bpm: 960 ticks a second
    f.write(b'MTrk' + struct.pack('>I', len(data)) + data)
PY

declare -A args=(
    [default-start]="--no-midi --seconds 0.1"
    [flute-start]="--sfz ${work}/one.sfz --no-midi --seconds 0.1"
    [flute-15]="--sfz ${work}/one.sfz --midi ${work}/fifteen.mid --seconds 10"
    [demo]=""
    [dense]="--sfz ${regions} --midi ${work}/dense.mid"
)

builds=("${build}")
[[ -z "${against}" ]] || builds+=("${against}")

uptime
printf '%-14s %-8s %8s %8s %8s %8s\n' case build wall_s user_s sys_s maxrss_mb
for name in default-start flute-start flute-15 demo dense; do
    for ((i = 0; i < runs; ++i)); do
        for b in "${!builds[@]}"; do
            # shellcheck disable=SC2086
            /usr/bin/time -f "%e %U %S %M" -o "${work}/time.txt" "${builds[$b]}/bin/lumenara-render" ${args[$name]} \
                -o "${work}/${name}-${b}.wav" > /dev/null
            read -r wall user sys rss < "${work}/time.txt"
            printf '%-14s %-8s %8s %8s %8s %8.1f\n' "${name}" "$([[ ${b} -eq 0 ]] && echo this || echo against)" \
                "${wall}" "${user}" "${sys}" "$(echo "${rss} / 1024" | bc -l)"
        done
    done
    [[ -z "${keep}" ]] || { mkdir -p "${keep}"; cp "${work}/${name}-0.wav" "${keep}/${name}.wav"; }
done

if [[ ${callgrind} -eq 1 ]]; then
    echo "callgrind profiles in ${work}"
    for name in default-start flute-start demo; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind --callgrind-out-file="${work}/callgrind.${name}" \
            "${render}" ${args[$name]} -o "${work}/${name}-cg.wav" > /dev/null 2> "${work}/callgrind.${name}.log"
        printf '%-14s %s instructions\n' "${name}" \
            "$(grep -m1 '^summary:' "${work}/callgrind.${name}" | awk '{ print $2 }')"
    done
fi
