#!/usr/bin/env bash
# Builds the library, the renderer and the test programs that drive the sound, the framework,
# the presets, the library and the service client with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-sanitize (a build of its own: its objects differ from the normal build's, and CI never
# builds it), then runs renders over ordinary and hostile inputs, a fuzz pass over every kind of
# file the renderer reads and those test programs under them, then libFuzzer over the readers of
# text, trees, archives, pictures, audio, sample banks, SFZ instruments and MIDI files
# (tools/fuzz/fuzz-readers.sh). The first report of either sanitizer
# fails the run, and so does a render that does not end by itself.
#
#   bash tools/run-sanitized.sh            (JOBS=N sets the parallel jobs, 4 by default;
#                                           SKIP_BUILD=1 reuses the last build;
#                                           FUZZ_ROUNDS=N rounds of fuzzed files, 10 by default;
#                                           FUZZ_SECONDS=N seconds of libFuzzer per reader, 30)
#
# The plug-in formats, the benchmarks and the window tests but the editor's are left out: they
# add most of the build time and little that the programs below do not already reach. The
# editor's window tests run on an X server of their own (xvfb-run): among them every effect's
# window made to go in each way a session ends one, while the display refreshes.
set -euo pipefail
cd "$(dirname "$0")/.."

# The run ends with the readers' libFuzzer harnesses, which clang-14 builds: a machine without
# it stops here, not after the long build.
if ! command -v clang++-14 > /dev/null; then
    echo "The fuzz harnesses need clang-14 and libFuzzer: apt-get install -y clang-14 libclang-rt-14-dev" >&2
    exit 1
fi

jobs="${JOBS:-4}"
programs=(tests_dsp tests_framework tests_synth tests_effects_dynamics tests_effects_modulation
          tests_effects_rhythm tests_presets tests_library tests_online tests_ui_editor_display lumenara-render
          lumenara-default-instrument)

if [[ -z "${SKIP_BUILD:-}" ]]; then
    # -O1 and line tables only (-g1): the sanitizers report the same faults, and the build takes a
    # fraction of the time of an optimised build with full debug information.
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENARA_SANITIZE=ON \
          -DLUMENARA_BUILD_BENCH=OFF -DLUMENARA_BUILD_PLUGINS=OFF \
          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    # Helper programs the build runs (the factory presets' and the default instrument's
    # writers) are checked for memory errors, not for what they leave behind when they exit.
    ASAN_OPTIONS="detect_leaks=0" nice cmake --build build-sanitize -j "${jobs}" --target "${programs[@]}"
fi

# Leaks are reported once a program ends; undefined behaviour stops the program at once. A
# report ends the program with its own exit code, told apart from a refusal of bad input.
export ASAN_OPTIONS="detect_leaks=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$(realpath tools/sanitize/lsan.supp)"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86:suppressions=$(realpath tools/sanitize/ubsan.supp)"

# Runs a command that may refuse its input; fails on a sanitizer report, a crash or a run that
# does not end by itself.
refusable() {
    local rc=0
    timeout 300 "$@" > /dev/null 2>"${work}/stderr.txt" || rc=$?
    if (( rc == 86 || rc == 124 || rc >= 128 )); then
        cat "${work}/stderr.txt" >&2
        echo "failed (${rc}): $*" >&2
        exit 1
    fi
}

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop" LUMENARA_SERVICE_URL=""
mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"

render=build-sanitize/bin/lumenara-render

# Renders as a user runs them: the demo on the default instrument, the factory preset through
# two chain effects, saved and restored, and every effect alone on a tone.
"${render}" -o "${work}/demo.wav"
"${render}" --preset "Clean Grand" --effect Reverb --effect Delay --save-state "${work}/state.bin" -o "${work}/chain.wav"
"${render}" --load-state "${work}/state.bin" -o "${work}/restored.wav"
python3 tools/sanitize/hostile-inputs.py "${work}/in"
"${render}" --list-effects | cut -f2 | while IFS= read -r name; do
    [[ -z "${name}" ]] && continue
    "${render}" --processor "${name}" --no-midi --tone 220 --seconds 1 -o "${work}/tone.wav"
    # Audio that a host or a file can hand over: NaN, infinities, huge and denormal values.
    "${render}" --processor "${name}" --no-midi --input "${work}/in/hostile.wav" -o "${work}/hostile.wav"
done

# Files a user may open that are damaged: each is refused with an error or plays, never crashes.
for f in "${work}"/in/damaged-*; do
    refusable "${render}" --processor Reverb --no-midi --input "${f}" -o "${work}/damaged.wav"
    refusable "${render}" --load-state "${f}" -o "${work}/damaged.wav"
done
refusable "${render}" --sfz "${work}/in/broken.sfz" --seconds 2 -o "${work}/sfz.wav"

# Clips and inputs whose headers claim what they do not hold, a pipe, SFZ text that is not
# UTF-8, and a state and a preset nested without end: each is refused with its reason or plays.
mkfifo "${work}/in/clip-pipe.wav"
for f in "${work}"/in/clip-*; do
    refusable "${render}" --processor "Sample Player" --clip "${f}" --seconds 1 -o "${work}/clip.wav"
    refusable "${render}" --processor Reverb --no-midi --input "${f}" -o "${work}/damaged.wav"
done
refusable "${render}" --sfz "${work}/in/latin1.sfz" --seconds 1 -o "${work}/sfz.wav"
# Ogg files libvorbisfile would fail on, as SFZ samples (the clip-* loop above reads them as
# clips and inputs).
refusable "${render}" --sfz "${work}/in/ogg.sfz" --seconds 1 -o "${work}/sfz.wav"
refusable "${render}" --load-state "${work}/in/deep-xml.state" -o "${work}/damaged.wav"
mkdir -p "${LUMENARA_USER_ROOT}/Presets/Reverb/User"
cp "${work}/in/Deep.fx" "${LUMENARA_USER_ROOT}/Presets/Reverb/User/"
refusable "${render}" --processor Reverb --preset Deep --no-midi --tone 220 --seconds 1 -o "${work}/damaged.wav"

# Files of an ordinary size whose shape made a render take minutes or gigabytes (written by
# hostile-inputs.py as "shape-*"): MIDI with a hundred thousand events at one instant, tens of
# thousands of tracks or of tempo changes, a FLAC file of constant blocks that decodes to
# hours, behind a one-line SFZ and as a clip, and SFZ sample paths of tens of thousands of
# names. Each renders, or is refused with its reason, within SHAPE_LIMIT_S seconds (120 by
# default) and 1 GB.
shaped() {
    local rc=0 rss
    /usr/bin/time -f "maxrss %M" -o "${work}/shape-time.txt" timeout "${SHAPE_LIMIT_S:-120}" "$@" \
        > /dev/null 2>"${work}/stderr.txt" || rc=$?
    rss="$(awk '/^maxrss/ { print $2 }' "${work}/shape-time.txt")"
    if (( rc == 86 || rc == 124 || rc >= 128 || ${rss:-0} > 1048576 )); then
        cat "${work}/stderr.txt" >&2
        echo "failed (${rc}, ${rss:-?} KB): $*" >&2
        exit 1
    fi
    shaped_rc="${rc}"
}
for f in "${work}"/in/shape-*.mid; do
    shaped "${render}" --midi "${f}" --tail 0 -o "${work}/shape.wav"
done
shaped "${render}" --sfz "${work}/in/shape-constant-blocks.sfz" --seconds 1 -o "${work}/shape.wav"
shaped "${render}" --processor "Sample Player" --clip "${work}/in/shape-constant-blocks-clip.flac" --sample-rate 44100 --seconds 1 \
    -o "${work}/shape.wav"
for f in "${work}"/in/shape-deep-*.sfz; do
    shaped "${render}" --sfz "${f}" --seconds 1 -o "${work}/shape.wav"
done

# MP3 files damaged where a decoder is hurt (written by hostile-inputs.py as "mp3-*", each with
# an SFZ file of one region on it), as a clip, an input and an SFZ region's sample: as shaped,
# and each render ends with its WAV (exit 0) or with its reason and no WAV (exit 1).
shaped_to_a_result() {
    local out="${*: -1}"
    rm -f "${out}"
    shaped "$@"
    if ! { { (( shaped_rc == 0 )) && [[ -s "${out}" ]]; } || { (( shaped_rc == 1 )) && [[ -s "${work}/stderr.txt" && ! -e "${out}" ]]; }; }; then
        cat "${work}/stderr.txt" >&2
        echo "failed (exit ${shaped_rc} $([[ -e "${out}" ]] && echo with || echo without) a WAV): $*" >&2
        exit 1
    fi
}
for f in "${work}"/in/mp3-*.mp3; do
    shaped_to_a_result "${render}" --processor "Sample Player" --clip "${f}" --seconds 1 -o "${work}/mp3.wav"
    shaped_to_a_result "${render}" --processor Reverb --no-midi --input "${f}" -o "${work}/mp3.wav"
    shaped_to_a_result "${render}" --sfz "${f%.mp3}.sfz" --seconds 1 -o "${work}/mp3.wav"
done

# A fuzz pass over every kind of file the renderer reads (FUZZ_ROUNDS rounds, 10 by default).
python3 tools/sanitize/fuzz-renders.py "${render}" "${work}/fuzz" --rounds "${FUZZ_ROUNDS:-10}" --jobs "${jobs}"

# Then the test programs built above, the editor's window tests on an X server of their own.
labels="^(dsp|framework|synth|effects_dynamics|effects_modulation|effects_rhythm|presets|library|online)$"
ctest --test-dir build-sanitize --output-on-failure -j "${jobs}" --timeout 1200 -L "${labels}" -LE display
xvfb-run -a -s "-screen 0 1280x1024x24" build-sanitize/tests/tests_ui_editor_display

# The readers of XML, JSON, zip archives, value trees, pictures, audio files, sample banks, SFZ
# instruments and MIDI files under libFuzzer, in a clang build of their own
# (tools/fuzz/fuzz-readers.sh; FUZZ_SECONDS seconds of fuzzing per reader).
bash tools/fuzz/fuzz-readers.sh "${work}/readers"

echo "The renders, the tests and the fuzzed readers ran clean under AddressSanitizer and UndefinedBehaviorSanitizer."
