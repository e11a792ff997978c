#!/usr/bin/env bash
# The web example in a real browser: builds the page and its wasm module (the
# `wasm` preset) and the native quarn-cloud-digest, puts the native digest
# beside the page, serves the page on 127.0.0.1, loads it in headless Chromium
# and reads the page's verdict from its DOM. Fails unless the page shows the
# same digest for the browser's computation as for the native one.
#   scripts/check-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build/wasm/web
native=$root/build/web-native

# Debian's emscripten (with node-acorn for its optimizer, on the machine's
# node), Debian's chromium, and Debian's python3 for the local web server.
"$root/scripts/install-missing.sh" emscripten node-acorn chromium python3

cd "$root"
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target quarn-web >/dev/null
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=OFF \
  -DQUARN_BUILD_WEB_EXAMPLE=ON >/dev/null
cmake --build "$native" --target quarn-cloud-digest >/dev/null
"$native/bin/quarn-cloud-digest" >"$web/native-digest.txt"

scratch=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Port 0: the server takes a free port and names it in its first line.
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" \
  >"$scratch/server.log" 2>&1 &
server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\) .*/\1/p' "$scratch/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "web: the local server did not start" >&2
  cat "$scratch/server.log" >&2
  exit 1
fi

# The page computes after it has loaded (the module and the native digest are
# fetched asynchronously); --virtual-time-budget lets that finish before the
# DOM is written out.
timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$scratch/profile" --virtual-time-budget=30000 \
  --dump-dom "http://127.0.0.1:$port/index.html" >"$scratch/dom.html" 2>"$scratch/chromium.log" ||
  {
    echo "web: chromium failed" >&2
    tail -n 20 "$scratch/chromium.log" >&2
    exit 1
  }

field() {
  sed -n "s/.*<$1 id=\"$2\"[^>]*>\([^<]*\)<.*/\1/p" "$scratch/dom.html"
}
verdict=$(sed -n 's/.*<p id="verdict" data-verdict="\([a-z-]*\)".*/\1/p' "$scratch/dom.html")
echo "web: native      $(cat "$web/native-digest.txt")"
echo "web: in Chromium $(field dd wasm-digest)"
echo "web: the page says: $(field p verdict)"
if [ "$verdict" != equal ]; then
  echo "web: the page's verdict is '${verdict:-missing}', not 'equal'" >&2
  exit 1
fi
