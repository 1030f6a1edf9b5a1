#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the builds are CMakePresets.json's):
#   1. the normal build: unit, widget and script tests (ctest), clang-tidy on the project's
#      sources (scripts/tidy.sh), then its .deb, checked by lintian, listed and, as root,
#      installed, started and removed again (scripts/deb-check.sh);
#   2. the same tests built with AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the threaded core tests under ThreadSanitizer;
#   4. every libFuzzer target for a short, bounded time (FUZZ_SECONDS each).
# A test that could not run here (CTest: "Skipped", e.g. no X server or no nasm) fails the run,
# since every tool it needs is in scripts/packages.txt; KORVANE_ALLOW_SKIPS=1 lets skips pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
summary=$(mktemp)
stage=$(mktemp)
trap 'rm -f "$summary" "$stage"' EXIT
# A stage's heading, with the time the run has taken so far (the whole run should stay within
# half an hour on two cores).
stage() { printf '== %s (at %dm%02ds)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }
# Runs ctest, keeps its closing count line for the final summary, and fails on skipped tests.
run_ctest() {
  local status=0
  ctest "$@" --output-on-failure -j "$jobs" 2>&1 | tee "$stage" || status=$?
  cat "$stage" >> "$summary"
  [ "$status" -eq 0 ] || return "$status"
  if grep -q '(Skipped)$' "$stage"; then
    if [ "${KORVANE_ALLOW_SKIPS:-0}" = 1 ]; then
      echo "skipped tests allowed by KORVANE_ALLOW_SKIPS=1"
    else
      echo "FAILED: tests were skipped (set KORVANE_ALLOW_SKIPS=1 to allow):"
      grep '(Skipped)$' "$stage"
      return 1
    fi
  fi
}

# Configures and builds one preset of CMakePresets.json.
build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

stage "normal build"
build_preset default
run_ctest --preset default

stage "static checks (clang-tidy)"
bash scripts/tidy.sh build

stage "package (.deb)"
bash scripts/deb-check.sh build

stage "ASan + UBSan build"
build_preset asan
run_ctest --preset asan

stage "ThreadSanitizer (threaded core tests)"
build_preset tsan
run_ctest --preset tsan

stage "fuzzing (${FUZZ_SECONDS:=15}s per target, $jobs at a time)"
build_preset fuzz
# One target for FUZZ_SECONDS; its closing lines are printed in one piece when it ends, so the
# targets can run side by side (each is one thread). A crash fails the target and the stage.
run_fuzzer() {
  local fuzzer=$1 name work seeds status=0
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  "$fuzzer" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$work/" "$work" $seeds >"$work.log" 2>&1 || status=$?
  local report
  report=$(printf -- '-- %s\n%s' "$name" "$(tail -n 3 "$work.log")")
  if [ "$status" -ne 0 ]; then
    report+=$(printf '\nFAILED: %s exited %s (artifacts kept in %s); its log:\n%s' "$name" \
      "$status" "$work" "$(tail -n 60 "$work.log")")
  else
    rm -rf "$work"
  fi
  printf '%s\n' "$report"
  rm -f "$work.log"
  return "$status"
}
export -f run_fuzzer
export FUZZ_SECONDS
find build-fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x -print0 | sort -z |
  xargs -0 -r -n 1 -P "$jobs" bash -c 'run_fuzzer "$1"' _
total=$(grep -Eo 'tests failed out of [0-9]+' "$summary" | awk '{s += $5} END {print s + 0}')
skipped=$(grep -c '(Skipped)$' "$summary" || true)
echo "all test stages passed in $((SECONDS / 60))m$((SECONDS % 60))s"
echo "ctest: $((total - skipped)) passed, $skipped skipped, 0 failed"
