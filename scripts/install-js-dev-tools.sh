#!/usr/bin/env bash
# The JavaScript package's development tools (js/dev: TypeScript 5 and
# gl-matrix, pinned by js/dev/package-lock.json) installed from the npm
# registry into build/js/dev-tools, once: again only when the lock file
# changes. Never part of the package.
#   scripts/install-js-dev-tools.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools=$root/build/js/dev-tools
command -v npm >/dev/null || "$root/scripts/install-missing.sh" npm
if [ -d "$tools/node_modules" ] && cmp -s "$root/js/dev/package-lock.json" "$tools/package-lock.json"; then
  exit 0
fi
rm -rf "$tools"
mkdir -p "$tools"
cp "$root/js/dev/package.json" "$root/js/dev/package-lock.json" "$tools/"
(cd "$tools" && npm ci --no-audit --no-fund --no-update-notifier --loglevel=error >/dev/null)
echo "js: development tools installed into $tools"
