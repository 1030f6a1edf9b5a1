#!/usr/bin/env python3
"""The English face of the program's texts, kept in one Qt Linguist file.

The program's own texts are Chinese string literals in the C++ sources (the tables in res/, the
*_texts.h headers, a few in the windows); the dialog layer hands them to Qt's translator, which
lupdate cannot follow through the tables. This script finds them itself:

  translations.py check TS ROOT      every Chinese text in ROOT's sources has a finished English
                                     translation in TS with the same placeholders; exit 1 naming
                                     each text (and where it is) that has none
  translations.py add TS ROOT        appends each missing text to TS as an unfinished message, one
                                     line each, for a translator to fill in
  translations.py cpp TS OUT         writes OUT, a Qt-free C++ table of TS's finished translations
                                     for korvane-cli (platform/translation.h)

TS holds one message a line in the one context "korvane":
  <message><source>正常</source><translation>Normal</translation></message>
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

CONTEXT = "korvane"
# Every folder of the tree holds program sources but these (a new module is found by itself).
NOT_SOURCES = {"tests", "bench", "fuzz", "packaging", "scripts", "cmake"}
# Chinese literals that are not shown as text: font family names.
NOT_TEXTS = {"宋体", "新宋体", "黑体", "微软雅黑"}
# Pieces of a text that is put together from them; it is shown through its whole form, the
# format on the right, which must be translated instead.
FRAGMENTS = {"第": "第%1节", "节": "第%1节"}

LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
PLACEHOLDER = re.compile(r"%(?:\d+|[-+ #0]*\d*(?:\.\d+)?(?:l|ll|z|h)?[diouxXsc%])")


def strip_comments(code):
    """Blanks out // and /* */ comments, keeping string literals and line numbers."""
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i : j + 1])
            i = j + 1
        elif code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * code.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(body):
    raw = body.encode("utf-8")
    out, i = bytearray(), 0
    simple = {b"n": b"\n", b"t": b"\t", b"r": b"\r", b"\\": b"\\", b'"': b'"', b"'": b"'", b"0": b"\0"}
    while i < len(raw):
        if raw[i : i + 1] == b"\\":
            nxt = raw[i + 1 : i + 2]
            if nxt == b"x":
                m = re.match(rb"[0-9A-Fa-f]+", raw[i + 2 :])
                out.append(int(m.group(0), 16) & 0xFF)
                i += 2 + len(m.group(0))
                continue
            out += simple.get(nxt, nxt)
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8", "replace")


def source_texts(root):
    """{text: first "file:line"} of every Chinese literal; adjacent literals are joined."""
    found = {}
    folders = sorted(
        d for d in os.listdir(root)
        if os.path.isdir(os.path.join(root, d)) and not d.startswith((".", "build"))
        and d not in NOT_SOURCES
    )
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    code = strip_comments(f.read())
                rel = os.path.relpath(path, root)
                pos = 0
                while True:
                    m = LITERAL.search(code, pos)
                    if not m:
                        break
                    # A run of literals separated only by blanks is one text.
                    parts, end = [m.group(1)], m.end()
                    while True:
                        n = LITERAL.match(code, end + len(code[end:]) - len(code[end:].lstrip()))
                        if not n:
                            break
                        parts.append(n.group(1))
                        end = n.end()
                    text = unescape("".join(parts))
                    if re.search(r"[\u3000-\u9fff\uff00-\uffef]", text) and text not in NOT_TEXTS:
                        found.setdefault(text, f"{rel}:{code.count(chr(10), 0, m.start()) + 1}")
                    pos = end
    return found


def read_ts(path):
    """{source: translation or None when unfinished}"""
    tree = ET.parse(path)
    out = {}
    for context in tree.getroot().iter("context"):
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            tr = message.find("translation")
            text = tr.text if tr is not None else None
            if tr is None or tr.get("type") in ("unfinished", "obsolete", "vanished") or not text:
                text = None
            out[source] = text
    return out


def placeholders(text):
    return [p for p in PLACEHOLDER.findall(text) if p != "%%"]


def check(ts_path, root):
    texts = source_texts(root)
    table = read_ts(ts_path)
    faults = []
    def place(item):
        file, line = item[1].rsplit(":", 1)
        return file, int(line)

    for text, where in sorted(texts.items(), key=place):
        if text in FRAGMENTS:
            text = FRAGMENTS[text]
        english = table.get(text)
        if english is None:
            faults.append(f"{where}: no English translation of \"{text}\"")
        elif placeholders(english) != placeholders(text):
            faults.append(
                f"{where}: the translation of \"{text}\" has the placeholders "
                f"{placeholders(english)}, the text {placeholders(text)}"
            )
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {len(texts)} texts untranslated or mismatched; "
              f"add them with: python3 scripts/translations.py add {ts_path} .")
        return 1
    print(f"{len(texts)} texts, every one translated")
    return 0


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def add(ts_path, root):
    texts = source_texts(root)
    table = read_ts(ts_path)
    with open(ts_path, encoding="utf-8") as f:
        content = f.read()
    lines = [
        f"<message><source>{xml_text(t)}</source>"
        f'<translation type="unfinished"></translation></message>\n'
        for t in dict.fromkeys(FRAGMENTS.get(t, t) for t in texts)
        if t not in table
    ]
    marker = "</context>"
    at = content.rfind(marker)
    content = content[:at] + "".join(lines) + content[at:]
    with open(ts_path, "w", encoding="utf-8") as f:
        f.write(content)
    print(f"{len(lines)} texts added to {ts_path}")
    return 0


def cpp_literal(s):
    out = []
    for b in s.encode("utf-8"):
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def cpp(ts_path, out_path):
    table = read_ts(ts_path)
    rows = sorted((s.encode("utf-8"), s, t) for s, t in table.items() if t)
    body = [
        "// Made by scripts/translations.py from " + os.path.basename(ts_path) + "; do not edit.\n",
        '#include "platform/translation.h"\n\n',
        "namespace korvane::detail {\n\n",
        "// Sorted by the source text's bytes.\n",
        f"const TextPair kEnglishTexts[] = {{\n",
    ]
    body += [f"    {{{cpp_literal(s)}, {cpp_literal(t)}}},\n" for _, s, t in rows]
    body += [
        "};\n",
        f"const std::size_t kEnglishTextCount = {len(rows)};\n\n",
        "}  // namespace korvane::detail\n",
    ]
    text = "".join(body)
    if os.path.exists(out_path):
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


def main(argv):
    if len(argv) != 4 or argv[1] not in ("check", "add", "cpp"):
        sys.stderr.write(__doc__)
        return 2
    return {"check": check, "add": add, "cpp": cpp}[argv[1]](argv[2], argv[3])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
