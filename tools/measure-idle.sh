#!/usr/bin/env bash
# Measures what an idle instance costs, the way a musician leaves one open: the Standalone with
# its editor, and the LV2 in jalv without and with its editor, each under a private X display,
# a private JACK server (dummy driver, 48 kHz, 512 frames) and private user folders. Prints the
# share of one core each process used over the span, beside the machine's load.
#
#   bash tools/measure-idle.sh [BUILD_DIR] [SECONDS] [REFERENCE_LV2_URI]     (defaults: build, 30)
#
# With a reference URI (an installed LV2, such as urn:zamaudio:ZamComp from zam-plugins) that
# plug-in is measured in jalv the same way, without an editor: what the host itself costs with
# a plug-in that does little, beside ours. The two run side by side over the same span, so that
# what the rest of a shared machine does weighs on both alike.
#
# jalv and jackd come from Debian (jalv, jackd2); xvfb-run from xvfb. The JACK server runs in
# a mount namespace of its own (unshare, as root) with a private /dev/shm, so that no other JACK
# user of the machine can disturb it, nor it them; without unshare the LV2 cases are skipped.
# The jalv clients' names carry this run's process id, so that two runs side by side (one
# build before a change and one after) each measure their own processes.
set -euo pipefail
cd "$(dirname "$0")/.."

build="$(realpath "${1:-build}")"
seconds="${2:-30}"
reference="${3:-}"
artefacts="${build}/LumenaraSynthPlugin_artefacts/Release"
uri="https://harrowmint.software/plugins/lumenara-synth"
measure="$(realpath tools/idle-cpu.py)"

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
export HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" LUMENARA_MACHINE_ROOT="${work}/machine" \
       LUMENARA_DESKTOP="${work}/desktop" LV2_PATH="${artefacts}/LV2:${LV2_PATH:-/usr/lib/lv2}"
mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"

uptime

echo "== Standalone, editor open"
python3 "${measure}" --settle 20 --seconds "${seconds}" --threads --match "${artefacts}/Standalone/Lumenara Synth" -- \
    xvfb-run -a -s "-screen 0 1280x1024x24" "${artefacts}/Standalone/Lumenara Synth"

if ! command -v unshare > /dev/null || ! unshare --mount true 2> /dev/null; then
    echo "no private mount namespace here: the jalv cases are skipped"
    exit 0
fi

# jalv's console reads commands from its input and ends at its end: it gets one that stays open.
cat > "${work}/jalv.sh" <<INNER
#!/bin/sh
mount -t tmpfs tmpfs /dev/shm
jackd --no-realtime -d dummy -r 48000 -p 512 > "${work}/jackd.\$\$.log" 2>&1 &
jack=\$!
trap 'kill \$jack 2> /dev/null' EXIT
trap 'exit 143' TERM INT
jack_wait -w -t 30 > /dev/null || exit 1
tail -f /dev/null | "\$@"
INNER
chmod +x "${work}/jalv.sh"

jalvIdle() # NAME URI: one plug-in in jalv without an editor, measured
{
    python3 "${measure}" --settle 20 --seconds "${seconds}" --threads --match "jalv -n $1 " -- \
        unshare --mount --propagation private "${work}/jalv.sh" jalv -n "$1" "$2"
}

if [[ -n "${reference}" ]]; then
    jalvIdle "reference-idle-$$" "${reference}" > "${work}/reference.txt" 2>&1 &
    referenceRun=$!
fi

echo "== LV2 in jalv, no editor"
jalvIdle "lumenara-idle-$$" "${uri}"

if [[ -n "${reference}" ]]; then
    wait "${referenceRun}" || true
    echo "== reference LV2 ${reference} in jalv, no editor (measured over the same span)"
    cat "${work}/reference.txt"
fi

echo "== LV2 in jalv.gtk3, editor open"
python3 "${measure}" --settle 25 --seconds "${seconds}" --threads --match "jalv.gtk3 -n lumenara-idle-$$ " -- \
    xvfb-run -a -s "-screen 0 1280x1024x24" unshare --mount --propagation private "${work}/jalv.sh" jalv.gtk3 -n "lumenara-idle-$$" "${uri}"
