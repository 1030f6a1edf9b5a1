#!/usr/bin/env bash
# bench_cli_pe_triage.sh [KORVANE-CLI]: the whole `korvane-cli pe FILE --dump`, triage keys
# included, over every PE file of Debian's libwine packages (32- and 64-bit, about 1,400 files)
# beside python3-pefile's full parse of the same files with what the triage keys hold (file
# digests, get_imphash, each section's get_entropy and MD5, the overlay, parse_rich_header, the
# resource tree and FileInfo, TLS, debug, delay imports, relocations, load config,
# generate_checksum) in one Python process. korvane is timed twice: one process per file, as a
# script runs it (mostly process start-up on a loaded machine), and in one process
# (bench_pe_dump, next to the CLI), which is what pefile's figure is. Single-threaded; korvane
# best of 3 runs, pefile one run. Goal: >= 20x.
set -euo pipefail
cli=${1:-$(dirname "$0")/../build/korvane-cli}
in_process=$(dirname "$cli")/bench/bench_pe_dump
py=/usr/bin/python3
list=$(mktemp)
trap 'rm -f "$list"' EXIT
dpkg -L libwine:amd64 libwine:i386 | grep -Ei '\.(dll|exe)$' | sort -u |
    while read -r f; do [[ -f $f ]] && echo "$f"; done >"$list"
files=$(wc -l <"$list")
[[ $files -gt 0 ]] || { echo "no libwine PE files"; exit 77; }
xargs cat <"$list" >/dev/null  # into the page cache

. "$(dirname "$0")/best_time.bash"

korvane() { while read -r f; do "$cli" pe "$f" --dump; done <"$list"; }
pefile_all() {
    "$py" - "$list" <<'PY'
import hashlib, sys, pefile
for path in open(sys.argv[1]).read().split("\n"):
    if not path:
        continue
    pe = pefile.PE(path)
    data = pe.__data__
    hashlib.md5(data).hexdigest(), hashlib.sha1(data).hexdigest(), hashlib.sha256(data).hexdigest()
    pe.get_imphash()
    [(s.get_entropy(), s.get_hash_md5()) for s in pe.sections]
    pe.get_overlay_data_start_offset()
    pe.parse_rich_header()
    r = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for t in r.entries if r else []:
        for n in getattr(getattr(t, "directory", None), "entries", []):
            for l in getattr(getattr(n, "directory", None), "entries", []):
                l.data.struct.OffsetToData, l.data.struct.Size
    getattr(pe, "FileInfo", None)
    getattr(pe, "DIRECTORY_ENTRY_TLS", None), getattr(pe, "DIRECTORY_ENTRY_DEBUG", None)
    getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", None), getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    [len(b.entries) for b in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])]
    pe.generate_checksum()
    oh = pe.OPTIONAL_HEADER
    [(d.VirtualAddress, d.Size) for d in oh.DATA_DIRECTORY]
    [(s.Name, s.VirtualAddress) for s in pe.sections]
    for m in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        [(f.name, f.ordinal, f.hint) for f in m.imports]
    e = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if e:
        [(s.ordinal, s.address, s.name, s.forwarder) for s in e.symbols]
    try:
        pe.get_offset_from_rva(oh.AddressOfEntryPoint)
    except pefile.PEFormatError:
        pass
PY
}

# pefile's full parse of the set takes minutes; once is enough beside that.
k=$(best 3 korvane)
p=$(best 1 pefile_all)
i=
if [[ -x $in_process ]]; then
    i=$(KORVANE_PE_LIST=$list "$in_process" --benchmark_format=json 2>/dev/null |
        "$py" -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"] / 1000)')
fi
printf 'files                               %d\n' "$files"
printf 'korvane-cli pe --dump (per file)    %6.2f s  %6.2f ms/file\n' "$k" "$(echo "$k * 1000 / $files" | bc -l)"
printf 'pefile full parse (one process)     %6.2f s  %6.2f ms/file\n' "$p" "$(echo "$p * 1000 / $files" | bc -l)"
[[ -n $i ]] && printf 'korvane pe --dump (one process)      %6.2f s  %6.2f ms/file\n' "$i" "$(echo "$i * 1000 / $files" | bc -l)"
printf 'speed-up, a process per file        %6.1fx\n' "$(echo "$p / $k" | bc -l)"
[[ -n $i ]] && printf 'speed-up, one process each         %6.1fx (goal >= 20x)\n' "$(echo "$p / $i" | bc -l)"
exit 0
