// The shared memory-operand renderer: ModRM/SIB/displacement decoding, the
// segment rule, the operand text and its hex, for both opcode layouts.
#include "disasm/memory_operand.h"

#include <iterator>

namespace korvane {

namespace {

// Every addressing form the ModRM byte can select with mod 0..2.
enum Form : uint8_t {
    k32Register,        // mod 0, rm 0-3, 6, 7        [esi]
    k32Absolute,        // mod 0, rm 5                [11223344]
    k32RegisterDisp8,   // mod 1, rm not 4            [ebp-04h]
    k32RegisterDisp32,  // mod 2, rm not 4            [ebp+00000100]
    k32Sib,             // mod 0, rm 4, base not 5    [esi*8+eax]
    k32SibAbsolute,     // mod 0, rm 4, base 5        [esi*4+332211A0]
    k32SibDisp8,        // mod 1, rm 4                [esp+04h]
    k32SibDisp32,       // mod 2, rm 4                [esp+000000FFh]
    k16Base,            // mod 0, rm not 6            [BX+SI]
    k16Absolute,        // mod 0, rm 6                [07D0]
    k16BaseDisp8,       // mod 1                      [BP+SI-08]
    k16BaseDisp16,      // mod 2                      [BX+SI+FFFC]
};

enum class Disp : uint8_t {
    None,
    Signed8,   // "+" or "-" and two digits (magnitude)
    Plus,      // "+" and the unsigned value, after a base register
    Absolute,  // the unsigned value alone (no base register)
};

struct AddressForm {
    uint8_t sib_bytes;
    uint8_t disp_bytes;
    Disp disp;
    bool base;        // a base register is shown
    bool h_one_byte;  // the one-byte layout puts "h" after the displacement
    // Hex blanks, indexed by MemoryLayout (one-byte, two-byte).
    bool blank_after_opcode[2];
    bool blank_before_disp[2];
};

// Indexed by Form: {SIB bytes, displacement bytes, displacement kind, base shown,
//  "h" in the one-byte layout, blank after the opcode, blank before the
//  displacement}; each blank pair is {one-byte, two-byte} layout, as in
//  "8B 04B5 A0112233" / "0FAF0405 11223344" and "8B8D 00010000".
constexpr AddressForm kForms[] = {
    /* k32Register       */ {0, 0, Disp::None, true, false, {false, false}, {false, false}},
    /* k32Absolute       */ {0, 4, Disp::Absolute, false, false, {false, false}, {false, false}},
    /* k32RegisterDisp8  */ {0, 1, Disp::Signed8, true, true, {false, false}, {false, false}},
    /* k32RegisterDisp32 */ {0, 4, Disp::Plus, true, false, {false, false}, {true, true}},
    /* k32Sib            */ {1, 0, Disp::None, true, false, {false, false}, {false, false}},
    /* k32SibAbsolute    */ {1, 4, Disp::Absolute, false, false, {true, false}, {true, true}},
    /* k32SibDisp8       */ {1, 1, Disp::Signed8, true, true, {false, false}, {false, false}},
    /* k32SibDisp32      */ {1, 4, Disp::Plus, true, true, {true, false}, {true, true}},
    /* k16Base           */ {0, 0, Disp::None, true, false, {false, false}, {false, false}},
    /* k16Absolute       */ {0, 2, Disp::Absolute, false, false, {false, false}, {false, false}},
    /* k16BaseDisp8      */ {0, 1, Disp::Signed8, true, false, {false, false}, {false, false}},
    /* k16BaseDisp16     */ {0, 2, Disp::Plus, true, false, {false, false}, {false, false}},
};
static_assert(std::size(kForms) == k16BaseDisp16 + 1);

constexpr const char* kScaleStrings[4] = {"+", "*2+", "*4+", "*8+"};

// 16-bit address bases by rm, and whether the base involves BP (SS default).
constexpr const char* kBases16[8] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};
constexpr bool kStackBase16[8] = {false, false, true, true, false, false, true, false};

constexpr int kSegmentSS = 2;

Form select_form(uint8_t modrm, uint8_t sib, bool address16) {
    const int mod = modrm >> 6;
    const int rm = modrm & 7;
    if (address16) {
        if (mod == 0) return rm == 6 ? k16Absolute : k16Base;
        return mod == 1 ? k16BaseDisp8 : k16BaseDisp16;
    }
    if (rm == 4) {
        if (mod == 0) return (sib & 7) == 5 ? k32SibAbsolute : k32Sib;
        return mod == 1 ? k32SibDisp8 : k32SibDisp32;
    }
    if (mod == 0) return rm == 5 ? k32Absolute : k32Register;
    return mod == 1 ? k32RegisterDisp8 : k32RegisterDisp32;
}

uint32_t little_endian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

uint8_t memory_operand_length(const uint8_t* code, uint32_t modrm_pos, bool address16) {
    const AddressForm& f = kForms[select_form(code[modrm_pos], code[modrm_pos + 1], address16)];
    return static_cast<uint8_t>(1 + f.sib_bytes + f.disp_bytes);
}

MemoryOperandInfo render_memory_operand(TextCursor& text, TextCursor& hex, const uint8_t* code,
                                        uint32_t modrm_pos, uint8_t opcode, const char* keyword,
                                        const PrefixState& prefixes, MemoryLayout layout) {
    const uint8_t modrm = code[modrm_pos];
    const uint8_t sib = code[modrm_pos + 1];
    const bool address16 = prefixes.addrsize_prefix;
    const Form form = select_form(modrm, sib, address16);
    const AddressForm& f = kForms[form];
    const int layout_index = layout == MemoryLayout::OneByte ? 0 : 1;
    const uint8_t* disp = code + modrm_pos + 1 + f.sib_bytes;

    // Base register and whether it makes the default segment SS.
    const char* base_name = "";
    bool stack_based = false;
    if (f.base) {
        if (address16) {
            base_name = kBases16[modrm & 7];
            stack_based = kStackBase16[modrm & 7];
        } else {
            const int base = f.sib_bytes ? (sib & 7) : (modrm & 7);
            base_name = reg_name(2, base);
            stack_based = base == 4 || base == 5;  // ESP or EBP
        }
    }
    int segment = prefixes.segment;
    if (!prefixes.segment_prefix) segment = stack_based ? kSegmentSS : 3;

    text.put(keyword);
    text.put(" ptr ");
    text.put(segment_names[segment & 7]);
    text.put(":[");
    if (f.sib_bytes && ((sib >> 3) & 7) != 4) {  // index 4: no index, whatever the scale
        text.put(reg_name(2, (sib >> 3) & 7));
        text.put(kScaleStrings[sib >> 6]);
    }
    text.put(base_name);
    const bool h = f.h_one_byte && layout == MemoryLayout::OneByte;
    switch (f.disp) {
    case Disp::None: break;
    case Disp::Signed8: text.put_signed8(disp[0], "+"); break;
    case Disp::Plus:
        text.put_char('+');
        text.put_hex(little_endian(disp, f.disp_bytes), f.disp_bytes * 2);
        break;
    case Disp::Absolute: text.put_hex(little_endian(disp, f.disp_bytes), f.disp_bytes * 2); break;
    }
    if (h && f.disp != Disp::None) text.put_char('h');
    text.put_char(']');

    hex.put_hex2(opcode);
    if (f.blank_after_opcode[layout_index]) hex.put_char(' ');
    hex.put_bytes(code + modrm_pos, 1 + f.sib_bytes);
    if (f.blank_before_disp[layout_index]) hex.put_char(' ');
    hex.put_bytes(disp, f.disp_bytes);

    MemoryOperandInfo info;
    info.length = static_cast<uint8_t>(1 + f.sib_bytes + f.disp_bytes);
    info.immediate_pos = modrm_pos + info.length;
    info.mod = static_cast<uint8_t>(modrm >> 6);
    info.reg = static_cast<uint8_t>((modrm >> 3) & 7);
    info.address16 = address16;
    info.has_sib = f.sib_bytes != 0;
    info.absolute = !f.base;
    return info;
}

}  // namespace korvane
