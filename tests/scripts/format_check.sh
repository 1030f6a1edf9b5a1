#!/usr/bin/env bash
# format_check.sh: every C++ file of the tree is laid out as .clang-format says.
# Exit code 77 (a skip for CTest) when clang-format is missing.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v clang-format >/dev/null 2>&1; then
    echo "SKIP: clang-format is not installed"
    exit 77
fi
cd "$root" || exit 1
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "SKIP: not a git checkout"
    exit 77
fi
out=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1)
if [ -n "$out" ]; then
    echo "FAIL: files not formatted with .clang-format (run: git ls-files '*.cpp' '*.h' | xargs clang-format -i)"
    echo "$out" | grep -o '^[^:]*:' | sort -u | head -20
    exit 1
fi
echo "format_check: every C++ file is formatted"
