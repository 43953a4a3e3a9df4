#!/usr/bin/env python3
"""Fails when a source file includes a header of one of our libraries that its own library does not
link (directly or through its dependencies). The graph comes from the CMakeLists files:
bolt_add_library(<name> DEPENDS bolt::a bolt::b ...) and bolt_add_test_suite(<name> DEPENDS ...)."""
import os
import re
import sys

import tool_usage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CALL = re.compile(r'(bolt_add_library|bolt_add_test_suite)\s*\(\s*([\w-]+)(.*?)\)', re.S)
DEP = re.compile(r'bolt::([\w-]+)')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SKIP_DIRS = {'build', '.git', 'node_modules'}


def load_graph():
    owners = {}   # folder (relative) -> node name
    # The platform stand-ins are plain CMake libraries below the engine: sim/ and the skeletal
    # runtime in sim/spine/, which links nothing of ours.
    deps = {'lib:sim': set(), 'lib:sim_spine': set()}
    owners['sim'] = 'lib:sim'
    owners['sim/spine'] = 'lib:sim_spine'
    # The script-file format is a plain library of its own inside the script host's folder
    # (bolt/scripting/CMakeLists.txt), over the foundation.
    for name in ('LuaScriptFiles.h', 'LuaScriptFiles.cpp'):
        owners['bolt/scripting/lua-bindings/host/' + name] = 'lib:script_files'
    deps['lib:script_files'] = {'lib:foundation'}
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
        if 'CMakeLists.txt' not in filenames:
            continue
        rel = os.path.relpath(dirpath, ROOT)
        with open(os.path.join(dirpath, 'CMakeLists.txt'), encoding='utf-8') as f:
            text = re.sub(r'#[^\n]*', '', f.read())
        for kind, name, rest in CALL.findall(text):
            node = ('lib:' if kind == 'bolt_add_library' else 'test:') + name
            owners[rel] = node
            deps[node] = set('lib:' + d for d in DEP.findall(rest))
    return owners, deps


def closure(node, deps, seen=None):
    seen = set() if seen is None else seen
    for d in deps.get(node, ()):
        if d not in seen:
            seen.add(d)
            closure(d, deps, seen)
    return seen


def owner_of(path, owners):
    best = None
    for folder, node in owners.items():
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best[0]):
                best = (folder, node)
    return best[1] if best else None


def main():
    owners, deps = load_graph()
    errors = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
        for fn in filenames:
            if not fn.endswith(('.h', '.hpp', '.c', '.cpp', '.cc', '.inl')):
                continue
            path = os.path.join(dirpath, fn)
            rel = os.path.relpath(path, ROOT)
            me = owner_of(rel, owners)
            if me is None:
                continue
            allowed = closure(me, deps) | {me}
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                target = owner_of(inc, {k: v for k, v in owners.items() if v.startswith('lib:')})
                if target and target not in allowed:
                    errors.append(f'{rel}: includes "{inc}" of {target[4:]}, which {me.split(":")[1]} does not link')
    for e in errors:
        print(e)
    if errors:
        print(f'{len(errors)} layering violation(s)')
        return 1
    print('layering ok')
    return 0


if __name__ == '__main__':
    tool_usage.answer('usage: check-layering.py\n' + __doc__ + '\n', counts=(0,))
    sys.exit(main())
