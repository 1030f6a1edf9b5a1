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
