#!/usr/bin/env bash
# The house's own files agree with the build: LICENSE and the package's copyright file name the
# same licence, ARCHITECTURE.md names every module CMakeLists.txt declares, CMakePresets.json
# holds the builds scripts/test.sh runs, CI runs clang-tidy with .clang-tidy's bugprone and
# performance checks and lintian on the .deb, and the project's code is compiled with
# -Wall -Wextra -Werror (the build's compile_commands.json).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$(dirname "$cli")" && pwd)
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

check "LICENSE is MIT" "MIT License" "$(head -1 "$root/LICENSE")"
check "copyright file: machine-readable, MIT" "yes" \
    "$(grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$root/packaging/copyright" &&
        grep -q '^License: MIT$' "$root/packaging/copyright" && echo yes)"

modules=$(sed -n 's/^korvane_module(\([a-z_]*\).*/\1/p' "$root/CMakeLists.txt")
check "some modules" "yes" "$([ -n "$modules" ] && echo yes)"
for m in $modules; do
    check "ARCHITECTURE.md names $m" "yes" "$(grep -q "^| \`$m\` |" "$root/ARCHITECTURE.md" && echo yes)"
done

presets=$(python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
print(" ".join(p["name"] for p in d["configurePresets"]))' "$root/CMakePresets.json")
check "configure presets" "default asan tsan fuzz" "$presets"
for p in $presets; do
    check "scripts/test.sh builds preset $p" "yes" "$(grep -q "^build_preset $p\$" "$root/scripts/test.sh" && echo yes)"
done

check ".clang-tidy: bugprone and performance" "yes" \
    "$(grep -q '^  bugprone-\*,$' "$root/.clang-tidy" && grep -q '^  performance-\*,$' "$root/.clang-tidy" && echo yes)"
check "scripts/test.sh runs clang-tidy" "yes" "$(grep -q '^bash scripts/tidy.sh build$' "$root/scripts/test.sh" && echo yes)"
check "deb-check runs lintian" "yes" "$(grep -q 'lintian .*--fail-on error' "$root/scripts/deb-check.sh" && echo yes)"
for pkg in lintian clang-tidy; do
    check "packages.txt: $pkg" "yes" "$(grep -qx "$pkg" "$root/scripts/packages.txt" && echo yes)"
done

# Every compile of the project's own files carries the warning flags, as errors.
if [ "$(sed -n 's/^KORVANE_WERROR:BOOL=//p' "$build/CMakeCache.txt")" = ON ]; then
    unflagged=$(python3 -c 'import json, sys
root = sys.argv[2] + "/"
for c in json.load(open(sys.argv[1])):
    if not c["file"].startswith(root):
        continue
    args = c.get("command", " ".join(c.get("arguments", [])))
    if not all(f in args.split() for f in ("-Wall", "-Wextra", "-Werror")):
        print(c["file"])' "$build/compile_commands.json" "$root")
    check "-Wall -Wextra -Werror on every file" "" "$unflagged"
fi

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "house_files: all checks passed"
