#!/usr/bin/env bash
# Fails unless every C++ file is formatted with the project's .clang-format and
# clang-tidy (the project's .clang-tidy) reports nothing on the code that ships
# or runs in CI: the library, the self-check program, the digest, the fuzz
# targets and the examples. The tests are left out of clang-tidy: their
# fixtures crash, overflow and leak on purpose.
#   scripts/check-style.sh [format|tidy]...   (default: both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(format tidy)

need=()
for pkg in clang-format-14 clang-tidy-14 clang cmake ninja-build libgtest-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

for step in "${steps[@]}"; do
  case $step in
    format)
      git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-14 --dry-run --Werror
      echo "style: clang-format is clean"
      ;;
    tidy)
      build=$root/build/lint
      cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DQUARN_BUILD_EXAMPLES=ON >/dev/null
      # Sources of the compilation database that lie outside tests/.
      /usr/bin/python3 - "$build/compile_commands.json" "$root" >"$build/lint-files.txt" <<'EOF'
import json, os, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and not path.startswith(root + "tests/"):
        print(path)
EOF
      status=0
      tr '\n' '\0' <"$build/lint-files.txt" |
        xargs -0 -n 4 -P 2 clang-tidy-14 -p "$build" --quiet --warnings-as-errors='*' \
          >"$build/lint.log" 2>&1 || status=$?
      # Counts of the warnings suppressed in system headers are noise.
      grep -v '^[0-9]* warnings\? generated\.$' "$build/lint.log" || true
      [ "$status" -eq 0 ] || exit 1
      echo "style: clang-tidy is clean on $(wc -l <"$build/lint-files.txt") files"
      ;;
    *)
      echo "check-style: unknown step '$step' (format or tidy)" >&2
      exit 2
      ;;
  esac
done
