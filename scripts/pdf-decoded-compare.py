#!/usr/bin/env python3
"""Decoded keyword counts against a plain twin.

Writes PDFs whose streams hide keywords (FlateDecode with and without PNG/TIFF predictors,
LZWDecode, ASCIIHexDecode, ASCII85Decode, RunLengthDecode, chains of them, object streams,
object streams inside object streams, #xx names, lying /Length values), and beside each a twin
with the same objects and every stream written plain. For each pair the decoded counts of
`korvane-cli pdfcheck --keywords --decoded` on the hidden file must equal the counts of the twin:
pdfid's when pdfid is installed (PDFID=/path/to/pdfid.py), else our own raw counts, which agree
with pdfid's.

usage: scripts/pdf-decoded-compare.py KORVANE_CLI [COUNT] [OUTDIR]
"""
import base64
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

KEYWORDS = ["obj", "endobj", "stream", "endstream", "xref", "trailer", "startxref", "/Page",
            "/Encrypt", "/ObjStm", "/JS", "/JavaScript", "/AA", "/OpenAction", "/AcroForm",
            "/JBIG2Decode", "/RichMedia", "/Launch", "/EmbeddedFile", "/XFA"]


def lzw_encode(data, early=1):
    table = {bytes([i]): i for i in range(256)}
    out_bits, nbits = 0, 0
    out = bytearray()
    width, nxt = 9, 258

    def put(code):
        nonlocal out_bits, nbits
        out_bits = (out_bits << width) | code
        nbits += width
        while nbits >= 8:
            nbits -= 8
            out.append((out_bits >> nbits) & 0xFF)

    put(256)
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        put(table[w])
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
        # The decoder's table is one entry behind: it widens when its next code plus
        # EarlyChange reaches a power of two, which is one code later here.
        if nxt - 1 + early >= (1 << width) and width < 12:
            width += 1
        if nxt >= 4094:
            put(256)
            table = {bytes([i]): i for i in range(256)}
            width, nxt = 9, 258
        w = bytes([b])
    if w:
        put(table[w])
    put(257)
    if nbits:
        out.append((out_bits << (8 - nbits)) & 0xFF)
    return bytes(out)


def rl_encode(data):
    out = bytearray()
    for i in range(0, len(data), 100):
        chunk = data[i:i + 100]
        out.append(len(chunk) - 1)
        out += chunk
    out.append(128)
    return bytes(out)


def png_predict(data, columns):
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    out = bytearray()
    prev = bytes(columns)
    for r in rows:
        r = r + bytes(columns - len(r))
        out.append(2)  # Up
        out += bytes((r[k] - prev[k]) & 0xFF for k in range(columns))
        prev = r
    return bytes(out), len(rows) * columns


def tiff_predict(data, columns):
    out = bytearray()
    for i in range(0, len(data), columns):
        r = data[i:i + columns]
        out += bytes([r[0]] + [(r[k] - r[k - 1]) & 0xFF for k in range(1, len(r))])
    return bytes(out)


FILTERS = {
    "FlateDecode": lambda d: (zlib.compress(d), None, d),
    "ASCIIHexDecode": lambda d: (d.hex().encode() + b">", None, d),
    "ASCII85Decode": lambda d: (base64.a85encode(d) + b"~>", None, d),
    "LZWDecode": lambda d: (lzw_encode(d), None, d),
    "RunLengthDecode": lambda d: (rl_encode(d), None, d),
}


def encode(data, chain, rng):
    """Encodes with the chain (applied so that decoding in order gives data back)."""
    names, parms = [], []
    # A predictor only on a single Flate filter: PNG rows must divide the data exactly.
    if chain == ["FlateDecode"] and rng.random() < 0.4:
        columns = 8
        padded = data + b" " * (-len(data) % columns)
        if rng.random() < 0.5:
            body, _ = png_predict(padded, columns)
            return zlib.compress(body), b"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 8 >>", padded
        return (zlib.compress(tiff_predict(padded, columns)),
                b"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 8 >>", padded)
    body = data
    for name in reversed(chain):
        body = FILTERS[name](body)[0]
    names = b" ".join(b"/" + n.encode() for n in chain)
    return body, b"/Filter [" + names + b"]", data


SNIPPETS = [b"/JS (app.alert\\(1\\))", b"/S /JavaScript", b"/OpenAction 1 0 R", b"/AA << >>",
            b"/Launch", b"/EmbeddedFile", b"/AcroForm", b"/XFA", b"/RichMedia", b"/Page",
            b"/J#53 (x)", b"/Java#53cript", b"/#4aS (y)", b"xref", b"trailer", b"obj endobj"]


def hidden_text(rng):
    return b" ".join(rng.choice(SNIPPETS) for _ in range(rng.randint(1, 6)))


def build(rng):
    """(hidden, twin) bytes of one document."""
    objects = []  # (number, dict bytes, stream data or None, encode chain or None)
    number = 1
    objects.append((number, b"<< /Type /Catalog /Pages 2 0 R >>", None, None))
    number += 1
    objects.append((number, b"<< /Type /Pages /Kids [] /Count 0 >>", None, None))
    number += 1
    chains = [["FlateDecode"], ["ASCIIHexDecode"], ["ASCII85Decode"], ["LZWDecode"],
              ["RunLengthDecode"], ["ASCII85Decode", "FlateDecode"],
              ["ASCIIHexDecode", "LZWDecode"], ["FlateDecode", "RunLengthDecode"]]
    for _ in range(rng.randint(1, 4)):
        content = hidden_text(rng)
        objects.append((number, b"", content, rng.choice(chains)))
        number += 1
    # An object stream of small objects, sometimes inside another object stream.
    inner = [(number + k, b"<< " + hidden_text(rng) + b" >>") for k in range(rng.randint(1, 3))]
    number += len(inner)
    header = b" ".join(b"%d %d" % (n, 0) for n, _ in inner)
    offsets, body = [], b""
    for n, text in inner:
        offsets.append(len(body))
        body += text + b" "
    header = b" ".join(b"%d %d" % (n, off) for (n, _), off in zip(inner, offsets)) + b" "
    objstm = header + body
    objstm_dict = b"/Type /ObjStm /N %d /First %d" % (len(inner), len(header))
    inner_chain = rng.choice(chains)
    if rng.random() < 0.5:
        objects.append((number, objstm_dict, objstm, inner_chain))
    else:
        # Hidden one level deeper: the object stream as a stream object inside another one.
        wrapped, outer = number, number + 1
        def outer_body(plain, wrapped=wrapped, inner_chain=inner_chain):
            first = b"<< /Note (outer) /AcroForm 1 0 R >> "
            text = b"<< " + stream_text(objstm_dict, objstm, inner_chain, plain) + b"\nendstream"
            head = b"%d 0 %d %d " % (outer + 100, wrapped, len(first))
            return b"/Type /ObjStm /N 2 /First %d" % len(head), head + first + text
        objects.append((outer, None, outer_body, rng.choice(chains)))
        number += 1
    number += 1
    return render(objects, rng, plain=False), render(objects, rng, plain=True)


def stream_text(dict_text, data, chain, plain):
    """The dictionary's inside and the body of a stream, up to and without "endstream"."""
    if plain:
        body, filt = data, b""
        if chain == ["FlateDecode"]:
            # the twin of a predicted stream holds the padded rows the predictor saw
            body = encode(data, chain, random.Random(len(data)))[2]
    else:
        body, filt, _ = encode(data, chain, random.Random(len(data)))
    return dict_text + b" " + filt + b" /Length %d >>\nstream\n" % len(body) + body


def render(objects, rng, plain):
    local = random.Random(7)  # the same lies in both files
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, dict_text, data, chain in objects:
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n
        if data is None:
            out += dict_text + b"\nendobj\n"
            continue
        if callable(data):
            dict_text, data = data(plain)
        if plain:
            body, filt = data, b""
            if chain == ["FlateDecode"]:
                # the twin of a predicted stream holds the padded rows the predictor saw
                body = encode(data, chain, random.Random(len(data)))[2]
        else:
            body, filt, _ = encode(data, chain, random.Random(len(data)))
        length = len(body) + (local.choice([0, 0, 0, 5, -3]))  # sometimes a lying /Length
        out += b"<< " + dict_text + b" " + filt + b" /Length %d >>\nstream\n" % max(length, 0)
        out += body + b"\nendstream\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def our_counts(cli, path, decoded):
    args = [cli, "pdfcheck", "--keywords", "--format", "json", path]
    if decoded:
        args.insert(3, "--decoded")
    row = json.loads(subprocess.run(args, capture_output=True, check=False).stdout)[0]
    if decoded:
        return row["decoded"], row["decode_failed"]
    return {k: row[k]["count"] for k in KEYWORDS}, 0


def pdfid_counts(pdfid, path):
    text = subprocess.run([sys.executable, pdfid, path], capture_output=True, text=True).stdout
    counts = {}
    for k in KEYWORDS:
        m = re.search(r"^\s*" + re.escape(k) + r"\s+(\d+)", text, re.M)
        counts[k] = int(m.group(1)) if m else 0
    return counts


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    outdir = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="pdf-decoded-")
    os.makedirs(outdir, exist_ok=True)
    pdfid = os.environ.get("PDFID") or shutil.which("pdfid") or shutil.which("pdfid.py")
    print("twin counted by", pdfid if pdfid else "korvane-cli's raw counts (no pdfid found)")
    rng = random.Random(28)
    mismatches = 0
    for i in range(count):
        hidden, twin = build(rng)
        hp, tp = os.path.join(outdir, "hidden%04d.pdf" % i), os.path.join(outdir, "twin%04d.pdf" % i)
        open(hp, "wb").write(hidden)
        open(tp, "wb").write(twin)
        decoded, failed = our_counts(cli, hp, True)
        want = pdfid_counts(pdfid, tp) if pdfid else our_counts(cli, tp, False)[0]
        if decoded != want or failed:
            mismatches += 1
            diff = {k: (decoded[k], want[k]) for k in KEYWORDS if decoded[k] != want[k]}
            print("MISMATCH", hp, "failed streams", failed, diff)
    print("%d pairs, %d mismatches (files in %s)" % (count, mismatches, outdir))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
