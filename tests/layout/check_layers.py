#!/usr/bin/env python3
"""Fails when a file of the SDK includes a header from a layer above its own.

The layers, lowest first: include/ (the installed header), base/, io/, printer/, api/. A file
may include from its own layer and those below. Within a layer, posix/ and win/ hold one
operating system's own code each, and neither includes from the other; the T.85 decoder is
not the library's, so no SDK file includes it.

    check_layers.py SDK_DIR
"""
import os
import re
import sys

LAYERS = ["include", "base", "io", "printer", "api"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
OS_FOLDERS = {"posix", "win"}


def layer_of(path_in_sdk):
    top = path_in_sdk.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS else None


def os_of(path_in_sdk):
    found = OS_FOLDERS.intersection(path_in_sdk.split("/")[:-1])
    return next(iter(found)) if found else None


def resolve(sdk, including, name):
    """The included header as a path below sdk, or None when it is not the SDK's."""
    if os.path.exists(os.path.join(sdk, name)):
        return name
    if os.path.exists(os.path.join(sdk, "include", name)):
        return "include/" + name
    sibling = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.exists(os.path.join(sdk, sibling)):
        return sibling
    return None


def faults(sdk):
    found = []
    for root, _, files in os.walk(sdk):
        for file in files:
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, file), sdk).replace(os.sep, "/")
            own = layer_of(path)
            if own is None:
                continue
            with open(os.path.join(sdk, path), encoding="utf-8") as source:
                text = source.read()
            for name in INCLUDE.findall(text):
                if name.endswith("T85Decoder.h"):
                    found.append(f"{path}: includes {name}, the decoder that is not the library's")
                    continue
                target = resolve(sdk, path, name)
                if target is None:
                    if "/" in name:
                        found.append(f"{path}: includes {name}, which is not in the SDK")
                    continue
                other = layer_of(target)
                if other is not None and other > own:
                    found.append(f"{path}: includes {target} from {LAYERS[other]}/, a layer above "
                                 f"{LAYERS[own]}/")
                mine, theirs = os_of(path), os_of(target)
                if mine and theirs and mine != theirs:
                    found.append(f"{path}: includes {target}, the other system's code")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = faults(sys.argv[1])
    for problem in sorted(problems):
        print(problem)
    if not problems:
        print("every include of the SDK comes from its own layer or one below")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
