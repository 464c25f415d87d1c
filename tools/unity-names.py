#!/usr/bin/env python3
"""Lists names with internal linkage (anonymous namespaces, file-scope statics, macros) that two
.cpp files of one target share: they collide when a unity build puts both in one batch, which
happens as soon as files are added or renamed. Needs universal-ctags. Usage: tools/unity-names.py [ROOT]"""
import json, subprocess, sys, glob, os, collections
root = sys.argv[1] if len(sys.argv) > 1 else '.'
os.chdir(root)
groups = {
    'lib': [f for f in glob.glob('src/**/*.cpp', recursive=True) if '/standalone/' not in f],
    'bench': glob.glob('bench/*.cpp'),
    'render': glob.glob('tools/render/*.cpp'),
    'support': glob.glob('tests/support/*.cpp'),
}
for d in sorted({os.path.dirname(f) for f in glob.glob('tests/**/*.cpp', recursive=True)}):
    if d.startswith('tests/support') or d.startswith('tests/data'): continue
    groups['tests:' + d] = glob.glob(d + '/*.cpp')
bad = 0
for g, files in groups.items():
    names = collections.defaultdict(set)
    for f in files:
        out = subprocess.run(['ctags', '--output-format=json', '--fields=+sZKe', '--c++-kinds=+p-l', '--kinds-c++=+p', '-f', '-', f],
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            try: t = json.loads(line)
            except Exception: continue
            if t.get('_type') != 'tag': continue
            kind, scope = t.get('kind'), t.get('scope', '')
            if kind in ('local', 'parameter', 'member', 'namespace', 'enumerator', 'header'): 
                if kind != 'enumerator': continue
            if kind == 'macro':
                names[t['name']].add(f); continue
            if scope.startswith('__anon') and '::' not in scope:
                names[t['name']].add(f)
            elif scope == '' and t.get('file') and kind in ('function', 'variable'):
                names[t['name']].add(f)
    for n, fs in sorted(names.items()):
        if len(fs) > 1:
            bad += 1
            print(f'{g}: {n}: ' + ' '.join(sorted(fs)))
sys.exit(1 if bad else 0)
