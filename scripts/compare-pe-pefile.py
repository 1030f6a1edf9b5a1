#!/usr/bin/python3
"""Compare `korvane-cli pe FILE --dump` with python3-pefile on real PE files.

    scripts/compare-pe-pefile.py [--cli build/korvane-cli] [--jobs 6] [FILE...]

Without FILE arguments it takes every PE file of Debian's libwine packages (32- and 64-bit):
    dpkg -L libwine:amd64 libwine:i386 | grep -Ei '\\.(dll|exe|drv|sys|ocx|acm|cpl)$'
Every key of the dump is computed again from pefile's reading of the same file (its
OPTIONAL_HEADER, DATA_DIRECTORY, sections, DIRECTORY_ENTRY_IMPORT, DIRECTORY_ENTRY_EXPORT and
get_offset_from_rva) and compared. Prints one line per disagreeing file and key and a summary;
exits 1 when any file disagrees. Run by hand, not in CI.

Where the two part by design (crafted files only): entry.bytes is read here from the file at
the entry's offset, by korvane from the image as the loader maps it (zero fill past a
section's raw data, then the next section); pefile maps an RVA past the raw data, or in no
section at all, to a file offset where korvane gives null; pefile ends the import list only at
an all-zero descriptor, the loader (and korvane) at the first one without Name or FirstThunk.
"""
import argparse
import json
import multiprocessing
import os
import subprocess
import sys

import pefile

OPTIONAL_FIELDS = [
    "Magic", "MajorLinkerVersion", "MinorLinkerVersion", "SizeOfCode", "SizeOfInitializedData",
    "SizeOfUninitializedData", "AddressOfEntryPoint", "BaseOfCode", "BaseOfData", "ImageBase",
    "SectionAlignment", "FileAlignment", "MajorOperatingSystemVersion",
    "MinorOperatingSystemVersion", "MajorImageVersion", "MinorImageVersion",
    "MajorSubsystemVersion", "MinorSubsystemVersion", "Win32VersionValue", "SizeOfImage",
    "SizeOfHeaders", "CheckSum", "Subsystem", "DllCharacteristics", "SizeOfStackReserve",
    "SizeOfStackCommit", "SizeOfHeapReserve", "SizeOfHeapCommit", "LoaderFlags",
    "NumberOfRvaAndSizes",
]
PEFILE_NAMES = {"Win32VersionValue": "Reserved1"}  # pefile's name for the field
FILE_FIELDS = ["Machine", "NumberOfSections", "TimeDateStamp", "PointerToSymbolTable",
               "NumberOfSymbols", "SizeOfOptionalHeader", "Characteristics"]
SECTION_FIELDS = ["VirtualSize", "VirtualAddress", "SizeOfRawData", "PointerToRawData",
                  "PointerToRelocations", "PointerToLinenumbers", "NumberOfRelocations",
                  "NumberOfLinenumbers", "Characteristics"]

# The characters the CLI writes as \xHH besides the bytes that are not UTF-8 (platform/text_escape).
LAYOUT = {0x2028, 0x2029, 0x200E, 0x200F, 0xFEFF} | set(range(0x202A, 0x202F)) | set(range(0x2066, 0x206A))


def escape(raw):
    if raw is None:
        return None
    out, i = [], 0
    while i < len(raw):
        for n in (1, 2, 3, 4):
            try:
                ch = raw[i:i + n].decode("utf-8")
                break
            except UnicodeDecodeError:
                ch = None
        if ch is None or len(ch) != 1:
            out.append("\\x%02X" % raw[i])
            i += 1
            continue
        c = ord(ch)
        if c < 0x20 or c == 0x7F or ch == "\\" or 0x80 <= c <= 0x9F or c in LAYOUT:
            out.extend("\\x%02X" % b for b in raw[i:i + n])
        else:
            out.append(ch)
        i += n
    return "".join(out)


# pefile stops at 8192 exports, at 121 exports of one address and at 8192 imports, and calls
# the rest corrupt; real DLLs have more (libgnat-12.dll exports over 10,000 functions).
pefile.MAX_IMPORT_SYMBOLS = 1 << 24


def from_pefile(path):
    pe = pefile.PE(path, fast_load=False, max_symbol_exports=1 << 24, max_repeated_symbol=1 << 24)
    fh, oh = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    wide = oh.Magic == 0x20B
    d = {"format": "PE32+" if wide else "PE32",
         "dos_header": {"e_magic": pe.DOS_HEADER.e_magic, "e_lfanew": pe.DOS_HEADER.e_lfanew},
         "file_header": {k: getattr(fh, k) for k in FILE_FIELDS}}
    opt = {}
    for k in OPTIONAL_FIELDS:
        if k == "BaseOfData" and wide:
            continue
        opt[k] = getattr(oh, PEFILE_NAMES.get(k, k))
    d["optional_header"] = opt
    count = min(oh.NumberOfRvaAndSizes, 16)
    d["data_directories"] = [{"VirtualAddress": e.VirtualAddress, "Size": e.Size}
                             for e in oh.DATA_DIRECTORY[:count]]
    sections = []
    for s in pe.sections:
        entry = {"Name": escape(s.Name.split(b"\0")[0])}
        for k in SECTION_FIELDS:
            entry[k] = getattr(s, "Misc_VirtualSize" if k == "VirtualSize" else k)
        sections.append(entry)
    d["sections"] = sections
    imports = []
    for m in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        functions = []
        for f in m.imports:
            if f.import_by_ordinal:
                functions.append({"name": None, "ordinal": f.ordinal, "hint": None})
            else:
                functions.append({"name": escape(f.name), "ordinal": None, "hint": f.hint})
        imports.append({"dll": escape(m.dll), "functions": functions})
    d["imports"] = imports
    exp = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if exp is None:
        d["exports"] = None
    else:
        by_ordinal = {}
        for s in exp.symbols:  # named ones first, in name-table order; the first name stays
            if s.address and s.ordinal not in by_ordinal:
                by_ordinal[s.ordinal] = {"ordinal": s.ordinal, "rva": s.address,
                                         "name": escape(s.name), "forwarder": escape(s.forwarder)}
        d["exports"] = {"name": escape(exp.name), "Base": exp.struct.Base,
                        "functions": [by_ordinal[o] for o in sorted(by_ordinal)]}
    ep = oh.AddressOfEntryPoint
    try:
        offset = pe.get_offset_from_rva(ep)
    except pefile.PEFormatError:
        offset = None
    if offset is not None and offset >= len(pe.__data__):
        offset = None
    d["entry"] = {"rva": ep, "file_offset": offset,
                  "bytes": pe.__data__[offset:offset + 16].hex() if offset is not None else ""}
    return d


# Keys this script does not compare: the triage keys have their own (compare-pe-triage.py).
SKIPPED = {"truncated", "hashes", "imphash", "entropy", "md5", "overlay", "rich_header", "tls",
           "debug", "delay_imports", "bound_imports", "resources", "version_info", "certificates", "relocations",
           "load_config", "clr", "checksum", "anomalies"}


def differences(ours, theirs, prefix="", skipped=SKIPPED):
    """Paths where the two documents differ, each with both values (cut short)."""
    if isinstance(ours, dict) and isinstance(theirs, dict):
        out = []
        for k in sorted(set(ours) | set(theirs)):
            if k in skipped:
                continue
            out += differences(ours.get(k, "<missing>"), theirs.get(k, "<missing>"), prefix + "." + k,
                               skipped)
        return out
    if isinstance(ours, list) and isinstance(theirs, list):
        if len(ours) != len(theirs):
            return [(prefix + ".length", len(ours), len(theirs))]
        out = []
        for i, (a, b) in enumerate(zip(ours, theirs)):
            out += differences(a, b, "%s[%d]" % (prefix, i), skipped)
        return out
    # Same value and same JSON type: 1, 1.0 and true are all equal in Python.
    return [] if ours == theirs and type(ours) is type(theirs) else [(prefix, ours, theirs)]


def compare(args):
    path, cli = args
    run = subprocess.run([cli, "pe", path, "--dump"], capture_output=True)
    if run.returncode != 0:
        return path, [("exit", run.returncode, run.stderr.decode(errors="replace").strip())]
    ours = json.loads(run.stdout)
    try:
        theirs = from_pefile(path)
    except Exception as e:  # pefile refuses the file
        return path, [("pefile", "read", repr(e))]
    return path, differences(ours, theirs)


def wine_files(ends=(".dll", ".exe", ".drv", ".sys", ".ocx", ".acm", ".cpl")):
    listed = subprocess.run(["dpkg", "-L", "libwine:amd64", "libwine:i386"],
                            capture_output=True, text=True).stdout.split("\n")
    return sorted({p for p in listed if p.lower().endswith(ends) and os.path.isfile(p)})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "korvane-cli"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--show", type=int, default=3, help="differences shown per file")
    parser.add_argument("files", nargs="*")
    a = parser.parse_args()
    files = a.files or wine_files()
    disagree, keys = 0, {}
    with multiprocessing.Pool(a.jobs) as pool:
        for path, diffs in pool.imap_unordered(compare, [(f, a.cli) for f in files], chunksize=8):
            if not diffs:
                continue
            disagree += 1
            for key, ours, theirs in diffs[:a.show]:
                print("%s %s: korvane %s, pefile %s" % (path, key, str(ours)[:120], str(theirs)[:120]))
            for key, _, _ in diffs:
                top = key.split("[")[0].split(".")[1] if "." in key else key
                keys[top] = keys.get(top, 0) + 1
    print("%d files, %d agree on every key, %d disagree %s" % (len(files), len(files) - disagree, disagree, keys or ""))
    return 1 if disagree else 0


if __name__ == "__main__":
    sys.exit(main())
