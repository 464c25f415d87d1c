#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize
# (a build of its own: the objects differ from the normal build's), then runs a few renders
# and the whole test suite under them. The first report of either sanitizer fails the run.
#
#   bash tools/run-sanitized.sh            (JOBS=N sets the parallel jobs, 4 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-4}"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENARA_SANITIZE=ON -DLUMENARA_BUILD_BENCH=OFF
# The build runs a program of its own (the LV2 description writer, built with the sanitizers):
# it is checked for memory errors, not for what it leaves behind when it exits.
ASAN_OPTIONS="detect_leaks=0" nice cmake --build build-sanitize -j "${jobs}"

# Leaks are reported once a program ends; undefined behaviour stops the program at once.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Renders as a user runs them, each in folders of its own: the demo on the default instrument,
# the factory preset through two chain effects, and an effect alone on a tone.
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop" LUMENARA_SERVICE_URL=""
mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"

render=build-sanitize/bin/lumenara-render
"${render}" -o "${work}/demo.wav"
"${render}" --preset "Clean Grand" --effect Reverb --effect Delay --save-state "${work}/state.bin" -o "${work}/chain.wav"
"${render}" --load-state "${work}/state.bin" -o "${work}/restored.wav"
"${render}" --processor Flanger --no-midi --tone 220 --seconds 2 -o "${work}/flanger.wav"

# Then the whole test suite.
ctest --test-dir build-sanitize --output-on-failure -j "${jobs}" --timeout 1200

echo "The renders and the tests ran clean under AddressSanitizer and UndefinedBehaviorSanitizer."
