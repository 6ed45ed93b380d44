#!/usr/bin/env python3
"""The release manifest of a directory, computed independently of qz-sign:

    manifest_reference.py DIR VERSION CHANNEL BASE_URL MIN_VERSION [CHANGELOG]

Walks DIR (regular files only, links and their targets left out), sorts the
relative paths component by component, and prints
json.dumps(..., indent=2, sort_keys=True, ensure_ascii=False) and a line
feed, as UTF-8.
"""
import hashlib
import json
import os
import stat
import sys


def main():
    root, version, channel, base, min_version = sys.argv[1:6]
    changelog = ""
    if len(sys.argv) > 6:
        with open(sys.argv[6], "rb") as f:
            changelog = f.read().decode("utf-8")
    if not base.endswith("/"):
        base += "/"
    found = []
    for directory, dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(directory, name)
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode):
                found.append(os.path.relpath(path, root).split(os.sep))
    found.sort(key=lambda parts: [p.encode("utf-8", "surrogateescape") for p in parts])
    records = []
    for parts in found:
        relative = "/".join(parts)
        path = os.path.join(root, *parts)
        with open(path, "rb") as f:
            data = f.read()
        record = {"path": relative, "size": len(data), "sha256": hashlib.sha256(data).hexdigest(), "url": base + relative}
        if os.lstat(path).st_mode & 0o100:
            record["executable"] = True
        records.append(record)
    manifest = {"version": version, "channel": channel, "min_version": min_version, "changelog": changelog,
                "files": records}
    sys.stdout.buffer.write((json.dumps(manifest, indent=2, sort_keys=True, ensure_ascii=False) + "\n").encode("utf-8"))


main()
