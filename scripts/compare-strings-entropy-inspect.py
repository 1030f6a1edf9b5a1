#!/usr/bin/env python3
"""Checks `korvane-cli strings`, `entropy` and `inspect` against their peers on real files.

  strings  -- GNU strings -a -t d (and -e l): offset and text of every run, both encodings
  entropy  -- a plain Python Shannon entropy per block, within 1e-6
  inspect  -- Python's struct (and datetime, uuid) at random offsets of each file

Run by hand (not in CI): python3 scripts/compare-strings-entropy-inspect.py build/korvane-cli
[FILE...]; without files it takes every DLL and EXE of Debian's libwine (amd64 and i386) and a
few MiB of random data. Prints one line per difference and a summary; exits 1 on any difference.
"""
import datetime, json, math, os, random, struct, subprocess, sys, tempfile, uuid

cli = sys.argv[1]
files = sys.argv[2:]
if not files:
    out = subprocess.run(['dpkg', '-L', 'libwine:amd64', 'libwine:i386'], capture_output=True, text=True).stdout
    files = [l for l in out.splitlines() if l.lower().endswith(('.dll', '.exe')) and os.path.isfile(l)]
    fd, rnd = tempfile.mkstemp()
    os.write(fd, os.urandom(3 << 20)); os.close(fd)
    files.append(rnd)

def run(args):
    return subprocess.run([cli] + args, capture_output=True, check=True).stdout

def gnu_strings(path, opt):
    rows = []
    for line in subprocess.run(['strings', '-a', '-t', 'd'] + opt + [path], capture_output=True).stdout.split(b'\n'):
        if not line: continue
        off, _, text = line.lstrip(b' ').partition(b' ')
        rows.append((int(off), text.decode('latin1')))
    return rows

def reference_entropy(data):
    if not data: return 0.0
    counts = [0] * 256
    for b in data: counts[b] += 1
    return -sum(c / len(data) * math.log2(c / len(data)) for c in counts if c)

def utc(seconds):
    try:
        return (datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds)).strftime('%Y-%m-%dT%H:%M:%SZ')
    except OverflowError:
        return 'invalid'

def reference_inspect(b):
    ref = {}
    for key, fmt in [('u8', '<B'), ('i8', '<b'), ('u16le', '<H'), ('i16le', '<h'), ('u16be', '>H'),
                     ('i16be', '>h'), ('u32le', '<I'), ('i32le', '<i'), ('u32be', '>I'), ('i32be', '>i'),
                     ('u64le', '<Q'), ('i64le', '<q'), ('u64be', '>Q'), ('i64be', '>q'), ('f32le', '<f'),
                     ('f32be', '>f'), ('f64le', '<d'), ('f64be', '>d')]:
        n = struct.calcsize(fmt)
        ref[key] = struct.unpack(fmt, b[:n])[0] if len(b) >= n else None
    ref['unix32'] = utc(struct.unpack('<i', b[:4])[0]) if len(b) >= 4 else None
    if len(b) >= 8:
        s = struct.unpack('<Q', b[:8])[0] // 10**7 - 11644473600
        ref['filetime'] = utc(s) if s >= -62135596800 and s <= 253402300799 else 'invalid'
    else:
        ref['filetime'] = None
    ref['guid'] = str(uuid.UUID(bytes_le=b[:16])).upper() if len(b) >= 16 else None
    return ref

def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b): return True
    if isinstance(b, float) and isinstance(a, str):  # nan and inf are strings in our json
        return a == repr(b)
    return a == b and type(a) == type(b) or (isinstance(a, (int, float)) and a == b and not isinstance(a, bool))

diffs = 0
counts = {'strings': 0, 'entropy': 0, 'inspect': 0}
rng = random.Random(1)
for path in files:
    data = open(path, 'rb').read()
    for enc, opt in (('ascii', []), ('utf16le', ['-e', 'l'])):
        ours = [(r['offset'], r['text']) for r in json.loads(run(['strings', path, '--encoding', enc, '--format', 'json']))]
        theirs = gnu_strings(path, opt)
        counts['strings'] += len(theirs)
        if ours != theirs:
            diffs += 1
            first = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
            print(f'strings {enc} {path}: {len(ours)} runs against {len(theirs)}; first difference at row {first}')
    block = 4096
    doc = json.loads(run(['entropy', path, '--block', str(block), '--format', 'json']))
    ref = [reference_entropy(data[i:i + block]) for i in range(0, len(data), block)]
    counts['entropy'] += len(ref)
    if len(ref) != len(doc['values']) or any(abs(a - b) > 1e-6 for a, b in zip(doc['values'], ref)):
        diffs += 1
        print(f'entropy {path}: differs')
    for offset in [0, len(data) - 1, len(data) - 7] + [rng.randrange(len(data)) for _ in range(20)]:
        if offset < 0 or offset >= len(data): continue
        ours = json.loads(run(['inspect', path, '--offset', str(offset), '--format', 'json']))
        counts['inspect'] += 1
        for key, want in reference_inspect(data[offset:offset + 16]).items():
            if not same(ours[key], want):
                diffs += 1
                print(f'inspect {path} @{offset} {key}: {ours[key]!r} against {want!r}')
print(f"{len(files)} files; {counts['strings']} string runs, {counts['entropy']} entropy blocks, "
      f"{counts['inspect']} inspected offsets; {diffs} differences")
sys.exit(1 if diffs else 0)
