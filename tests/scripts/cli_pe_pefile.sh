#!/usr/bin/env bash
# korvane-cli pe against python3-pefile on real PE32 files built by mingw-w64: an executable
# importing from three modules, and a DLL exporting by name. Every header, section, import and
# export row is computed again from pefile's reading of the same file (the rows the inspector
# adds after those are compared by scripts/compare-pe-pefile.py). Skips (77) without the
# cross compiler or pefile.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

cc=$(command -v i686-w64-mingw32-gcc || true)
py=/usr/bin/python3
if [[ -z "$cc" ]] || ! "$py" -c 'import pefile' 2>/dev/null; then
    echo "SKIP: needs i686-w64-mingw32-gcc and python3-pefile"
    exit 77
fi

cat >"$tmp/app.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(void) {
    char text[64];
    snprintf(text, sizeof text, "%lu", GetTickCount());
    MessageBoxA(NULL, text, "korvane", MB_OK);
    return (int)GetModuleHandleA(NULL) & 1;
}
EOF
cat >"$tmp/lib.c" <<'EOF'
__declspec(dllexport) int Alpha(int x) { return x + 1; }
__declspec(dllexport) int Beta(int x) { return x * 2; }
__declspec(dllexport) int Gamma(int x) { return x - 3; }
EOF
"$cc" -O1 -o "$tmp/app.exe" "$tmp/app.c" -luser32 || { echo "FAIL compiling app.exe"; exit 1; }
"$cc" -O1 -shared -o "$tmp/lib.dll" "$tmp/lib.c" || { echo "FAIL compiling lib.dll"; exit 1; }

for file in app.exe lib.dll; do
    "$cli" pe "$tmp/$file" --format json >"$tmp/$file.json" || { echo "FAIL korvane-cli pe $file"; failures=$((failures + 1)); continue; }
    "$cli" pe "$tmp/$file" --entry --format json >"$tmp/$file.entry.json"
    "$py" - "$tmp/$file" "$tmp/$file.json" "$tmp/$file.entry.json" <<'EOF' || failures=$((failures + 1))
import json, sys
import pefile

path, items_path, entry_path = sys.argv[1:4]
pe = pefile.PE(path)
# The tool's two columns; a third (an import's address table slot) is not compared here.
items = {i["item"]: [tuple(r[:2]) for r in i["rows"]] for i in json.load(open(items_path, encoding="utf-8"))["items"]}
order = [i["item"] for i in json.load(open(items_path, encoding="utf-8"))["items"]]
entry = [tuple(r) for r in json.load(open(entry_path, encoding="utf-8"))["rows"]]
fh, oh = pe.FILE_HEADER, pe.OPTIONAL_HEADER
hexf = lambda v: "0x%x" % v
signed = lambda v: str(v - (1 << 32) if v & 0x80000000 else v)
pick = lambda table, v: table.get(v, "未知")
FLAGS = [(1, "不包含重定位信息"), (2, "可执行文件(EXE)"), (0x2000, "动态链接库(DLL)"), (4, "LINE_NUMS_STRIPPED"),
         (8, "LOCAL_SYMS_STRIPPED"), (0x10, "AGGRESSIVE_WS_TRIM"), (0x20, "LARGE_ADDRESS_AWARE"),
         (0x80, "BYTES_REVERSED_LO"), (0x100, "32BIT_MACHINE"), (0x200, "DEBUG_STRIPPED"),
         (0x400, "REMOVABLE_RUN_FROM_SWAP"), (0x800, "NET_RUN_FROM_SWAP"), (0x1000, "SYSTEM"),
         (0x4000, "UP_SYSTEM_ONLY"), (0x8000, "BYTES_REVERSED_HI")]
def flags(v):
    names = [n for bit, n in FLAGS if v & bit]
    names += ["0x%x" % (1 << b) for b in range(16) if v & ~sum(bit for bit, _ in FLAGS) & (1 << b)]
    return " | ".join(names) or "未知"

expected = {}
expected["DosHeader"] = [("NTHeader偏移地址:", hexf(pe.DOS_HEADER.e_lfanew))]
expected["FileHeader"] = [
    ("CPU", pick({0x14C: "Inter ix86", 0x14D: "Inter i860", 0x162: "MIPS R3000", 0x166: "MIPS R4000", 0x183: "DEC Alpha AXP",
                  0x8664: "AMD64", 0xAA64: "ARM64", 0x1C4: "ARMNT", 0x200: "IA64"}, fh.Machine)),
    ("文件节数:", str(fh.NumberOfSections)),
    ("Optional大小:", str(fh.SizeOfOptionalHeader)),
    ("文件类型:", flags(fh.Characteristics)),
]
opt = [
    ("连接器版本号:", "%d.%d" % (oh.MajorLinkerVersion, oh.MinorLinkerVersion)),
    ("代码长度:", hexf(oh.SizeOfCode)),
    ("初始化数据长度:", hexf(oh.SizeOfInitializedData)),
    ("未初始化数据长度:", hexf(oh.SizeOfUninitializedData)),
    ("第一条指令地址:", hexf(oh.AddressOfEntryPoint)),
    ("代码段基址:", hexf(oh.BaseOfCode)),
    ("数据段基址:", hexf(oh.BaseOfData)),
    ("优先加载位置:", hexf(oh.ImageBase)),
    ("内存对齐粒度:", hexf(oh.SectionAlignment)),
    ("文件对齐粒度:", hexf(oh.FileAlignment)),
    ("OS最低版本:", "%d.%d" % (oh.MajorOperatingSystemVersion, oh.MinorOperatingSystemVersion)),
    ("自定位版本:", "%d.%d" % (oh.MajorImageVersion, oh.MinorImageVersion)),
    ("最低子系统版本:", "%d.%d" % (oh.MajorSubsystemVersion, oh.MinorSubsystemVersion)),
    ("内存映像大小:", hexf(oh.SizeOfImage)),
    ("头和节表大小:", hexf(oh.SizeOfHeaders)),
    ("校验和:", str(oh.CheckSum)),
    ("用户界面子系统:", pick({1: "不需要子系统(驱动)", 2: "Windows GUI(图形界面)", 3: "Windows CUI(控制台)", 5: "OS/2字符模式", 7: "Posix字符模式"}, oh.Subsystem)),
]
if oh.DllCharacteristics & 1:
    opt.append(("何时调用DllMain:", "第一次加载"))
expected["OptionalHeader"] = opt
for n, s in enumerate(pe.sections):
    expected["第%d节" % n] = [
        ("节名", s.Name.split(b"\0")[0].decode()),
        ("节属性:", hexf(s.Characteristics)),
        ("虚拟偏移地址:", hexf(s.VirtualAddress)),
        ("节的文件偏移:", hexf(s.PointerToRawData)),
        ("重定位信息数量:", str(s.NumberOfRelocations)),
        ("节中实际数据大小:", hexf(s.Misc_VirtualSize)),
        ("文件中节对齐后的大小:", hexf(s.SizeOfRawData)),
    ]
imports = getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
if imports:
    expected["导入表"] = [("导入模块总数:%d" % len(imports), "")] + [(d.dll.decode(), "") for d in imports]
    for d in imports:
        expected.setdefault(d.dll.decode(), [
            ("序号导出函数:", str(i.ordinal)) if i.import_by_ordinal else ("函数索引:%d" % i.hint, i.name.decode())
            for i in d.imports])
else:
    expected["导入表"] = [("模块没有导入表", "")]
exp = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
if exp:
    st = exp.struct
    expected["导出表"] = [
        ("模块内部名称:", pe.get_string_at_rva(st.Name).decode()),
        ("基数:", signed(st.Base)),
        ("引出函数总数:", signed(st.NumberOfFunctions)),
        ("名字引出:", signed(st.NumberOfNames)),
        ("函数RVA首地址:", hexf(st.AddressOfFunctions)),
        ("函数名称RVA首地址:", hexf(st.AddressOfNames)),
        ("函数索引RVA首地址:", hexf(st.AddressOfNameOrdinals)),
    ]
    expected["名字导出"] = [(str(s.ordinal), s.name.decode()) for s in exp.symbols if s.name]
else:
    expected["导出表"] = [("没有导出表", "")]

bad = 0
for item, rows in expected.items():
    # The tool's rows come first; rows added after them are not compared here.
    if (items.get(item) or [])[:len(rows)] != rows:
        print("FAIL %s %s:\n  pefile:  %r\n  korvane: %r" % (path, item, rows, items.get(item)))
        bad += 1
sections = [i for i in order if i.startswith("第")]
if sorted(sections) != sorted("第%d节" % n for n in range(len(pe.sections))):
    print("FAIL %s section items %r" % (path, sections)); bad += 1
ep = oh.AddressOfEntryPoint
at = pe.get_offset_from_rva(ep)
first = "".join("%02X " % b for b in pe.__data__[at:at + 4])
if entry != [("入口点", hexf(ep)), ("代码段长度", hexf(oh.SizeOfCode)), ("首字节", first)]:
    print("FAIL %s entry %r" % (path, entry)); bad += 1
sys.exit(1 if bad else 0)
EOF
done

# The executable has imports worth the name; the DLL three exports by name.
grep -q '"USER32.dll"\|"user32.dll"' "$tmp/app.exe.json" || { echo "FAIL app.exe lists no user32"; failures=$((failures + 1)); }
grep -q '"Gamma"' "$tmp/lib.dll.json" || { echo "FAIL lib.dll lists no Gamma"; failures=$((failures + 1)); }

[[ $failures -eq 0 ]] && echo "PASS" || { echo "$failures failure(s)"; exit 1; }
