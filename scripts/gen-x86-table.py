#!/usr/bin/env python3
"""Turns disasm/isa/x86_isa.txt (one row per encoding) into disasm/isa/x86_table.inc.

    scripts/gen-x86-table.py          rewrite the .inc
    scripts/gen-x86-table.py --check  exit 1 when the .inc is not up to date
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "disasm", "isa", "x86_isa.txt")
OUT = os.path.join(ROOT, "disasm", "isa", "x86_table.inc")

MAPS = {"1B": (0, 0), "0F": (0, 1), "38": (0, 2), "3A": (0, 3),
        "V0F": (1, 1), "V38": (1, 2), "V3A": (1, 3),
        "E0F": (2, 1), "E38": (2, 2), "E3A": (2, 3), "E5": (2, 5), "E6": (2, 6),
        "3D": (0, 4), "X8": (1, 8), "X9": (1, 9), "XA": (1, 10)}
PREFIX = {"NP": 1, "66": 2, "F3": 3, "F2": 4, "NF": 5}
# The listing's own texts, as attributes after a row's other columns: name="movs" (or
# name16|name32) where the listing's mnemonic differs, remark="..." (with {seg} for the
# segment and {bx} for the address-size BX), and listing flags.
LISTING_FLAGS = {"apart": 1, "remark_operands": 2, "source_ds": 4, "rep_text": 8,
                 "lock_warning": 16, "lead_zero": 32, "swap": 64, "tight": 128, "signed": 256,
                 "opcode_apart": 512, "join16": 1024, "regs_v": 2048, "regs_w": 4096}
LISTING_ATTR = re.compile(r'\b(name|remark|text)="([^"]*)"')
# The listing's memory forms (ModRM mod 0-2) have texts of their own: mname="...",
# mkw="Dword|Word" (the size keyword without and with 66, by default the memory
# operand's width), mremark="...", mtext="... {0} ..." and M: flags.
MEM_ATTR = re.compile(r'\b(mname|mkw|mremark|mtext)="([^"]*)"')
MEM_FLAGS = {"imm_h_nosib": 1, "imm_h": 2, "imm_blank": 4, "imm_blank_mod0": 8,
             "comma_blank_mod0": 16, "first_blank": 32, "bang": 64, "signed": 128,
             "two_byte": 256, "regs32": 512}
# Size keywords by memory width (without and with 66); M:lower writes "byte".
MEM_KEYWORD = {"b": ("Byte", "Byte"), "w": ("Word", "Word"), "d": ("Dword", "Dword"),
               "q": ("Qword", "Qword"), "v": ("Dword", "Word"), "z": ("Dword", "Word"),
               "p": ("Fword", "Dword"), "a": ("Qword", "Dword"), "t": ("TByte", "TByte"),
               "env": ("(28)Byte", "(28)Byte"), "st": ("(108)Byte", "(108)Byte")}
FLAGS = {"i64": 1, "o64": 2, "d64": 4, "f64": 8, "asz": 16, "bcst": 32, "er": 64, "sae": 128, "vsib": 256,
         "nomask": 512, "nozero": 1024, "b16": 2048,
         "distinct": 4096, "listing": 8192, "sibmem": 16384, "distinct3": 32768}

# Operand letters -> location names of x86_table.h (OpLoc).
LOC = {"E": "kE", "G": "kG", "M": "kM", "R": "kR", "B": "kB", "Z": "kZ", "P": "kP", "Q": "kQ",
       "N": "kN", "V": "kV", "W": "kW", "U": "kU", "H": "kH", "L": "kL", "S": "kS", "C": "kC",
       "D": "kD", "I": "kI", "J": "kJ", "O": "kO", "A": "kA", "X": "kX", "Y": "kY",
       "KG": "kKG", "KE": "kKE", "KH": "kKH", "KR": "kKR",
       "TG": "kTG", "TR": "kTR", "TH": "kTH"}
WIDTH = ["none", "b", "w", "d", "q", "v", "z", "y", "dq", "qq", "x", "h", "qu", "e", "p", "s",
         "a", "t", "env", "st", "m512", "xs", "pi", "dq2"]
WALIAS = {"ss": "d", "sd": "q", "ps": "x", "pd": "x", "": "none", "512": "m512"}
FIXED = {"AL": ("kFixed", "b", 0), "CL": ("kFixed", "b", 1), "AX": ("kFixed", "w", 0),
         "DX": ("kFixedDx", "w", 2), "eAX": ("kFixed", "z", 0), "rAX": ("kFixed", "v", 0),
         "ES": ("kFixedSeg", "w", 0), "CS": ("kFixedSeg", "w", 1), "SS": ("kFixedSeg", "w", 2),
         "DS": ("kFixedSeg", "w", 3), "FS": ("kFixedSeg", "w", 4), "GS": ("kFixedSeg", "w", 5),
         "ST": ("kSt0", "none", 0), "STi": ("kSti", "none", 0), "1": ("kOne", "none", 0),
         "XMM0": ("kXmm0", "dq", 0), "Ibs": ("kIs", "b", 0), "Mst": ("kM", "st", 0),
         "Me": ("kM", "env", 0), "Mt": ("kM", "t", 0), "M512": ("kM", "m512", 0),
         "Mx": ("kM", "xs", 0)}


def operand(text):
    if "/" in text:  # Rd/Mb: register of one width, memory of another
        r, m = text.split("/")
        reg_w = WALIAS.get(r[1:], r[1:])
        mem_w = WALIAS.get(m[1:], m[1:])
        return ("kE", reg_w, 0, mem_w)
    if text in FIXED:
        loc, w, n = FIXED[text]
        return (loc, w, n, w)
    m = re.match(r"^(K[GEHR]|T[GRH]|[A-Z])(.*)$", text)
    if not m or m.group(1) not in LOC:
        raise ValueError("operand " + text)
    w = WALIAS.get(m.group(2), m.group(2))
    if w not in WIDTH:
        raise ValueError("width " + text)
    return (LOC[m.group(1)], w, 0, w)


def parse():
    rows = []
    names = {"???": 0}
    exts = {"NONE": 0}
    for lineno, line in enumerate(open(SRC, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        memory = {"mname": None, "mkw": None, "mremark": None, "mtext": None, "flags": 0,
                  "lower": False}
        for key, value in MEM_ATTR.findall(line):
            memory[key] = value
        line = MEM_ATTR.sub("", line)
        listing = {"name": None, "remark": "", "text": None, "flags": 0}
        for key, value in LISTING_ATTR.findall(line):
            listing[key] = value
        line = LISTING_ATTR.sub("", line)
        tok = line.split()
        while tok and (tok[-1].startswith("L:") or tok[-1].startswith("M:")):
            flag = tok.pop()
            if flag == "M:lower":
                memory["lower"] = True
            elif flag.startswith("M:"):
                memory["flags"] |= MEM_FLAGS[flag[2:]]
            else:
                listing["flags"] |= LISTING_FLAGS[flag[2:]]
        try:
            enc, mp = MAPS[tok[0]]
            lo = hi = int(tok[1][:2], 16)
            if "-" in tok[1]:
                hi = int(tok[1][3:5], 16)
            r = {"enc": enc, "map": mp, "prefix": 0, "mod": 0, "reg": -1, "rm": -1,
                 "modrm": -1, "w": 0, "l": 0, "flags": 0, "has_modrm": False}
            i = 2
            while True:
                t = tok[i]
                if t in PREFIX:
                    r["prefix"] = PREFIX[t]
                elif t in FLAGS:
                    r["flags"] |= FLAGS[t]
                elif re.fullmatch(r"/[r0-7][mr]?", t):
                    r["has_modrm"] = True
                    if t[1] != "r":
                        r["reg"] = int(t[1])
                    if len(t) == 3:
                        r["mod"] = 1 if t[2] == "m" else 2
                elif t in ("m", "r"):
                    r["has_modrm"] = True
                    r["mod"] = 1 if t == "m" else 2
                elif re.fullmatch(r"rm[0-7]", t):
                    r["rm"] = int(t[2])
                elif re.fullmatch(r"=[0-9A-F]{2}", t):
                    r["has_modrm"] = True
                    r["modrm"] = int(t[1:], 16)
                elif t in ("W0", "W1"):
                    r["w"] = 1 + int(t[1])
                elif t in ("L0", "L1", "L2"):
                    r["l"] = 1 + int(t[1])
                elif t == "L12":  # 256 or 512 bits
                    r["l"] = 4
                elif t == "LIG":
                    pass
                else:
                    break
                i += 1
            mn = tok[i].replace("~", " ").split("|")
            if len(mn) == 1:
                mn = mn * 3
            ops = [] if tok[i + 1] == "-" else [operand(o) for o in tok[i + 1].split(",")]
            ext = tok[i + 2] if len(tok) > i + 2 else "NONE"
            for extra in tok[i + 3:]:
                r["flags"] |= FLAGS[extra]
        except (IndexError, KeyError, ValueError) as e:
            sys.exit("%s:%d: %s: %s" % (SRC, lineno, e, line))
        if enc != 0:
            r["has_modrm"] = r["has_modrm"] or bool(ops)
        ids = []
        for n in mn:
            if n not in names:
                names[n] = len(names)
            ids.append(names[n])
        if ext not in exts:
            exts[ext] = len(exts)
        r["mn"] = ids
        r["listing"] = listing
        r["memory"] = memory
        r["ops"] = ops
        r["ext"] = exts[ext]
        # L12 (256 or 512 bits) becomes one row for each length.
        lengths = [2, 3] if r["l"] == 4 else [r["l"]]
        for op in range(lo, hi + 1):
            for length in lengths:
                rr = dict(r)
                rr["opcode"] = op
                rr["l"] = length
                rr["order"] = len(rows)
                rows.append(rr)
    return rows, names, exts


def emit(rows, names, exts):
    rows.sort(key=lambda r: (r["enc"], r["map"], r["opcode"], r["order"]))
    out = ["// Generated by scripts/gen-x86-table.py from x86_isa.txt: do not edit.", ""]
    out.append("inline constexpr const char* kMnemonicNames[] = {")
    for n in names:
        out.append('    "%s",' % n)
    out.append("};")
    out.append("inline constexpr const char* kExtensionNames[] = {")
    for n in exts:
        out.append('    "%s",' % n)
    out.append("};")
    out.append("inline constexpr IsaRow kIsaRows[] = {")
    for r in rows:
        ops = ", ".join("{%s, W::%s, %d, W::%s}" % (o[0], o[1], o[2],
                                                  o[3]) for o in r["ops"])
        out.append("    {%d, %d, 0x%02X, %d, %d, %d, %d, %d, %d, %d, 0x%04X, %d, {%d, %d, %d}, %d, %d, {%s}},"
                   % (r["enc"], r["map"], r["opcode"], r["prefix"], r["mod"], r["reg"], r["rm"],
                      r["modrm"], r["w"], r["l"], r["flags"], int(r["has_modrm"]), r["mn"][0],
                      r["mn"][1], r["mn"][2], r["ext"], len(r["ops"]), ops))
    out.append("};")
    # The listing's own texts: the few distinct entries, and each row's index
    # into them (0: none), so the lookup per instruction stays in cache.
    entries = ["    {},"]
    index = []
    q = lambda v: "nullptr" if v is None else '"%s"' % v
    for r in rows:
        lst = r["listing"]
        if lst["name"] is None and not lst["remark"] and not lst["flags"] and lst["text"] is None:
            index.append(0)
            continue
        names = (lst["name"] or "").split("|")
        n16, n32 = (names[0], names[-1]) if lst["name"] is not None else (None, None)
        e = "    {%s, %s, %s, %s, 0x%04X}," % (q(n16), q(n32), q(lst["remark"]), q(lst["text"]),
                                              lst["flags"])
        if e not in entries:
            entries.append(e)
        index.append(entries.index(e))
    if len(entries) > 255:
        sys.exit("more than 255 listing entries: widen kListingIndex")
    out.append("// The listing's own mnemonics, texts and remarks (entry 0: none).")
    out.append("inline constexpr ListingRow kListingRows[] = {")
    out.extend(entries)
    out.append("};")
    out.append("// Each row's entry in kListingRows.")
    out.append("inline constexpr uint8_t kListingIndex[] = {")
    for i in range(0, len(index), 24):
        out.append("    " + ", ".join(str(v) for v in index[i:i + 24]) + ",")
    out.append("};")
    emit_memory(rows, out)
    return "\n".join(out) + "\n"


def emit_memory(rows, out):
    """The listing's memory forms of the one-byte map and of the 0F rows marked
    M:two_byte: an entry per distinct
    text, and each row's index into them (0: the row has no memory form)."""
    entries = ["    {},"]
    index = []
    q = lambda v: "nullptr" if v is None else '"%s"' % v
    for r in rows:
        mem = [o for o in r["ops"] if o[0] in ("kE", "kM")]
        # The one-byte map, and the 0F rows whose memory form the listing
        # takes from the table (M:two_byte).
        two_byte = r["map"] == 1 and r["memory"]["flags"] & MEM_FLAGS["two_byte"]
        if (r["enc"] != 0 or (r["map"] != 0 and not two_byte) or not mem or r["mod"] == 2
                or r["modrm"] >= 0):
            index.append(0)
            continue
        m = r["memory"]
        if m["mkw"] is not None:
            kw = m["mkw"].split("|")
            kw32, kw16 = kw[0], kw[-1]
        else:
            kw32, kw16 = MEM_KEYWORD[mem[0][3]]
        if m["lower"]:
            kw32, kw16 = kw32.replace("Byte", "byte"), kw16.replace("Byte", "byte")
        e = "    {%s, \"%s\", \"%s\", %s, %s, 0x%03X}," % (q(m["mname"]), kw32, kw16,
                                                       q(m["mremark"]), q(m["mtext"]),
                                                       m["flags"])
        if e not in entries:
            entries.append(e)
        index.append(entries.index(e))
    if len(entries) > 255:
        sys.exit("more than 255 memory listing entries: widen kMemoryListingIndex")
    out.append("// The listing's memory forms (entry 0: none).")
    out.append("inline constexpr MemoryListingRow kMemoryListingRows[] = {")
    out.extend(entries)
    out.append("};")
    out.append("// Each row's entry in kMemoryListingRows.")
    out.append("inline constexpr uint8_t kMemoryListingIndex[] = {")
    for i in range(0, len(index), 24):
        out.append("    " + ", ".join(str(v) for v in index[i:i + 24]) + ",")
    out.append("};")


def main():
    rows, names, exts = parse()
    text = emit(rows, names, exts)
    if "--check" in sys.argv:
        current = open(OUT, encoding="utf-8").read() if os.path.exists(OUT) else ""
        if current != text:
            sys.exit("x86_table.inc is out of date: run scripts/gen-x86-table.py")
        return
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print("%d rows, %d mnemonics" % (len(rows), len(names)))


if __name__ == "__main__":
    main()
