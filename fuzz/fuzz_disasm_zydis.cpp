// Differential: the first byte picks the mode (16, 32 or 64-bit; or the
// environment's FUZZ_X86_MODE=16|32|64 fixes it), up to 15 more bytes are one
// instruction for our table decoder and for Zydis (libzydis-dev). Both must
// agree on whether the bytes are an instruction and on its length, except
// where the exclusions below say why Zydis's view is not the one to follow.
// Built only when Zydis is found.
//
// Left out, and why:
// * Knights Corner's own encodings (Zydis's KNC, KNCE, KNCV: jknzd,
//   vpmadd231d, ...) reuse the VEX and EVEX prefixes for instructions of a
//   coprocessor that no x86 CPU of the SDM executes.
// * The extensions that Debian's Zydis 4.0 predates (RAO-INT, CMPccXADD,
//   AVX-IFMA, AVX-VNNI-INT8, AVX-NE-CONVERT, AMX-FP16; Intel's ISA extensions
//   reference defines them): Zydis calls them undefined.
// * EVEX.b on the register form of vcvtdq2pd, vcvtudq2pd, and of vcvtsi2sd
//   and vcvtusi2sd with a 32-bit source: none of them rounds (the SDM gives
//   {er} only to the 64-bit source of 64-bit mode), so EVEX.b is #UD by the
//   SDM's rule for such instructions; Zydis decodes them.
// * F2 before xstore (0F A7 C0): the prefix is ignored as on every VIA
//   PadLock instruction; Zydis calls it undefined.
#include <Zydis/Zydis.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "disasm/isa/x86_table.h"
#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"

namespace {

using korvane::CpuMode;

void check(bool ok) {
    if (!ok) std::abort();
}

// Ours by the SDM (or the ISA extensions reference) where Zydis 4.0 differs.
bool known_difference(const korvane::X86Instruction& ours, bool ok,
                      const ZydisDecodedInstruction& z, bool zok) {
    if (ok) {
        const std::string_view ext = korvane::isa::kExtensionNames[ours.extension];
        if (ext == "RAO_INT" || ext == "CMPCCXADD" || ext == "AVX_IFMA" || ext == "AVX_VNNI_INT8" ||
            ext == "AVX_NE_CONVERT" || ext == "AMX_FP16")
            return true;
        if (!zok && std::string_view(korvane::x86_mnemonic_name(ours.mnemonic)) == "xstore")
            return ours.repne;
    }
    return zok && !ok && z.encoding == ZYDIS_INSTRUCTION_ENCODING_EVEX &&
           (z.mnemonic == ZYDIS_MNEMONIC_VCVTDQ2PD || z.mnemonic == ZYDIS_MNEMONIC_VCVTUDQ2PD ||
            z.mnemonic == ZYDIS_MNEMONIC_VCVTSI2SD || z.mnemonic == ZYDIS_MNEMONIC_VCVTUSI2SD) &&
           z.raw.evex.b && z.raw.modrm.mod == 3;
}

int g_mode = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* m = std::getenv("FUZZ_X86_MODE"))
        g_mode = std::strcmp(m, "16") == 0 ? 0 : std::strcmp(m, "32") == 0 ? 1 : 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int m = g_mode >= 0 ? g_mode : data[0] % 3;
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
    if (known_difference(ours, ok, z, zok)) return 0;
    check(ok == zok);
    if (ok) check(z.length == ours.length);
    return 0;
}
