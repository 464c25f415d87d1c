#!/usr/bin/env python3
"""How the sources under src/ include each other, read from their #include lines.

A unit is a source with its header (Foo.h + Foo.cpp). Prints:
  1. the folder-to-folder include counts;
  2. every include that runs against LAYERS below (a lower folder including a higher one),
     apart from ALLOWED pairs;
  3. circles: groups of units that reach each other through includes, largest first.
Usage: include-layers.py [PROJECT_ROOT] [--all]   (--all lists every upward include, not just counts)
Exit status 1 when an include runs upward outside ALLOWED (CI runs this as a check), else 0.
"""
import collections, os, re, sys

# Lowest first. A folder may include folders at its own level or below; a views/ folder inside any
# of them stands above them all.
LAYERS = [
    ["framework"],
    ["online", "library", "presets"],
    ["modulation", "dsp"],
    ["synth", "effects", "effects/dynamics", "effects/modulation", "effects/rhythm", "clipplayer"],
    ["ui/style"],
    ["ui/modulation", "framework/views", "dsp/views", "effects/dynamics/views", "effects/modulation/views",
     "effects/rhythm/views", "online/views", "library/views", "presets/views"],
    ["ui/editor"],
]
# (from, to) folder pairs accepted although they run upward, each with its reason. Any other
# upward include fails the check: put new code on the right floor rather than growing this list.
ALLOWED = {
    # The base processor is the hub: it owns its service client, its preset searcher and store,
    # the library's preview player and the shared settings, and the shared data owns the
    # library manager and the service connection.
    ("framework", "online"),
    ("framework", "presets"),
    ("framework", "library"),
    # The base processor keeps its modulator slots (the AutoMod base, the step sequencer it
    # records into, the wave render queue it feeds).
    ("framework", "modulation"),
    # Lock-free queue and limiter core: plain dsp primitives that include nothing above them.
    ("framework", "dsp"),
    # The hub opens windows of its own: the settings window, plug-in windows, the plug-in list,
    # the colours of the style sheet, the effects chain's rows; the effects host is a
    # colour-shifting component. Not yet separated into the views.
    ("framework", "ui/style"),
    ("framework", "framework/views"),
    ("framework", "ui/editor"),
    # Engines that still take colours or a dialog from the widget set: the service client's
    # purchase and account dialogs, the clip player's preset menu and window, the library's
    # folder chooser, the shared browser state, the blank modulator's colour.
    ("online", "ui/style"),
    ("clipplayer", "ui/style"),
    ("clipplayer", "presets/views"),
    ("library", "ui/style"),
    ("library", "library/views"),
    ("presets", "ui/style"),
    ("modulation", "ui/style"),
    # The library files an SFZ's samples under the path rules of the SFZ loader.
    ("library", "synth"),
    # The audio search panel is a dynamic control of the effects chain.
    ("library/views", "ui/editor"),
}

root = next((a for a in sys.argv[1:] if not a.startswith("--")), ".")
src = os.path.join(root, "src")
files = {}
for d, _, fs in os.walk(src):
    for f in fs:
        if f.endswith((".h", ".hpp", ".cpp")):
            files[os.path.relpath(os.path.join(d, f), src)] = os.path.join(d, f)
by_base = collections.defaultdict(list)
for p in files:
    by_base[os.path.basename(p)].append(p)

def folder(p):
    parts = p.split("/")[:-1]
    if "views" in parts:                      # a views/ folder is its own room, above its engine
        return "/".join(parts[: parts.index("views") + 1])
    return "/".join(parts[:2]) if parts and parts[0] in ("ui", "effects") and len(parts) > 1 else (parts[0] if parts else ".")

def unit(p):
    return os.path.splitext(p)[0]

level = {f: i for i, group in enumerate(LAYERS) for f in group}
VIEWS = len(LAYERS)   # every ".../views" folder not named in LAYERS stands on the top floor

def floor(f):
    return level.get(f, VIEWS if f.endswith("/views") else None)
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
counts = collections.Counter()
upward = []
graph = collections.defaultdict(set)
for p, full in files.items():
    with open(full, errors="ignore") as fh:
        for line in fh:
            m = inc.match(line)
            if not m:
                continue
            t = m.group(1)
            q = next((c for c in (os.path.normpath(os.path.join(os.path.dirname(p), t)), os.path.normpath(t)) if c in files), None)
            if q is None and len(by_base.get(os.path.basename(t), [])) == 1:
                q = by_base[os.path.basename(t)][0]
            if q is None:
                continue
            if unit(q) != unit(p):
                graph[unit(p)].add(unit(q))
            a, b = folder(p), folder(q)
            if a == b:
                continue
            counts[(a, b)] += 1
            if floor(a) is not None and floor(b) is not None and floor(b) > floor(a) and (a, b) not in ALLOWED:
                upward.append((p, q))

folders = sorted({folder(p) for p in files})
print("1. includes between folders (from -> to: count)")
for a in folders:
    row = ", ".join(f"{b} {counts[(a, b)]}" for b in folders if counts[(a, b)])
    print(f"   {a} -> {row}")

print(f"\n2. includes that run upward against the layers: {len(upward)}")
per = collections.Counter((folder(p), folder(q)) for p, q in upward)
for (a, b), n in per.most_common():
    print(f"   {a} -> {b}: {n}")
if "--all" in sys.argv:
    for p, q in sorted(upward):
        print(f"     {p} -> {q}")

# Tarjan's strongly connected components over units.
index, low, on, stack, sccs, counter = {}, {}, set(), [], [], [0]
sys.setrecursionlimit(100000)
def visit(v):
    index[v] = low[v] = counter[0]; counter[0] += 1
    stack.append(v); on.add(v)
    for w in graph.get(v, ()):
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop(); on.discard(w); comp.append(w)
            if w == v:
                break
        if len(comp) > 1:
            sccs.append(sorted(comp))
for v in sorted({unit(p) for p in files}):
    if v not in index:
        visit(v)
sccs.sort(key=len, reverse=True)
print(f"\n3. circles of units that include each other: {len(sccs)}; sizes {[len(c) for c in sccs[:12]]}")
for c in sccs[:5]:
    shown = ", ".join(c) if "--all" in sys.argv else ", ".join(c[:12]) + (f", and {len(c) - 12} more" if len(c) > 12 else "")
    print(f"   {len(c)} units: {shown}")

if upward:
    print(f"\nFAIL: {len(upward)} include(s) run upward outside ALLOWED; move the code to its floor "
          "or, for a true exception, add the folder pair to ALLOWED with its reason.")
    sys.exit(1)
