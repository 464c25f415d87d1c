#!/usr/bin/env bash
# Opens the LV2 in jalv.gtk3 on a private X display of 3840 x 2400, screenshots its editor at
# the size it opens at (its smallest: the layout's own size) and again after dragging the
# editor's resize corner to the screen's far corner (its largest: 2.5 times the layout), and
# prints the sizes the editor took. A manual/QA tool, not a CI test.
#
#   bash tools/jalv-size-walk.sh [BUILD_DIR] [SHOTS_DIR]      (defaults: build, walk-shots)
#
# jalv needs a JACK server: it gets one of its own (dummy driver) in a private mount namespace
# with a private /dev/shm, as tools/measure-idle.sh runs it, so no other JACK user is touched.
# Needs root for unshare, and xvfb-run, xdotool, xwininfo and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

build="$(realpath "${1:-build}")"
shots="$(realpath -m "${2:-walk-shots}")"
uri="https://harrowmint.software/plugins/lumenara-synth"
mkdir -p "${shots}"

if [[ -z "${JALV_WALK_INNER:-}" ]]; then
    work="$(mktemp -d)"
    trap 'rm -rf "${work}"' EXIT
    export JALV_WALK_INNER=1 JALV_WALK_WORK="${work}" HOME="${work}/home" LUMENARA_USER_ROOT="${work}/user" \
           LUMENARA_MACHINE_ROOT="${work}/machine" LUMENARA_DESKTOP="${work}/desktop" \
           LV2_PATH="${build}/LumenaraSynthPlugin_artefacts/Release/LV2"
    mkdir -p "${HOME}" "${LUMENARA_USER_ROOT}" "${LUMENARA_MACHINE_ROOT}" "${LUMENARA_DESKTOP}"
    exec xvfb-run -a -s "-screen 0 3840x2400x24" unshare --mount --propagation private "$0" "${build}" "${shots}"
fi

# Inside the display and the namespace: a JACK server of our own, then jalv with its editor.
mount -t tmpfs tmpfs /dev/shm
jackd --no-realtime -d dummy -r 48000 -p 512 > "${JALV_WALK_WORK}/jackd.log" 2>&1 &
jack=$!
sleep 2
# jalv's console reads commands from its input and ends at its end: it gets a pipe held open.
mkfifo "${JALV_WALK_WORK}/console"
exec 3<> "${JALV_WALK_WORK}/console"
jalv.gtk3 -n lumenara-size-walk "${uri}" <&3 > "${JALV_WALK_WORK}/jalv.log" 2>&1 &
host=$!
trap 'kill ${host} 2> /dev/null; wait ${host} 2> /dev/null; kill ${jack} 2> /dev/null' EXIT

window=""
for _ in $(seq 1 60); do
    window="$(xdotool search --name "^Lumenara Synth$" 2> /dev/null | head -n 1 || true)"
    [[ -n "${window}" ]] && break
    sleep 0.5
done
[[ -n "${window}" ]] || { echo "jalv showed no editor window"; cat "${JALV_WALK_WORK}/jalv.log"; exit 1; }
sleep 4

size() { xwininfo -id "${window}" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " " h }'; }

# Drags from the editor's resize corner (10 pixels in from its bottom right) to a point, with a
# motion inside first so that JUCE sees the pointer enter.
drag_corner_to() {
    read -r w h <<< "$(size)"
    local x=$((w - 9)) y=$((h - 9))
    xdotool mousemove --sync $((x - 8)) $((y - 8)); sleep 0.3
    xdotool mousemove --sync "${x}" "${y}"; sleep 0.3
    xdotool mousedown 1
    for i in $(seq 1 12); do
        xdotool mousemove --sync $((x + ($1 - x) * i / 12)) $((y + ($2 - y) * i / 12)); sleep 0.05
    done
    xdotool mouseup 1
    sleep 3
}

read -r w0 h0 <<< "$(size)"
echo "opening size (the smallest): ${w0} x ${h0}"
import -window root -crop "${w0}x${h0}+0+0" "${shots}/36-jalv-opening-smallest.png"

drag_corner_to 3830 2390
read -r w1 h1 <<< "$(size)"
echo "largest size: ${w1} x ${h1} ($(awk "BEGIN { printf \"%.2f\", ${w1} / ${w0} }") times the opening width)"
import -window root -crop "${w1}x${h1}+0+0" "${shots}/36-jalv-2.5x.png"

