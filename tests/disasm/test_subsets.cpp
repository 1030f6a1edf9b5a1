// The later instruction-set subsets of the table (AVX512-FP16 in EVEX maps 5
// and 6, AMX tiles, KeyLocker, AVX-VNNI and its relatives, BF16, VP2INTERSECT, Xeon
// Phi's ER, PF and 4FMAPS, the system and general-purpose additions), one case
// per encoding form; and the EVEX and VEX encodings that are #UD by the
// Intel SDM's exception classes, each beside a valid neighbour that differs
// only in the field the check reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::hex_bytes;

constexpr CpuMode k32 = CpuMode::Bits32, k64 = CpuMode::Bits64;

struct TextCase {
    CpuMode mode;
    const char* bytes;
    const char* text;  // nullptr: not an instruction
};

// Decodes the whole byte string as one instruction: its text, or "invalid",
// or "length N" when the instruction is shorter than the bytes.
std::string decoded(CpuMode mode, const char* hex) {
    const std::vector<uint8_t> bytes = hex_bytes(hex);
    X86Instruction x;
    if (!decode_x86(bytes.data(), bytes.size(), mode, 0x1000, x)) return "invalid";
    if (x.length != bytes.size()) return "length " + std::to_string(x.length);
    char text[256];
    format_x86(x, text, sizeof text);
    return text;
}

void expect_cases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases)
        EXPECT_EQ(decoded(c.mode, c.bytes), c.text ? c.text : "invalid") << "bytes " << c.bytes;
}

TEST(Subsets, Fp16) {
    expect_cases({
        {k64, "62 F5 7C 48 58 C2", "vaddph zmm0,zmm0,zmm2"},
        // Broadcast repeats a word; disp8 of a scalar scales by two bytes.
        {k64, "62 F5 7C 58 58 00", "vaddph zmm0,zmm0,Word ptr DS:[rax]{1to32}"},
        {k64, "62 F5 7E 08 58 40 01", "vaddsh xmm0,xmm0,Word ptr DS:[rax+02]"},
        {k32, "62 F5 7C 1A 51 C1", "vsqrtph zmm0{k2},zmm1,{rn-sae}"},
        {k64, "62 F6 7D 29 98 C2", "vfmadd132ph ymm0{k1},ymm0,ymm2"},
        {k64, "62 F6 7D 08 13 01", "vcvtph2psx xmm0,Qword ptr DS:[rcx]"},
        {k64, "62 F5 7D 08 7E C0", "vmovw eax,xmm0"},
        {k64, "62 F3 7C 48 C2 C1 01", "vcmpph k0,zmm0,zmm1,01"},
        // The complex multiplies: the destination may not be a source.
        {k64, "62 F6 7F 48 D6 CA", "vfcmulcph zmm1,zmm0,zmm2"},
        {k64, "62 F6 7F 48 D6 C2", nullptr},
    });
}

TEST(Subsets, AmxTiles) {
    expect_cases({
        {k64, "C4 E2 78 49 00", "ldtilecfg DS:[rax]"},
        {k64, "C4 E2 78 49 C0", "tilerelease"},
        {k64, "C4 E2 7B 49 C8", "tilezero tmm1"},
        {k64, "C4 E2 7B 4B 0C 08", "tileloadd tmm1,DS:[rcx+rax]"},
        {k64, "C4 E2 7A 4B 0C 08", "tilestored DS:[rcx+rax],tmm1"},
        {k64, "C4 E2 73 5E C2", "tdpbssd tmm0,tmm2,tmm1"},
        {k64, "C4 E2 72 5C C2", "tdpbf16ps tmm0,tmm2,tmm1"},
        // A tile's memory needs SIB; three different tiles; tmm8 does not
        // exist; 64-bit mode only.
        {k64, "C4 E2 7B 4B 08", nullptr},
        {k64, "C4 E2 73 5E C1", nullptr},
        {k64, "C4 62 73 5E C2", nullptr},
        {k32, "C4 E2 78 49 C0", nullptr},
    });
}

TEST(Subsets, KeyLockerAndDotProducts) {
    expect_cases({
        {k64, "F3 0F 38 DC 00", "aesenc128kl xmm0,DS:[rax]"},
        {k64, "F3 0F 38 DC C1", "loadiwkey xmm0,xmm1"},
        {k64, "F3 0F 38 D8 10", "aesencwide256kl DS:[rax]"},
        {k64, "F3 0F 38 FA C1", "encodekey128 eax,ecx"},
        {k64, "C4 E2 79 50 C2", "vpdpbusd xmm0,xmm0,xmm2"},
        {k64, "C4 E2 7D 52 00", "vpdpwssd ymm0,ymm0,QQword ptr DS:[rax]"},
        {k64, "62 F2 7E 48 52 C2", "vdpbf16ps zmm0,zmm0,zmm2"},
        {k64, "62 F2 7F 28 72 C2", "vcvtne2ps2bf16 ymm0,ymm0,ymm2"},
        {k64, "62 F2 7F 08 68 C2", "vp2intersectd k0,xmm0,xmm2"},
        {k64, "62 F2 7D 48 C8 C1", "vexp2ps zmm0,zmm1"},
        {k64, "62 F2 7F 48 9A 00", "v4fmaddps zmm0,zmm0,DQword ptr DS:[rax]"},
        {k64, "62 F2 7D 49 C6 0C 08", "vgatherpf0dps DS:[zmm1+rax]{k1}"},
    });
}

TEST(Subsets, SystemAndGeneralPurpose) {
    expect_cases({
        {k64, "0F 38 F6 00", "wrssd Dword ptr DS:[rax],eax"},
        {k64, "48 0F 38 F6 00", "wrssq Qword ptr DS:[rax],rax"},
        {k64, "66 0F 38 F5 00", "wrussd Dword ptr DS:[rax],eax"},
        {k64, "F3 0F 01 E8", "setssbsy"},
        {k64, "F2 0F 01 E8", "xsusldtrk"},
        // User interrupts exist in 64-bit mode only.
        {k64, "F3 0F 01 EE", "clui"},
        {k32, "F3 0F 01 EE", nullptr},
        {k64, "66 0F 01 CC", "tdcall"},
        {k64, "F2 0F 01 FF", "pvalidate"},
        {k64, "66 0F AE F0", "tpause eax"},
        {k64, "F3 0F AE E0", "ptwrite eax"},
        {k64, "F3 0F 3A F0 C0 01", "hreset 01"},
        {k64, "F3 0F 09", "wbnoinvd"},
        {k64, "0F 1C 00", "cldemote Byte ptr DS:[rax]"},
        {k64, "0F 38 FC 00", "aadd Dword ptr DS:[rax],eax"},
        {k64, "C4 E2 F9 E6 00", "cmpbexadd Qword ptr DS:[rax],rax,rax"},
    });
}

TEST(Subsets, ExceptionClassChecks) {
    expect_cases({
        // No opmask where the instruction takes none.
        {k64, "62 F1 7D 48 F6 C2", "vpsadbw zmm0,zmm0,zmm2"},
        {k64, "62 F1 7D 49 F6 C2", nullptr},
        // Zeroing needs a mask, and never writes memory or an opmask.
        {k64, "62 F1 7C C9 58 C2", "vaddps zmm0{k1}{z},zmm0,zmm2"},
        {k64, "62 F1 7C C8 58 C2", nullptr},
        {k64, "62 F1 7C 0F 29 00", "vmovaps DQword ptr DS:[rax]{k7},xmm0"},
        {k64, "62 F1 7C 8F 29 00", nullptr},
        {k64, "62 F1 7C C9 C2 C8 00", nullptr},
        // EVEX.b: a broadcast of dword elements; no broadcast of bytes; no
        // rounding on a register form that has none.
        {k64, "62 F1 7D 58 FE 00", "vpaddd zmm0,zmm0,Dword ptr DS:[rax]{1to16}"},
        {k64, "62 F1 7D 58 FC 00", nullptr},
        {k64, "62 F1 7D 58 FE C2", nullptr},
        {k64, "62 F1 7E 58 E6 C1", nullptr},
        // W and vector length.
        {k64, "62 F1 FD 48 D4 C2", "vpaddq zmm0,zmm0,zmm2"},
        {k64, "62 F1 7D 48 D4 C2", nullptr},
        {k64, "62 F3 7D 28 23 C2 00", "vshuff32x4 ymm0,ymm0,ymm2,00"},
        {k64, "62 F3 7D 08 23 C2 00", nullptr},
        {k64, "C5 F1 C4 C0 01", "vpinsrw xmm0,xmm1,ax,01"},
        {k64, "C5 F5 C4 C0 01", nullptr},
        // EVEX.V' names zmm16-31, which only 64-bit mode has.
        {k64, "62 F1 7C 40 58 C2", "vaddps zmm0,zmm16,zmm2"},
        {k32, "62 F1 7C 40 58 C2", nullptr},
        // Gathers: a mask, a SIB byte, and three different registers.
        {k64, "62 F2 7D 49 90 04 08", "vpgatherdd zmm0{k1},DS:[zmm1+rax]"},
        {k64, "62 F2 7D 48 90 04 08", nullptr},
        {k64, "62 F2 7D 49 90 04 00", nullptr},
        {k64, "C4 E2 71 90 04 10", "vpgatherdd xmm0,DS:[xmm2+rax],xmm1"},
        {k64, "C4 E2 79 90 04 08", nullptr},
        {k64, "C4 E2 71 90 00", nullptr},
        // Eight opmask registers.
        {k64, "C5 EC 41 CB", "kandw k1,k2,k3"},
        {k64, "C5 AC 41 CB", nullptr},
    });
}

}  // namespace
}  // namespace korvane
