#!/usr/bin/env bash
# The build's include check (cmake/check_includes.cmake) on small made-up trees: which includes
# it lets through, which it refuses, and that a refusal names the file, the include and the need.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/check_includes.cmake"
cmake=${CMAKE:-cmake}
command -v "$cmake" >/dev/null || { echo "SKIP: cmake is not installed"; exit 77; }

root=$tmp/root
mkdir -p "$root/core/ui" "$root/base/ui" "$root/other" "$root/tests"
touch "$root/core/a.h" "$root/core/ui/W.h" "$root/other/x.h"

# run_check NAME ALLOWED SOURCE_TEXT EXPECTED_EXIT [EXPECTED_LINE]
run_check() {
    local name=$1 allowed=$2 text=$3 want=$4 line=${5:-}
    printf '%s\n' "$text" > "$root/core/file.cpp"
    rm -f "$tmp/stamp"
    cat > "$tmp/list.cmake" <<EOF
set(TARGET "korvane_core")
set(ROOT "$root")
set(ALLOWED "$allowed")
set(FILES "$root/core/file.cpp")
EOF
    local out status
    out=$("$cmake" -DLIST="$tmp/list.cmake" -DSTAMP="$tmp/stamp" -P "$script" 2>&1)
    status=$?
    [[ $status -ne 0 ]] && status=1
    check "$name: exit" "$want" "$status"
    check "$name: stamp only on success" "$((1 - want))" "$([[ -f $tmp/stamp ]] && echo 1 || echo 0)"
    if [[ -n $line ]]; then
        check "$name: message" 1 "$(grep -cF -- "$line" <<<"$out")"
    fi
}

#         name                          allowed           source                              exit
run_check "own and declared folders"    "core;base"       $'#include "core/a.h"\n#include "base/b.h"' 0
run_check "relative and system headers" "core"           $'#include "a.h"\n#include "../x/y.h"\n#include <vector>' 0
run_check "unknown top folder"          "core"           '#include "nowhere/a.h"'                 0
run_check "ui of an allowed folder"     "core;base;base/ui" '#include "base/ui/W.h"'              0
run_check "folder not declared"         "core;base"       '#include "other/x.h"'                   1 \
    'core/file.cpp: #include "other/x.h" needs other'
run_check "core file reaching its ui"   "core;base"       '#include "core/ui/W.h"'                 1 \
    '#include "core/ui/W.h" needs core/ui'
run_check "spaces inside the directive" "core"            '  #  include "other/x.h"'               1 \
    'needs other'
run_check "a later line is checked too" "core"            $'int x;\n#include "tests/t.h"'          1 \
    '#include "tests/t.h" needs tests'
run_check "angle brackets reach the tree" "core"           '#include <other/x.h>'                   1 \
    'core/file.cpp: #include <other/x.h> needs other'
run_check "a path up into another folder" "core"         '#include "../other/x.h"'                1 \
    'core/file.cpp: #include "../other/x.h" needs other'
run_check "a path down into its own ui" "core"           '#include "ui/W.h"'                      1 \
    '#include "ui/W.h" needs core/ui'
run_check "message lists what is allowed" "core;base"     '#include "other/x.h"'                   1 \
    'korvane_core may include: core, base'

[[ $failures -eq 0 ]] && echo "include_check: all checks passed"
exit $((failures > 0))
