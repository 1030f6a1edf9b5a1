#include "disasm/twobyte_names.h"

namespace korvane {

const char* const mmx_60_names[16] = {
    "punpcklbw", "punpcklwd", "punpckldq", "packsswb", "pcmpgtb", "pcmpgtw", "pcmpgtd", "packuswb",
    "punpckhbw", "punpckhwd", "punpckhdq", "packssdw", "???",     "???",     "movd",    "movq",
};
// The memory decoder enters at slot 4 for 74..76: 0F 75 gives 0x75 - 0x74 = 1, hence slot 5,
// "pcmpeqw".
const char* const mmx_70_names[8] = {"pshufw", "???", "???", "???", "pcmpeqb", "pcmpeqw", "pcmpeqd", "emms"};
// Indexed by b2 - 0xD0: 0F EF gives 31, "pxor".
const char* const mmx_d0_names[48] = {
    "???",     "psrlw",   "psrld",   "psrlq",   "???",     "pmullw",  "???",     "pmovmskb",  // D0
    "psubusb", "psubusw", "pminub",  "pand",    "paddusb", "paddusw", "pmaxub",  "pandn",     // D8
    "pavgb",   "psraw",   "psrad",   "pavgw",   "pmulhuw", "pmulhw",  "???",     "movntq",    // E0
    "psubsb",  "psubsw",  "pminsw",  "por",     "paddsb",  "paddsw",  "pmaxsw",  "pxor",      // E8
    "???",     "psllw",   "pslld",   "psllq",   "???",     "pmaddwd", "psadbw",  "maskmovq",  // F0
    "psubb",   "psubw",   "psubd",   "???",     "paddb",   "paddw",   "paddd",   "???",       // F8
};
const char* const packed_sse_names[16] = {
    "???",   "sqrtps", "rsqrtps", "rcpps", "andps", "andnps", "orps",  "xorps",
    "addps", "mulps",  "???",     "???",   "subps", "minps",  "divps", "maxps",
};
const char* const scalar_sse_names[16] = {
    "???",   "sqrtss", "rsqrtss", "rcpss", "andps", "andnps", "orps",  "xorps",
    "addss", "mulss",  "???",     "???",   "subss", "minss",  "divss", "maxss",
};
// The low four opcode bits pick the condition, and each odd slot negates the even one before it:
// 0F 45 gives 5, "cmovne".
const char* const cmov_names[16] = {
    "cmovo", "cmovno", "cmovb",  "cmovnb", "cmove", "cmovne", "cmovbe", "cmova",
    "cmovs", "cmovns", "cmovpe", "cmovpo", "cmovl", "cmovge", "cmovle", "cmovg",
};
const char* const setcc_names[16] = {
    "seto", "setno", "setb",  "setnb", "sete", "setne", "setbe", "seta",
    "sets", "setns", "setpe", "setpo", "setl", "setge", "setle", "setg",
};
// Slots 4..7 negate slots 0..3. Callers must check the immediate first, since 8 and above would
// run past the end.
const char* const packed_compare_names[8] = {"cmpeqps",  "cmpltps",  "cmpleps",  "cmpunordps",
                                             "cmpneqps", "cmpnltps", "cmpnleps", "cmpordps"};
const char* const scalar_compare_names[8] = {"cmpeqss",  "cmpltss",  "cmpless",  "cmpunordss",
                                             "cmpneqss", "cmpnltss", "cmpnless", "cmpordss"};
const char* const group_0f00_names[8] = {"sldt", "str", "lldt", "ltr", "verr", "verw", "???", "???"};
// Must stay in step with the keyword table indexed by the same reg: ModRM 0x38 has reg 7, "invlpg"
// with "Byte".
const char* const group_0f01_names[8] = {"sgdt", "sidt", "lgdt", "lidt", "smsw", "???", "lmsw", "invlpg"};
const char* const group_0f18_names[8] = {"prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2",
                                         "???",         "???",        "???",        "???"};
const char* const group_0fae_names[8] = {"fxsave", "fxrstor", "ldmxcsr", "stmxcsr", "???", "???", "???", "???"};

}  // namespace korvane
