#!/usr/bin/python3
"""Compare the triage keys of `korvane-cli pe FILE --dump` with python3-pefile on real PE files.

    scripts/compare-pe-triage.py [--cli build/korvane-cli] [--jobs 6] [FILE...]

Without FILE arguments it takes every DLL and EXE of Debian's libwine packages:
    dpkg -L libwine:amd64 libwine:i386 | grep -Ei '\\.(dll|exe)$'
The keys are computed again from pefile (get_imphash, section get_entropy and get_hash_md5,
get_overlay_data_start_offset, parse_rich_header, DIRECTORY_ENTRY_TLS, DIRECTORY_ENTRY_DEBUG,
DIRECTORY_ENTRY_DELAY_IMPORT, DIRECTORY_ENTRY_BOUND_IMPORT, DIRECTORY_ENTRY_RESOURCE, FileInfo, DIRECTORY_ENTRY_BASERELOC,
DIRECTORY_ENTRY_LOAD_CONFIG, generate_checksum) and hashlib, and compared. Prints one line per
disagreeing file and key and a summary; exits 1 when any file disagrees. Run by hand, not in CI.
"""
import argparse
import hashlib
import importlib.util
import json
import math
import multiprocessing
import os
import struct
import subprocess
import sys
from collections import Counter

import pefile

_found = importlib.util.spec_from_file_location(
    "compare_pe_pefile", os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare-pe-pefile.py"))
base = importlib.util.module_from_spec(_found)
_found.loader.exec_module(base)
escape = base.escape

TRIAGE = ["hashes", "imphash", "sections", "overlay", "rich_header", "tls", "debug", "delay_imports",
          "bound_imports",
          "resources", "version_info", "certificates", "relocations", "load_config", "clr", "checksum"]


def entropy(data):
    if not data:
        return 0.0
    n = len(data)
    return -sum(c / n * math.log(c / n, 2) for c in Counter(data).values())


def key(entry):
    return entry.id if entry.name is None else escape(str(entry.name).encode("utf-8", "replace"))


def resources(pe):
    out = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for t in root.entries if root else []:
        for n in getattr(getattr(t, "directory", None), "entries", []):
            for lang in getattr(getattr(n, "directory", None), "entries", []):
                data = lang.data.struct
                try:
                    offset = pe.get_offset_from_rva(data.OffsetToData)
                except pefile.PEFormatError:
                    offset = None
                out.append({"type": key(t), "name": key(n), "language": key(lang), "offset": offset,
                            "size": data.Size})
    return out


def version_info(pe):
    if not hasattr(pe, "FileInfo"):
        return None
    out = {}
    for group in pe.FileInfo:
        for info in group:
            if getattr(info, "Key", b"") == b"StringFileInfo":
                for table in info.StringTable:
                    for k, v in table.entries.items():
                        out.setdefault(escape(k), escape(v))
    return out


def tls(pe):
    t = getattr(pe, "DIRECTORY_ENTRY_TLS", None)
    if t is None:
        return None
    wide = pe.OPTIONAL_HEADER.Magic == 0x20B
    callbacks, va = [], t.struct.AddressOfCallBacks
    base_va = pe.OPTIONAL_HEADER.ImageBase
    while va:
        try:
            raw = pe.get_data(va - base_va + 8 * len(callbacks) if wide else va - base_va + 4 * len(callbacks),
                              8 if wide else 4)
        except pefile.PEFormatError:
            break
        if len(raw) < (8 if wide else 4):
            break
        v = struct.unpack("<Q" if wide else "<I", raw)[0]
        if not v:
            break
        callbacks.append(v)
    return {"AddressOfCallBacks": t.struct.AddressOfCallBacks, "callbacks": callbacks}


def from_pefile(path):
    pe = pefile.PE(path, fast_load=False)
    data = pe.__data__
    d = {"hashes": {"md5": hashlib.md5(data).hexdigest(), "sha1": hashlib.sha1(data).hexdigest(),
                    "sha256": hashlib.sha256(data).hexdigest()},
         "imphash": pe.get_imphash(),
         "sections": [{"entropy": s.get_entropy(), "md5": s.get_hash_md5()} for s in pe.sections]}
    start = pe.get_overlay_data_start_offset()
    d["overlay"] = None if start is None else {"offset": start, "size": len(data) - start,
                                               "entropy": entropy(data[start:])}
    rich = pe.parse_rich_header()
    if rich is None:
        d["rich_header"] = None
    else:
        v = rich["values"]
        d["rich_header"] = {"checksum": rich["checksum"],
                            "entries": [{"product_id": v[i] >> 16, "build": v[i] & 0xFFFF, "count": v[i + 1]}
                                        for i in range(0, len(v) - 1, 2)]}
    d["tls"] = tls(pe)
    d["debug"] = [{"type": e.struct.Type,
                   "pdb_path": escape(e.entry.PdbFileName.split(b"\0")[0])
                   if e.entry is not None and hasattr(e.entry, "PdbFileName") else None}
                  for e in getattr(pe, "DIRECTORY_ENTRY_DEBUG", [])]
    delay = []
    for m in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        functions = [{"name": None, "ordinal": f.ordinal, "hint": None} if f.import_by_ordinal else
                     {"name": escape(f.name), "ordinal": None, "hint": f.hint} for f in m.imports]
        delay.append({"dll": escape(m.dll), "functions": functions})
    d["delay_imports"] = delay
    d["bound_imports"] = [
        {"name": escape(b.name), "TimeDateStamp": b.struct.TimeDateStamp,
         "forwarders": [{"name": escape(f.name), "TimeDateStamp": f.struct.TimeDateStamp} for f in b.entries]}
        for b in getattr(pe, "DIRECTORY_ENTRY_BOUND_IMPORT", [])]
    d["resources"] = resources(pe)
    d["version_info"] = version_info(pe)
    dirs = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    d["certificates"] = None if len(dirs) <= 4 or not dirs[4].VirtualAddress else "<present>"
    d["relocations"] = [{"rva": b.struct.VirtualAddress, "size": b.struct.SizeOfBlock, "count": len(b.entries)}
                        for b in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])]
    lc = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    d["load_config"] = None if lc is None else {
        k: getattr(lc.struct, k, None) for k in ("Size", "SecurityCookie", "SEHandlerTable", "SEHandlerCount",
                                                 "GuardFlags")}
    d["clr"] = None if len(dirs) <= 14 or not dirs[14].VirtualAddress else "<present>"
    d["checksum"] = {"stored": pe.OPTIONAL_HEADER.CheckSum, "computed": pe.generate_checksum()}
    return d


def ours_shaped(doc, theirs):
    """Our document cut to the keys and fields pefile gives."""
    out = {}
    for k in TRIAGE:
        v = doc.get(k, "<missing>")
        t = theirs[k]
        if k == "sections":
            v = [{"entropy": s["entropy"], "md5": s["md5"]} for s in v]
        elif k == "rich_header" and v:
            v = {"checksum": v["checksum"], "entries": v["entries"]}
        elif k == "tls" and v:
            v = {"AddressOfCallBacks": v["AddressOfCallBacks"], "callbacks": v["callbacks"]}
        elif k == "debug":
            v = [{"type": e["type"], "pdb_path": e["pdb_path"]} for e in v]
        elif k == "resources":
            v = [{f: e[f] for f in ("type", "name", "language", "offset", "size")} for e in v]
        elif k in ("certificates", "clr") and v is not None:
            v = "<present>"
        elif k == "load_config" and v is not None:
            v = {f: v[f] for f in t}
        out[k] = v
    return out


def close(ours, theirs):
    """Entropies agree to 1e-9; everything else exactly."""
    if isinstance(ours, float) or isinstance(theirs, float):
        return isinstance(ours, (int, float)) and isinstance(theirs, (int, float)) and abs(ours - theirs) < 1e-9
    return ours == theirs


def differences(ours, theirs, prefix=""):
    if isinstance(ours, dict) and isinstance(theirs, dict):
        out = []
        for k in sorted(set(ours) | set(theirs)):
            out += differences(ours.get(k, "<missing>"), theirs.get(k, "<missing>"), prefix + "." + k)
        return out
    if isinstance(ours, list) and isinstance(theirs, list):
        if len(ours) != len(theirs):
            return [(prefix + ".length", len(ours), len(theirs))]
        out = []
        for i, (a, b) in enumerate(zip(ours, theirs)):
            out += differences(a, b, "%s[%d]" % (prefix, i))
        return out
    return [] if close(ours, theirs) else [(prefix, ours, theirs)]


def compare(args):
    path, cli = args
    run = subprocess.run([cli, "pe", path, "--dump"], capture_output=True)
    if run.returncode != 0:
        return path, [("exit", run.returncode, run.stderr.decode(errors="replace").strip())], 0
    doc = json.loads(run.stdout)
    try:
        theirs = from_pefile(path)
    except Exception as e:  # pefile refuses the file
        return path, [("pefile", "read", repr(e))], 0
    return path, differences(ours_shaped(doc, theirs), theirs), len(doc.get("anomalies", []))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "korvane-cli"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--show", type=int, default=3, help="differences shown per file")
    parser.add_argument("files", nargs="*")
    a = parser.parse_args()
    files = a.files or base.wine_files((".dll", ".exe"))
    disagree, keys, anomalous = 0, {}, 0
    with multiprocessing.Pool(a.jobs) as pool:
        for path, diffs, anomalies in pool.imap_unordered(compare, [(f, a.cli) for f in files], chunksize=8):
            anomalous += anomalies > 0
            if not diffs:
                continue
            disagree += 1
            for k, ours, theirs in diffs[:a.show]:
                print("%s %s: korvane %s, pefile %s" % (path, k, str(ours)[:120], str(theirs)[:120]))
            for k, _, _ in diffs:
                top = k.split("[")[0].split(".")[1] if "." in k else k
                keys[top] = keys.get(top, 0) + 1
    print("%d files, %d agree on every triage key, %d disagree %s; %d with anomalies"
          % (len(files), len(files) - disagree, disagree, keys or "", anomalous))
    return 1 if disagree else 0


if __name__ == "__main__":
    sys.exit(main())
