#!/usr/bin/env bash
# The browser checks, in headless Chromium, each page served on 127.0.0.1
# and its verdict read from its DOM:
#  - the web example: builds the page and its wasm module (the `wasm` preset)
#    and the native quarn-cloud-digest, puts the native digest beside the
#    page; fails unless the page shows the same digest for the browser's
#    computation as for the native one;
#  - the JavaScript package as a user installs it: the packed tarball in an
#    empty npm project (scripts/prepare-js-project.sh), imported by a page
#    through an import map; fails unless the package's digest() in the
#    browser is the native quarn-digest's, its batch apply gives the
#    scalar bits, and the operations that run in plain JavaScript give the
#    native library's bits on the table of js/test/kernel-cases.mjs (the
#    hashes of both sides' results compared), with the modules fetched as
#    quarn.wasm, quarn-elementary.wasm and quarn-digest.wasm (not the
#    embedded copies).
#   scripts/check-web.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build/wasm/web
native=$root/build/web-native
project=$root/build/js/project

# Debian's emscripten (with node-acorn for its optimizer, on the machine's
# node), Debian's chromium, and Debian's python3 for the local web server.
"$root/scripts/install-missing.sh" emscripten node-acorn chromium python3

# The package, the native tree with quarn-digest, and the npm project.
"$root/scripts/prepare-js-project.sh"

cd "$root"
cmake --build --preset wasm --target quarn-web >/dev/null
cmake --build "$native" --target quarn-cloud-digest >/dev/null
"$native/bin/quarn-cloud-digest" >"$web/native-digest.txt"
cp "$root/js/test/browser/index.html" "$project/index.html"
cp "$root/build/js/native-digest.txt" "$project/native-digest.txt"
cp "$root/js/test/kernel-cases.mjs" "$root/js/test/split-mix64.mjs" "$project/"
node "$root/js/test/browser/native-kernels.mjs" "$root/js/test/kernel-cases.mjs" \
  "$root/build/js/native-reference" >"$project/native-kernels.txt"

scratch=$(mktemp -d)
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
cleanup() {
  stop_server
  rm -rf "$scratch"
}
trap cleanup EXIT

# Serves directory $1, loads its index.html in headless Chromium and leaves
# the DOM, after the page's scripts have run, in $scratch/dom.html.
load_page() {
  # Port 0: the server takes a free port and names it in its first line.
  /usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" \
    >"$scratch/server.log" 2>&1 &
  server=$!
  local port=""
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
  # The pages compute after they have loaded (modules and the native digest
  # are fetched asynchronously); load-page.py waits, in real time, until the
  # page's verdict is no longer "pending" and then writes out its DOM.
  timeout 360 /usr/bin/python3 "$root/scripts/load-page.py" \
    "http://127.0.0.1:$port/index.html" "$scratch/chromium.log" 300 >"$scratch/dom.html" ||
    {
      echo "web: chromium failed" >&2
      tail -n 20 "$scratch/chromium.log" >&2
      exit 1
    }
  stop_server
}

field() {
  sed -n "s/.*<$1 id=\"$2\"[^>]*>\([^<]*\)<.*/\1/p" "$scratch/dom.html"
}

# Fails unless the page in $scratch/dom.html concluded "equal".
expect_equal() {
  local verdict
  verdict=$(sed -n 's/.*<p id="verdict" data-verdict="\([a-z-]*\)".*/\1/p' "$scratch/dom.html")
  echo "web: the page says: $(field p verdict)"
  if [ "$verdict" != equal ]; then
    echo "web: the page's verdict is '${verdict:-missing}', not 'equal'" >&2
    exit 1
  fi
}

load_page "$web"
echo "web: example, native      $(cat "$web/native-digest.txt")"
echo "web: example, in Chromium $(field dd wasm-digest)"
expect_equal

load_page "$project"
echo "web: package $(field dd version), native      $(field dd native-digest)"
echo "web: package $(field dd version), in Chromium $(field dd browser-digest)"
echo "web: the WebAssembly modules came from $(field dd module-source)"
echo "web: JavaScript kernels, native      $(field dd native-kernels)"
echo "web: JavaScript kernels, in Chromium $(field dd browser-kernels)"
expect_equal
