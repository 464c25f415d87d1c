#!/usr/bin/env bash
# Shows, in Ardour 7's headless Lua session (ardour7-lua, dummy backend, 48 kHz), the LV2
# instrument's 49 parameter values as Ardour holds them after the track is made, after a value
# is changed through its control ("Release" to 1234.5), after the session is reopened and after
# the factory preset "Clean Grand" is loaded (tools/ardour/lv2-values.lua), each against the
# value the instrument then holds (the defaults its description gives, Release as set):
#   - what Ardour's property controls read: Lua, automation and the generic editor read these;
#   - with gdb installed, what the instrument told Ardour: every patch:Set (an atom:Float value)
#     that Ardour took from the notify port, caught where it announces the property's change.
# Ardour 7 keeps the two apart: a property control holds only what was set through it (nothing
# at first, and nothing saved with the session), and reads 0 then for every plug-in.
#
#   bash tools/check-ardour-lv2-values.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build="$(realpath "${1:-build}")"
bundle="${build}/LumenaraSynthPlugin_artefacts/Release/LV2"
LV2_DIR="${bundle}"
source tools/ardour/headless-env.sh
script="$(realpath tools/ardour/lv2-values.lua)"

# The breakpoints print what Ardour took from the instrument ("told <property URID> <variant
# type> <value>", type 4 being a float), and where the script loads the preset and sets a value.
cat > "${work}/probe.gdb" <<'GDB'
set pagination off
set breakpoint pending on
handle SIGPIPE SIG32 SIG33 nostop noprint
break PBD::Signal2<void, unsigned int, ARDOUR::Variant, PBD::OptionalLastValue<void> >::operator()(unsigned int, ARDOUR::Variant)
commands
silent
printf "told %u %d %f\n", $esi, *(int*)$rdx, *(float*)($rdx+48)
continue
end
break ARDOUR::LV2Plugin::load_preset(ARDOUR::Plugin::PresetRecord)
commands
silent
printf "mark preset\n"
continue
end
break ARDOUR::LV2Plugin::set_property(unsigned int, ARDOUR::Variant const&)
commands
silent
printf "mark set\n"
continue
end
run
GDB

for step in make reopen preset; do
    if command -v gdb > /dev/null; then
        LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
        ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp \
            gdb -batch -x "${work}/probe.gdb" --args /usr/lib/ardour7/luasession "${script}" "${step}" "${work}/session" \
            > "${work}/${step}.txt" 2>&1
    else
        ardour7-lua "${script}" "${step}" "${work}/session" > "${work}/${step}.txt" 2>&1
    fi
done

python3 - "${work}" "${bundle}/Lumenara Synth.lv2/dsp.ttl" <<'PY'
import re, sys
work, ttl = sys.argv[1], sys.argv[2]
defaults = {m.group(1): float(m.group(2)) for m in re.finditer(
    r'rdfs:label "([^"]+)" ;\s*rdfs:range atom:Float ;\s*lv2:default ([-0-9.eE]+)', open(ttl).read())}
changed = dict(defaults, Release=1234.5)
lines = {step: open(f"{work}/{step}.txt", errors="replace").read().splitlines() for step in ("make", "reopen", "preset")}

def controls(step, tag):
    for line in lines[step]:
        if line.startswith(f"values {tag} (") and not line.startswith(f"values {tag} (0)"):
            return [(k, float(v)) for k, v in (kv.split("=", 1) for kv in line.split(") ", 1)[1].split(";"))]

def told(step, after=None, before=None):
    """What the instrument told Ardour, by property in the controls' order (Ardour numbers the
    properties in that order), or None when it did not tell all of them."""
    values, on = {}, after is None
    for line in lines[step]:
        on = on or line == f"mark {after}"
        if before is not None and line == f"mark {before}":
            break
        m = re.match(r"told (\d+) (\d+) (\S+)$", line)
        if on and m and m.group(2) == "4":
            values[int(m.group(1))] = float(m.group(3))
    labels = [k for k, _ in controls("make", "make") or []]
    return list(zip(labels, (values[k] for k in sorted(values)))) if len(values) == len(labels) else None

def row(name, readings, expected):
    if readings is None:
        print(f"  {name:27s} not read"); return
    value = dict(readings)
    same = sum(1 for k, v in readings if abs(v - expected[k]) <= 1e-3 * max(1.0, abs(expected[k])))
    print(f"  {name:27s} Sustain {value['Sustain']:7.2f}  Release {value['Release']:7.2f}  Filter Freq {value['Filter Freq']:7.2f}"
          f"  Attack {value['Attack']:4.2f}   {same} of {len(readings)} right")

print(f"the instrument's defaults:   Sustain {defaults['Sustain']:7.2f}  Release {defaults['Release']:7.2f}  Filter Freq {defaults['Filter Freq']:7.2f}  Attack {defaults['Attack']:4.2f}")
print("Ardour's property controls:")
row("after making the track", controls("make", "make"), defaults)
row("after setting Release", controls("make", "changed"), changed)
row("after reopening", controls("reopen", "reopen"), changed)
row("after \"Clean Grand\"", controls("preset", "preset"), defaults)
if any(line.startswith("told ") or line.startswith("mark ") for line in lines["make"]):
    print("what the instrument told Ardour (patch:Set):")
    row("after making the track", told("make", before="set"), defaults)
    row("after reopening", told("reopen"), changed)
    row("after \"Clean Grand\"", told("preset", after="preset"), defaults)
PY
