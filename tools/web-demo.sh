#!/bin/sh
# Builds the web page and serves it on this machine only, as a careful host
# would: a strict Content-Security-Policy, gzip and cache headers
# (tools/web-serve.py). Open the address it prints in a browser (Chrome or
# Edge to open a game folder in place).
set -eu
cd "$(dirname "$0")/.."
sh tools/web-build.sh
port="${PADO_PORT:-8320}"
echo "pado in the browser: http://127.0.0.1:$port/  (a sample game: http://127.0.0.1:$port/?sample=first)"
exec python3 tools/web-serve.py build-web --port "$port"
