#!/usr/bin/env bash
# x86_table_current.sh: disasm/isa/x86_table.inc is what scripts/gen-x86-table.py
# makes of disasm/isa/x86_isa.txt (the table is edited in the .txt only).
# Exit code 77 (a skip for CTest) when python3 is missing.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed"
    exit 77
fi
python3 "$root/scripts/gen-x86-table.py" --check || exit 1
echo "x86_table_current: the generated table is current"
