#!/usr/bin/env bash
# Installs what the test suite needs beyond the compiler, CMake and Ninja:
# GoogleTest, MPFR (the oracle of the correctly rounded functions), GMP (the
# oracle of the exact predicates; the library links neither) and pkg-config,
# which finds MPFR and GMP. On Debian and its derivatives it installs those of
# the packages below that are missing, with apt-get as root or through sudo,
# and says which; when all are there it installs nothing. Elsewhere it names
# what to install and goes on, so that a machine that has them from its own
# package manager still builds.
#   scripts/install-test-deps.sh
set -euo pipefail
packages=(libgtest-dev libmpfr-dev libgmp-dev pkg-config)

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "test dependencies: not a Debian system; install GoogleTest, MPFR, GMP and pkg-config" \
    "with your package manager if the build asks for them" >&2
  exit 0
fi

need=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || need+=("$pkg")
done
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "test dependencies: ${need[*]} missing; run this script as root, or install them:" >&2
  echo "  apt-get install ${need[*]}" >&2
  exit 1
fi

echo "test dependencies: installing ${need[*]} with ${as_root[*]:+${as_root[*]} }apt-get" >&2
# The package lists may be missing (a fresh container) or old; another apt-get
# that holds the lock is waited for.
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends -o DPkg::Lock::Timeout=300 "${need[@]}" >/dev/null
