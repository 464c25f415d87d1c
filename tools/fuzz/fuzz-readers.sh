#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tools/fuzz into ./build-fuzz with clang-14, AddressSanitizer
# and UndefinedBehaviorSanitizer (a build of its own: every object differs from the other builds',
# and CI never builds it), replays each harness's seed corpus (tools/fuzz/corpus/NAME) and the
# hostile inputs of hostile-inputs.py, then fuzzes each harness for FUZZ_SECONDS seconds. A crash,
# a leak, a report of either sanitizer, or one input that runs longer than FUZZ_TIMEOUT seconds
# fails the run; an input that fuzzing found is kept in build-fuzz/findings/.
#
#   bash tools/fuzz/fuzz-readers.sh [WORK]   (JOBS=N parallel jobs, 4 by default;
#                                             SKIP_BUILD=1 reuses the last build;
#                                             FUZZ_SECONDS=N per harness, 30 by default;
#                                             FUZZ_TIMEOUT=N per input, 60 by default)
#
# A harness NAME is a folder of seeds tools/fuzz/corpus/NAME plus the target fuzz-NAME of
# tools/fuzz/CMakeLists.txt (which names its source), and, optionally, a libFuzzer dictionary
# tools/fuzz/NAME.dict.
set -euo pipefail
cd "$(dirname "$0")/../.."

parallel="${JOBS:-4}"
seconds="${FUZZ_SECONDS:-30}"
timeout="${FUZZ_TIMEOUT:-60}"
mapfile -t harnesses < <(ls tools/fuzz/corpus)

if ! command -v clang++-14 > /dev/null; then
    echo "The fuzz harnesses need clang-14 and libFuzzer: apt-get install -y clang-14 libclang-rt-14-dev" >&2
    exit 1
fi

if [[ -z "${SKIP_BUILD:-}" ]]; then
    # -O1 and line tables only, as the sanitized build of tools/run-sanitized.sh.
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
          -DLUMENARA_SANITIZE=ON -DLUMENARA_FUZZ=ON \
          -DLUMENARA_BUILD_TESTS=OFF -DLUMENARA_BUILD_BENCH=OFF -DLUMENARA_BUILD_PLUGINS=OFF \
          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" > /dev/null
    nice cmake --build build-fuzz -j "${parallel}" --target "${harnesses[@]/#/fuzz-}"
else
    for name in "${harnesses[@]}"; do
        if [[ ! -x "build-fuzz/fuzz/fuzz-${name}" ]]; then
            echo "The harness fuzz-${name} is not built in build-fuzz/fuzz/: run without SKIP_BUILD=1 to build it" >&2
            exit 1
        fi
    done
fi

# Reports end the harness at once; the suppressions are those of the other sanitized runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(realpath tools/sanitize/lsan.supp)}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$(realpath tools/sanitize/ubsan.supp)}"

# The work folder given is kept (its logs and the corpora fuzzing grew); one of our own is not.
own_work=""
if [[ -n "${1:-}" ]]; then
    work="$(realpath -m "$1")"
    mkdir -p "${work}"
else
    work="$(mktemp -d)"
    own_work="${work}"
fi
findings="$(realpath build-fuzz)/findings"
mkdir -p "${findings}"
# The harnesses write their scratch files below the home folder (JUCE's temporary folder), in
# memory where the system offers it: the zip harness writes and syncs files for every input.
home="$(mktemp -d /dev/shm/lumenara-fuzz.XXXXXX 2>/dev/null || mktemp -d "${work}/home.XXXXXX")"
trap 'rm -rf "${home}" ${own_work:+"${own_work}"}' EXIT
export HOME="${home}"

python3 tools/fuzz/hostile-inputs.py "${work}/hostile"

# One harness: its seeds and hostile inputs once each, then fuzzing from its seeds. Its output
# goes to a log of its own, shown when it fails.
fuzz_one() {
    local name="$1" fuzzer="build-fuzz/fuzz/fuzz-$1" log="${work}/$1.log" dict=()
    local -a inputs
    mapfile -t inputs < <(find "tools/fuzz/corpus/${name}" "${work}/hostile/${name}" -type f 2>/dev/null | sort)
    [[ -f "tools/fuzz/${name}.dict" ]] && dict=("-dict=tools/fuzz/${name}.dict")

    if ! "${fuzzer}" -timeout="${timeout}" -artifact_prefix="${findings}/${name}-" "${inputs[@]}" > "${log}" 2>&1; then
        tail -n 60 "${log}" >&2
        echo "fuzz-${name}: $(grep '^Running: ' "${log}" | tail -n 1 | cut -d' ' -f2-) failed (see above)" >&2
        return 1
    fi

    mkdir -p "${work}/corpus/${name}"
    if ! "${fuzzer}" -max_total_time="${seconds}" -timeout="${timeout}" -artifact_prefix="${findings}/${name}-" \
             -print_final_stats=1 "${dict[@]}" "${work}/corpus/${name}" "tools/fuzz/corpus/${name}" >> "${log}" 2>&1; then
        tail -n 60 "${log}" >&2
        echo "fuzz-${name}: fuzzing found an input that fails (see above; it is kept in ${findings})" >&2
        return 1
    fi

    echo "fuzz-${name}: ${#inputs[@]} seeds and hostile inputs, then $(awk '/stat::number_of_executed_units/ { print $2 }' "${log}") runs in ${seconds} s: clean"
}

pids=()
for name in "${harnesses[@]}"; do
    while (( $(jobs -rp | wc -l) >= parallel )); do
        sleep 1
    done
    fuzz_one "${name}" &
    pids+=("$!")
done

failed=0
for pid in "${pids[@]}"; do
    wait "${pid}" || failed=1
done

if (( failed )); then
    exit 1
fi
echo "The readers of text, trees, archives, pictures, audio, banks, SFZ instruments and MIDI files ran clean under libFuzzer."
