#pragma once
// Name tables of the two-byte (0F xx) opcodes, shared by the memory and the
// register forms. "???" marks a slot without an instruction. constexpr, so
// that the decoders' row tables can be built from them at compile time.

#include <cstdint>

namespace korvane {

inline constexpr const char* const mmx_register_names[8] = {"mm0", "mm1", "mm2", "mm3",
                                                            "mm4", "mm5", "mm6", "mm7"};
inline constexpr const char* const xmm_register_names[8] = {"xmm0", "xmm1", "xmm2", "xmm3",
                                                            "xmm4", "xmm5", "xmm6", "xmm7"};

// 0F 60..6F
inline constexpr const char* const mmx_60_names[16] = {
    "punpcklbw", "punpcklwd", "punpckldq", "packsswb", "pcmpgtb", "pcmpgtw", "pcmpgtd", "packuswb",
    "punpckhbw", "punpckhwd", "punpckhdq", "packssdw", "???",     "???",     "movd",    "movq",
};
// 0F 70..77
inline constexpr const char* const mmx_70_names[8] = {"pshufw",  "???",     "???",     "???",
                                                      "pcmpeqb", "pcmpeqw", "pcmpeqd", "emms"};
// 0F D0..FF
inline constexpr const char* const mmx_d0_names[48] = {
    "???",     "psrlw",   "psrld",  "psrlq", "???",     "pmullw",  "???",    "pmovmskb",  // D0
    "psubusb", "psubusw", "pminub", "pand",  "paddusb", "paddusw", "pmaxub", "pandn",     // D8
    "pavgb",   "psraw",   "psrad",  "pavgw", "pmulhuw", "pmulhw",  "???",    "movntq",    // E0
    "psubsb",  "psubsw",  "pminsw", "por",   "paddsb",  "paddsw",  "pmaxsw", "pxor",      // E8
    "???",     "psllw",   "pslld",  "psllq", "???",     "pmaddwd", "psadbw", "maskmovq",  // F0
    "psubb",   "psubw",   "psubd",  "???",   "paddb",   "paddw",   "paddd",  "???",       // F8
};
// 0F 50..5F
inline constexpr const char* const packed_sse_names[16] = {
    "???",   "sqrtps", "rsqrtps", "rcpps", "andps", "andnps", "orps",  "xorps",
    "addps", "mulps",  "???",     "???",   "subps", "minps",  "divps", "maxps",
};
// 0F 40..4F
inline constexpr const char* const cmov_names[16] = {
    "cmovo", "cmovno", "cmovb",  "cmovnb", "cmove", "cmovne", "cmovbe", "cmova",
    "cmovs", "cmovns", "cmovpe", "cmovpo", "cmovl", "cmovge", "cmovle", "cmovg",
};
// 0F 90..9F
inline constexpr const char* const setcc_names[16] = {
    "seto", "setno", "setb",  "setnb", "sete", "setne", "setbe", "seta",
    "sets", "setns", "setpe", "setpo", "setl", "setge", "setle", "setg",
};
// 0F C2 by immediate 0..7
inline constexpr const char* const packed_compare_names[8] = {
    "cmpeqps", "cmpltps", "cmpleps", "cmpunordps", "cmpneqps", "cmpnltps", "cmpnleps", "cmpordps"};
// F3/F2 0F C2 by immediate 0..7
inline constexpr const char* const scalar_compare_names[8] = {
    "cmpeqss", "cmpltss", "cmpless", "cmpunordss", "cmpneqss", "cmpnltss", "cmpnless", "cmpordss"};
// 0F 00 by ModRM reg
inline constexpr const char* const group_0f00_names[8] = {"sldt", "str",  "lldt", "ltr",
                                                          "verr", "verw", "???",  "???"};
// 0F 01 by ModRM reg
inline constexpr const char* const group_0f01_names[8] = {"sgdt", "sidt", "lgdt", "lidt",
                                                          "smsw", "???",  "lmsw", "invlpg"};
// 0F 18 by ModRM reg
inline constexpr const char* const group_0f18_names[8] = {
    "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2", "???", "???", "???", "???"};
// 0F AE by ModRM reg
inline constexpr const char* const group_0fae_names[8] = {"fxsave", "fxrstor", "ldmxcsr", "stmxcsr",
                                                          "???",    "???",     "???",     "???"};

// The scalar single-precision forms that a repeat prefix (F2 or F3) selects
// in front of 0F xx. Only these second bytes may follow a repeat prefix (the
// prefix stage ends the entry before any other), and both the memory and the
// register decoder take the form's name and operands from here.
enum class ScalarOperand : uint8_t { Xmm, R32 };

struct ScalarForm {
    const char* name = nullptr;              // nullptr: the second byte has no scalar form
    ScalarOperand reg = ScalarOperand::Xmm;  // the ModRM reg operand
    ScalarOperand rm = ScalarOperand::Xmm;   // the rm operand of the register form (memory: Dword)
};

struct ScalarForms {
    ScalarForm form[256] = {};
    constexpr ScalarForms() {
        using enum ScalarOperand;
        form[0x10] = form[0x11] = {"movss", Xmm, Xmm};
        form[0x2A] = {"cvtsi2ss", Xmm, R32};
        form[0x2C] = {"cvttss2si", R32, Xmm};
        form[0x2D] = {"cvtss2si", R32, Xmm};
        form[0x51] = {"sqrtss", Xmm, Xmm};
        form[0x52] = {"rsqrtss", Xmm, Xmm};
        form[0x53] = {"rcpss", Xmm, Xmm};
        form[0x58] = {"addss", Xmm, Xmm};
        form[0x59] = {"mulss", Xmm, Xmm};
        form[0x5C] = {"subss", Xmm, Xmm};
        form[0x5D] = {"minss", Xmm, Xmm};
        form[0x5E] = {"divss", Xmm, Xmm};
        form[0x5F] = {"maxss", Xmm, Xmm};
        // The name for immediates from 8 on; 0..7 name a predicate (scalar_compare_names).
        form[0xC2] = {"cmpss", Xmm, Xmm};
    }
};
inline constexpr ScalarForms scalar_forms;

constexpr bool has_scalar_form(uint8_t b2) {
    return scalar_forms.form[b2].name != nullptr;
}

}  // namespace korvane
