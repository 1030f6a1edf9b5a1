# Sourced by the bench scripts: best RUNS COMMAND... prints the shortest wall time of RUNS runs
# of COMMAND (its output dropped), in seconds.
best() {
    local t min= runs=$1
    shift
    for ((run = 0; run < runs; ++run)); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if [[ -z $min ]] || (($(echo "$t < $min" | bc))); then min=$t; fi
    done
    echo "$min"
}
