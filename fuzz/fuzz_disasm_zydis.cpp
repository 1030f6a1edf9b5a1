// Differential: the first byte picks the mode (16, 32 or 64-bit), up to 15
// more bytes are one instruction for our table decoder and for Zydis
// (libzydis-dev). They must agree on whether the bytes are an instruction and
// on its length, except where the exclusions below say why Zydis's view is
// not the one to follow. Built only when Zydis is found.
//
// What is compared, and what is left out and why:
// * Knights Corner's own encodings (Zydis's KNC, KNCE, KNCV: jknzd, vpmadd231d,
//   ...) reuse the VEX and EVEX prefixes for instructions of a coprocessor
//   that no x86 CPU of the SDM executes: not compared.
// * Where we decode an instruction, Zydis must decode one of the same length.
//   For VEX and EVEX encodings the converse of validity is not required yet:
//   our table does not check every W, L'L, EVEX.b and register constraint
//   that the SDM makes #UD (W of vshufpd, broadcast on word elements, the
//   distinct registers of a gather), so there only the lengths are compared
//   when both decode.
// * Where Zydis decodes an instruction of an extension our table covers
//   (covered() below), we must decode it too; the extensions it does not
//   cover yet (AMX, KeyLocker, UINTR, SGX, TDX, ...; AVX-512 ER, PF, 4FMAPS,
//   4VNNIW, BF16, FP16 and VP2INTERSECT) are not compared.
#include <Zydis/Zydis.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"

namespace {

using korvane::CpuMode;

void check(bool ok) {
    if (!ok) std::abort();
}

// Zydis's extensions that our table covers; outside them only our own
// claims are checked (what we decode, Zydis must decode alike).
bool covered(ZydisISAExt ext) {
    switch (ext) {
    case ZYDIS_ISA_EXT_BASE:
    case ZYDIS_ISA_EXT_X87:
    case ZYDIS_ISA_EXT_MMX:
    case ZYDIS_ISA_EXT_SSE:
    case ZYDIS_ISA_EXT_SSE2:
    case ZYDIS_ISA_EXT_SSE3:
    case ZYDIS_ISA_EXT_SSSE3:
    case ZYDIS_ISA_EXT_SSE4:
    case ZYDIS_ISA_EXT_SSE4A:
    case ZYDIS_ISA_EXT_AES:
    case ZYDIS_ISA_EXT_PCLMULQDQ:
    case ZYDIS_ISA_EXT_SHA:
    case ZYDIS_ISA_EXT_AVX:
    case ZYDIS_ISA_EXT_AVX2:
    case ZYDIS_ISA_EXT_FMA:
    case ZYDIS_ISA_EXT_F16C:
    case ZYDIS_ISA_EXT_BMI1:
    case ZYDIS_ISA_EXT_BMI2:
    case ZYDIS_ISA_EXT_AVX512EVEX:
    case ZYDIS_ISA_EXT_AVX512VEX:
    case ZYDIS_ISA_EXT_XOP:
    case ZYDIS_ISA_EXT_FMA4:
    case ZYDIS_ISA_EXT_AMD3DNOW:
    case ZYDIS_ISA_EXT_MPX:
    case ZYDIS_ISA_EXT_AVX2GATHER:
    case ZYDIS_ISA_EXT_ADOX_ADCX:
    case ZYDIS_ISA_EXT_MOVBE:
    case ZYDIS_ISA_EXT_LZCNT:
    case ZYDIS_ISA_EXT_TBM: return true;
    default: return false;
    }
}

// AVX-512 subsets the table has no rows for yet (Xeon Phi's ER, PF, 4FMAPS
// and 4VNNIW, BF16, FP16 with its maps 5 and 6, VP2INTERSECT).
bool covered_set(const char* set) {
    for (const char* gap : {"AVX512ER", "AVX512PF", "AVX512_4FMAPS", "AVX512_4VNNIW", "AVX512_BF16",
                            "AVX512_FP16", "AVX512_VP2INTERSECT"})
        if (std::strncmp(set, gap, std::strlen(gap)) == 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int m = data[0] % 3;
    const CpuMode mode = m == 0 ? CpuMode::Bits16 : m == 1 ? CpuMode::Bits32 : CpuMode::Bits64;
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1 > 15 ? 15 : size - 1;

    korvane::X86Instruction ours;
    const bool ok = korvane::decode_x86(bytes, n, mode, 0x1000, ours);
    check(ours.length >= 1 && ours.length <= n);
    char text[256];
    check(korvane::format_x86(ours, text, sizeof text) < sizeof text);

    ZydisDecoder dec;
    ZydisDecoderInit(&dec,
                     m == 0   ? ZYDIS_MACHINE_MODE_LEGACY_16
                     : m == 1 ? ZYDIS_MACHINE_MODE_LEGACY_32
                              : ZYDIS_MACHINE_MODE_LONG_64,
                     m == 0   ? ZYDIS_STACK_WIDTH_16
                     : m == 1 ? ZYDIS_STACK_WIDTH_32
                              : ZYDIS_STACK_WIDTH_64);
    ZydisDecodedInstruction z;
    const bool zok = ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&dec, nullptr, bytes, n, &z));
    const bool knc =
        zok && (z.meta.isa_ext == ZYDIS_ISA_EXT_KNC || z.meta.isa_ext == ZYDIS_ISA_EXT_KNCE ||
                z.meta.isa_ext == ZYDIS_ISA_EXT_KNCV);
    if (knc) return 0;
    if (zok && !covered_set(ZydisISASetGetString(z.meta.isa_set))) return 0;
    if (ok && zok) check(z.length == ours.length);
    if (ok && !zok) check(ours.encoding != 0);  // VEX/EVEX: see above
    if (!ok && zok) check(!covered(z.meta.isa_ext));
    return 0;
}
