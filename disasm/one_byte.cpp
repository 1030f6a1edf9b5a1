// One-byte opcodes without a ModRM byte: one row per opcode, naming the form
// that renders it and the form's texts. The forms are small writers; the rows
// are the part a reader checks against the instruction set.
#include <cstring>
#include <initializer_list>

#include "disasm/families.h"
#include "disasm/text_out.h"

namespace korvane {

namespace {

using Insn = DecodedInstruction;
using Prefixes = PrefixState;

// The address registers of the string, I/O-string and xlat forms.
inline const char* edi_of(const Prefixes& p) {
    return reg_name(p.address_size, 7);
}
inline const char* esi_of(const Prefixes& p) {
    return reg_name(p.address_size, 6);
}
inline const char* ebx_of(const Prefixes& p) {
    return reg_name(p.address_size, 3);
}

struct Row;
// Renders text, remark and the hex after the prefixes; returns opcode_size.
using Form = uint8_t (*)(Insn&, const uint8_t* code, uint32_t at, const Prefixes&, const Row&);

struct Row {
    Form form = nullptr;
    const char* name = "???";      // text or mnemonic
    const char* name16 = nullptr;  // under the operand-size prefix, where it differs
    const char* remark = "";
};

inline const char* sized_name(const Row& r, const Prefixes& p) {
    return p.opsize_prefix && r.name16 ? r.name16 : r.name;
}

// A word (under the operand- or address-size prefix, as the caller says) or
// a dword operand at code[at].
inline OperandValue read_sized_operand(const uint8_t* code, uint32_t at, bool word) {
    return word ? read_word_operand(code, at) : read_dword_operand(code, at);
}

// Four hex digits for a word, eight for a dword.
inline TextCursor& put_sized_hex(TextCursor& field, uint32_t v, bool word) {
    return word ? field.put_hex4(v) : field.put_hex8(v);
}

// "<name> <register>, <byte>" or, without a register, "<name> <byte>", with
// the opcode and the byte in the hex.
uint8_t byte_immediate_form(Insn& insn, const uint8_t* code, uint32_t at, const char* name,
                            const char* reg) {
    TextCursor text = TextCursor::append_to(insn.text);
    text.put(name).put_char(' ');
    if (reg != nullptr) text.put(reg).put(", ");
    text.put_hex2(code[at + 1]).finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[at]).put_hex2(code[at + 1]).finish();
    return 2;
}

// "<name> <register>, <immediate>" or, without a register, "<name>
// <immediate>", with the opcode, a blank and the immediate in the hex. The
// immediate has the operand size; returns the opcode size.
uint8_t immediate_form(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p,
                       const char* name, const char* reg) {
    const bool word = p.opsize_prefix;
    const OperandValue v = read_sized_operand(code, at + 1, word);
    TextCursor text = TextCursor::append_to(insn.text);
    text.put(name).put_char(' ');
    if (reg != nullptr) text.put(reg).put(", ");
    put_sized_hex(text, v.value, word).finish();
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    hex.put_hex2(code[at]).put_char(' ');
    put_sized_hex(hex, v.stream_order, word).finish();
    return word ? 3 : 5;
}

// -- forms -----------------------------------------------------------------

// A complete instruction of one byte: "push es", "pushad"/"pushaw", "in eax, dx".
uint8_t plain(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row& r) {
    TextCursor::append_to(insn.text).put(sized_name(r, p)).finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[at]).finish();
    if (*r.remark) TextCursor::append_to(insn.remark).put(r.remark).finish();
    return 1;
}

// Undefined here: every one-byte opcode that reaches this map has a row, so
// this only guards the table itself.
uint8_t undefined(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row&) {
    TextCursor::append_to(insn.text).put("???").finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[at]).finish();
    return 1;
}

// "add al, 81" / "0481"; also test (A8) and in (E4).
uint8_t accumulator_imm8(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&,
                         const Row&) {
    return byte_immediate_form(insn, code, at, alu_mnemonic(code[at]), "al");
}

// "add eax, B4A39281" / "05 8192A3B4"; "add ax, 9281" / "05 8192" under 66.
uint8_t accumulator_imm(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p,
                        const Row&) {
    return immediate_form(insn, code, at, p, alu_mnemonic(code[at]), reg_name(p.operand_size, 0));
}

// "inc eax", "dec di", "push ebp", "pop esi": the register is in the opcode.
uint8_t register_in_opcode(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p,
                           const Row& r) {
    TextCursor::append_to(insn.text)
        .put(r.name)
        .put_char(' ')
        .put(reg_name(p.operand_size, code[at] & 7))
        .finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[at]).finish();
    return 1;
}

uint8_t push_imm(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    return immediate_form(insn, code, at, p, "push", nullptr);
}

// "push 7F", "push -01": the byte is shown signed.
uint8_t push_imm8(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row&) {
    const uint8_t v = code[at + 1];
    TextCursor text = TextCursor::append_to(insn.text);
    text.put("push ");
    if (v < 0x80)
        text.put_hex2(v);
    else
        text.put_char('-').put_hex2(0x100 - v);
    text.finish();
    TextCursor::append_to(insn.opcode_hex).put("6A").put_hex2(v).finish();
    return 2;
}

// insb/insd/outsb/outsd: the operands go to the remark; the ES/DS named here
// stand whatever the segment override.
uint8_t io_string(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row& r) {
    const uint8_t op = code[at];
    const char* size = (op & 1) ? p.size_keyword : "Byte";
    TextCursor::append_to(insn.text).put(sized_name(r, p)).finish();
    TextCursor remark = TextCursor::append_to(insn.remark);
    if (op <= 0x6D)
        remark.put(size).put(" ptr ES:[").put(edi_of(p)).put("], DX");
    else
        remark.put("DX, ").put(size).put(" ptr DS:[").put(esi_of(p)).put_char(']');
    remark.finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(op).finish();
    return 1;
}

uint8_t short_jump(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    const uint8_t op = code[at];
    const uint8_t rel = code[at + 1];
    const uint32_t target = insn.address + static_cast<uint32_t>(p.prefix_count) + 2 +
                            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(rel)));
    TextCursor::append_to(insn.text)
        .put(short_jump_mnemonic(op, p.addrsize_prefix))
        .put_char(' ')
        .put_hex8(target)
        .finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(op).put_hex2(rel).finish();
    return 2;
}

// call/jmp far: "call 6655:44332211" / "9A 11223344 5566"; under 66 the
// offset has 16 bits ("9A 1122 3344").
uint8_t far_pointer(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row& r) {
    const bool word = p.opsize_prefix;
    const OperandValue offset = read_sized_operand(code, at + 1, word);
    const OperandValue selector = read_word_operand(code, at + (word ? 3 : 5));
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    hex.put_hex2(code[at]).put_char(' ');
    put_sized_hex(hex, offset.stream_order, word)
        .put_char(' ')
        .put_hex4(selector.stream_order)
        .finish();
    TextCursor::append_to(insn.text)
        .put(r.name)
        .put_char(' ')
        .put_hex4(selector.value)
        .put_char(':')
        .put_hex8(offset.value)
        .finish();
    TextCursor::append_to(insn.remark).put("Far ").put(r.name).finish();
    return word ? 5 : 7;
}

// mov with a direct offset, A0..A3: "mov al, Byte ptr DS:[00332211]"; the
// offset has 16 bits under 67.
uint8_t move_offset(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    const uint8_t op = code[at];
    const bool wide = op & 1;
    const bool to_memory = op & 2;
    const bool word = p.addrsize_prefix;
    const char* reg = wide ? reg_name(p.operand_size, 0) : "al";
    const char* size = wide ? p.size_keyword : "Byte";
    const OperandValue v = read_sized_operand(code, at + 1, word);
    TextCursor text = TextCursor::append_to(insn.text);
    text.put("mov ");
    if (!to_memory) text.put(reg).put(", ");
    text.put(size).put(" ptr ").put(segment_names[p.segment]).put(":[");
    put_sized_hex(text, v.value, word).put_char(']');
    if (to_memory) text.put(", ").put(reg);
    text.finish();
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    hex.put_hex2(op).put_char(' ');
    put_sized_hex(hex, v.stream_order, word).finish();
    return word ? 3 : 5;
}

// The string instructions: the bare mnemonic in the text, the operands in the
// remark. After F3, movs/stos/lods replace the whole text by "rep ".
enum StringOperands : uint8_t { kMoveOperands, kCompareOperands, kDestinationOnly, kLoadSource };
struct StringRow {
    const char* name;
    StringOperands operands;
    bool rep_replaces_text;
};
constexpr StringRow kStringRows[12] = {
    {"movs", kMoveOperands, true},     {"movs", kMoveOperands, true},      // A4 A5
    {"cmps", kCompareOperands, false}, {"cmps", kCompareOperands, false},  // A6 A7
    {nullptr, kMoveOperands, false},   {nullptr, kMoveOperands, false},    // A8 A9: not strings
    {"stos", kDestinationOnly, true},  {"stos", kDestinationOnly, true},   // AA AB
    {"lods", kLoadSource, true},       {"lods", kLoadSource, true},        // AC AD
    {"scas", kDestinationOnly, false}, {"scas", kDestinationOnly, false},  // AE AF
};

uint8_t string_op(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    const uint8_t op = code[at];
    const StringRow& s = kStringRows[op - 0xA4];
    const char* size = (op & 1) ? p.size_keyword : "Byte";
    const char* seg = segment_names[p.segment];
    if (p.rep_prefix && s.rep_replaces_text && code[at - 1] == 0xF3) {
        // F3 (which stands right before the opcode) makes movs/stos/lods read
        // "rep"; a "lock " before it is dropped.
        insn.text[0] = '\0';
        TextCursor::append_to(insn.text).put("rep ").put(s.name).finish();
    } else {
        TextCursor::append_to(insn.text).put(s.name).finish();
    }
    TextCursor remark = TextCursor::append_to(insn.remark);
    switch (s.operands) {
    case kMoveOperands:
        remark.put(size)
            .put(" ptr ES:[")
            .put(edi_of(p))
            .put("], ")
            .put(size)
            .put(" ptr ")
            .put(seg)
            .put(":[")
            .put(esi_of(p))
            .put_char(']');
        break;
    case kCompareOperands:
        remark.put(size)
            .put(" ptr ")
            .put(seg)
            .put(":[")
            .put(esi_of(p))
            .put("], ")
            .put(size)
            .put(" ptr ES:[")
            .put(edi_of(p))
            .put_char(']');
        break;
    case kDestinationOnly: remark.put(size).put(" ptr ES:[").put(edi_of(p)).put_char(']'); break;
    case kLoadSource: remark.put(size).put(" ptr DS:[").put(esi_of(p)).put_char(']'); break;
    }
    remark.finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(op).finish();
    return 1;
}

uint8_t move_imm8(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row&) {
    return byte_immediate_form(insn, code, at, "mov", reg_name(0, code[at] & 7));
}

uint8_t move_imm(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    return immediate_form(insn, code, at, p, "mov", reg_name(p.operand_size, code[at] & 7));
}

// ret/retf with an immediate: "ret 0004", "ret 0A000" (five digits from A000
// up). The only opcodes that flag a lock prefix.
uint8_t return_imm(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row& r) {
    OperandValue v = read_word_operand(code, at + 1);
    TextCursor::append_to(insn.text)
        .put(r.name)
        .put_char(' ')
        .put_hex(v.value, v.value >= 0xA000 ? 5 : 4)
        .finish();
    TextCursor::append_to(insn.opcode_hex)
        .put_hex2(code[at])
        .put_char(' ')
        .put_hex4(v.stream_order)
        .finish();
    if (p.lock_prefix) TextCursor::append_to(insn.remark).put("<Illegal Lock Prefix>").finish();
    return 3;
}

uint8_t enter(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row&) {
    OperandValue v = read_word_operand(code, at + 1);
    TextCursor::append_to(insn.text)
        .put("enter ")
        .put_hex4(v.value)
        .put(", ")
        .put_hex2(code[at + 3])
        .finish();
    TextCursor::append_to(insn.opcode_hex)
        .put("C8 ")
        .put_hex4(v.stream_order)
        .put_char(' ')
        .put_hex2(code[at + 3])
        .finish();
    return 4;
}

uint8_t interrupt(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row&) {
    TextCursor::append_to(insn.text).put("int ").put_hex2(code[at + 1]).finish();
    TextCursor::append_to(insn.opcode_hex).put("CD ").put_hex2(code[at + 1]).finish();
    return 2;
}

// aam/aad with their base byte: "aam 0A" / "D40A".
uint8_t ascii_adjust(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes&, const Row& r) {
    return byte_immediate_form(insn, code, at, r.name, nullptr);
}

uint8_t xlat(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    TextCursor::append_to(insn.text).put("xlat").finish();
    TextCursor::append_to(insn.remark)
        .put("Byte ptr ")
        .put(segment_names[p.segment])
        .put(":[")
        .put(ebx_of(p))
        .put("+al]")
        .finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[at]).finish();
    return 1;
}

// in/out with a port byte: "in eax, 81", "out 81, al", "out 81, eax".
uint8_t port_imm8(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p, const Row&) {
    const uint8_t op = code[at];
    const char* acc = (op & 1) ? reg_name(p.operand_size, 0) : "al";
    TextCursor text = TextCursor::append_to(insn.text);
    if (op & 2)
        text.put("out ").put_hex2(code[at + 1]).put(", ").put(acc);
    else
        text.put("in ").put(acc).put(", ").put_hex2(code[at + 1]);
    text.finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(op).put_hex2(code[at + 1]).finish();
    TextCursor::append_to(insn.remark).put("I/O Instruction").finish();
    return 2;
}

// call/jmp near. Under 66 the displacement has 16 bits and, as on the
// processor, the new instruction pointer keeps only its low 16 bits:
// target = (address + prefixes + 3 + rel16) mod 2^16.
uint8_t near_transfer(Insn& insn, const uint8_t* code, uint32_t at, const Prefixes& p,
                      const Row& r) {
    const bool word = p.opsize_prefix;
    const uint8_t size = word ? 3 : 5;
    const OperandValue v = read_sized_operand(code, at + 1, word);
    const uint32_t target = insn.address + static_cast<uint32_t>(p.prefix_count) + size + v.value;
    TextCursor::append_to(insn.text)
        .put(r.name)
        .put_char(' ')
        .put_hex8(word ? target & 0xFFFF : target)
        .finish();
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    hex.put_hex2(code[at]).put_char(' ');
    put_sized_hex(hex, v.stream_order, word).finish();
    return size;
}

// -- the map -----------------------------------------------------------------

struct OneByteMap {
    Row row[256];

    constexpr void set(int op, Form form, const char* name = "", const char* name16 = nullptr,
                       const char* remark = "") {
        row[op] = Row{form, name, name16, remark};
    }

    constexpr OneByteMap() {
        for (auto& r : row) r = Row{undefined, "???", nullptr, ""};

        for (int op : {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x34, 0x3C, 0xA8, 0xE4})
            set(op, accumulator_imm8);
        for (int op : {0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x35, 0x3D, 0xA9})
            set(op, accumulator_imm);

        set(0x06, plain, "push es", nullptr, "Push ES register to the stack");
        set(0x07, plain, "pop es", nullptr, "Pop top stack to ES");
        set(0x0E, plain, "push cs", nullptr, "Push CS register to the stack");
        set(0x16, plain, "push ss", nullptr, "Push SS register to the stack");
        set(0x17, plain, "pop ss", nullptr, "Pop top stack to SS");
        set(0x1E, plain, "push ds", nullptr, "Push DS register to the stack");
        set(0x1F, plain, "pop ds", nullptr, "Pop top stack to DS");
        set(0x27, plain, "daa");
        set(0x2F, plain, "das");
        set(0x37, plain, "aaa");
        set(0x3F, plain, "aas");

        for (int r = 0; r < 8; ++r) {
            set(0x40 + r, register_in_opcode, "inc");
            set(0x48 + r, register_in_opcode, "dec");
            set(0x50 + r, register_in_opcode, "push");
            set(0x58 + r, register_in_opcode, "pop");
        }
        set(0x60, plain, "pushad", "pushaw");
        set(0x61, plain, "popad", "popaw");
        set(0x68, push_imm);
        set(0x6A, push_imm8);
        set(0x6C, io_string, "insb");
        set(0x6D, io_string, "insd", "insw");
        set(0x6E, io_string, "outsb");
        set(0x6F, io_string, "outsd", "outsw");

        for (int op = 0x70; op <= 0x7F; ++op) set(op, short_jump);
        for (int op = 0xE0; op <= 0xE3; ++op) set(op, short_jump);
        set(0xEB, short_jump);

        set(0x90, plain, "nop");
        set(0x98, plain, "cwde", "cbw");
        set(0x99, plain, "cdq", "cwd");
        set(0x9A, far_pointer, "call");
        set(0x9B, plain, "wait");
        set(0x9C, plain, "pushfd", "pushfw");
        set(0x9D, plain, "popfd", "popfw");
        set(0x9E, plain, "sahf");
        set(0x9F, plain, "lahf");

        for (int op = 0xA0; op <= 0xA3; ++op) set(op, move_offset);
        for (int op : {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF})
            set(op, string_op);
        for (int r = 0; r < 8; ++r) {
            set(0xB0 + r, move_imm8);
            set(0xB8 + r, move_imm);
        }

        set(0xC2, return_imm, "ret");
        set(0xC3, plain, "ret", nullptr, "Pop IP");
        set(0xC8, enter);
        set(0xC9, plain, "leave");
        set(0xCA, return_imm, "retf");
        set(0xCB, plain, "retf");
        set(0xCC, plain, "int3");
        set(0xCD, interrupt);
        set(0xCE, plain, "into");
        set(0xCF, plain, "iretd", "iretw");
        set(0xD4, ascii_adjust, "aam");
        set(0xD5, ascii_adjust, "aad");
        set(0xD6, plain, "salc");
        set(0xD7, xlat);

        for (int op : {0xE5, 0xE6, 0xE7}) set(op, port_imm8);
        set(0xE8, near_transfer, "call");
        set(0xE9, near_transfer, "jmp");
        set(0xEA, far_pointer, "jmp");
        set(0xEC, plain, "in al, dx", nullptr, "I/O Instruction");
        set(0xED, plain, "in eax, dx", "in ax, dx", "I/O Instruction");
        set(0xEE, plain, "out dx, al", nullptr, "I/O Instruction");
        set(0xEF, plain, "out dx, eax", "out dx, ax", "I/O Instruction");

        set(0xF1, plain, "int1", nullptr, "(icebp)");
        set(0xF4, plain, "hlt", nullptr, "Halts CPU until RESET");
        set(0xF5, plain, "cmc", nullptr, "inverts the Carry Flag");
        set(0xF8, plain, "clc", nullptr, "Clears the Carry Flag");
        set(0xF9, plain, "stc", nullptr, "Sets the Carry Flag to 1");
        set(0xFA, plain, "cli", nullptr, "Set Interrupt flag to 0");
        set(0xFB, plain, "sti", nullptr, "Set Interrupt flag to 1");
        set(0xFC, plain, "cld", nullptr, "Set Direction Flag to 0");
        set(0xFD, plain, "std", nullptr, "Set Direction Flag to 1");
    }
};
constexpr OneByteMap kMap;

struct ShortJumpNames {
    const char* name[256] = {};
    constexpr ShortJumpNames() {
        const char* const conditions[16] = {"jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "ja",
                                            "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
        for (int i = 0; i < 256; ++i) name[i] = "???";
        for (int i = 0; i < 16; ++i) name[0x70 + i] = conditions[i];
        name[0xE0] = "loopne";
        name[0xE1] = "loope";
        name[0xE2] = "loop";
        name[0xE3] = "jecxz";
        name[0xEB] = "jmp";
    }
};
constexpr ShortJumpNames kShortJumps;

}  // namespace

void decode_one_byte(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                     const PrefixState& prefixes) {
    const Row& r = kMap.row[code[index]];
    const uint8_t size = r.form(insn, code, index, prefixes, r);
    insn.opcode_size = size;
    // The string instructions count their repeat prefix; nothing else here
    // can follow one.
    insn.prefix_size = static_cast<uint8_t>(r.form == string_op ? prefixes.total_prefix_count
                                                                : prefixes.prefix_count);
    index += size - 1u;
}

const char* short_jump_mnemonic(uint8_t opcode, bool addrsize_prefix) {
    if (opcode == 0xE3 && addrsize_prefix) return "jcxz";
    return kShortJumps.name[opcode];
}

}  // namespace korvane
