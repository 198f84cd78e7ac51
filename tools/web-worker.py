#!/usr/bin/python3
"""Writes the web page's service worker for a build:

    web-worker.py TEMPLATE SITE

SITE/sw.js is TEMPLATE (src/web/page/sw.js) with the build's version, a hash of
all of SITE's files, and every file's SHA-256 as a Subresource Integrity
value: the worker keeps only this build's bytes, wherever it finds them.
Run again after any file of SITE changed.
"""
import base64
import hashlib
import json
import os
import sys


def main():
    template, site = sys.argv[1:3]
    names = sorted(name for name in os.listdir(site)
                   if name != "sw.js" and os.path.isfile(os.path.join(site, name)))
    whole = hashlib.sha256()
    files = {}
    for name in names:
        with open(os.path.join(site, name), "rb") as data:
            digest = hashlib.sha256(data.read()).digest()
        whole.update(name.encode() + b"\0" + digest)
        files[name] = "sha256-" + base64.b64encode(digest).decode()
    with open(template, encoding="utf-8") as source:
        text = source.read()
    for mark in ('"@VERSION@"', '"@FILES@"'):
        if mark not in text:
            sys.exit(f"web-worker: {template} has no {mark}")
    text = text.replace('"@VERSION@"', json.dumps(whole.hexdigest()[:16]))
    text = text.replace('"@FILES@"', json.dumps(files, indent=2))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
