#pragma once
// Names of the one-byte opcode groups and x87 escapes, indexed by the ModRM
// reg field. Shared by the memory and the register forms (the x87 register
// forms print them as their fallbacks); constexpr so the opcode tables of both
// can refer to single entries.

namespace korvane {

// The eight arithmetic and logic operations in encoding order: the rows
// 00..3D of the one-byte map and the reg field of 80..83.
inline constexpr const char* const alu_names[8] = {"add", "or",  "adc", "sbb",
                                                   "and", "sub", "xor", "cmp"};
// C0, C1, D0..D3
inline constexpr const char* const shift_group_names[8] = {"rol", "ror", "rcl", "rcr",
                                                           "shl", "shr", "sal", "sar"};
// F6, F7
inline constexpr const char* const unary_group_names[8] = {"test", "test", "not", "neg",
                                                           "mul",  "imul", "div", "idiv"};
// FE
inline constexpr const char* const incdec_group_names[8] = {"inc", "dec", "???", "???",
                                                            "???", "???", "???", "???"};
// FF
inline constexpr const char* const ff_group_names[8] = {"inc", "dec",     "call", "call far",
                                                        "jmp", "jmp far", "push", "???"};
// D8, DC
inline constexpr const char* const x87_real_names[8] = {"fadd", "fmul",  "fcom", "fcomp",
                                                        "fsub", "fsubr", "fdiv", "fdivr"};
// DA, DE
inline constexpr const char* const x87_integer_names[8] = {"fiadd", "fimul",  "ficom", "ficomp",
                                                           "fisub", "fisubr", "fidiv", "fidivr"};
inline constexpr const char* const x87_d9_names[8] = {"fld",    "???",   "fst",    "fstp",
                                                      "fldenv", "fldcw", "fstenv", "fstcw"};
inline constexpr const char* const x87_db_names[8] = {"fild", "???", "fist", "fistp",
                                                      "???",  "fld", "???",  "fstp"};
inline constexpr const char* const x87_dd_names[8] = {"fld",    "???", "fst",   "fstp",
                                                      "frstor", "???", "fsave", "fstsw"};
inline constexpr const char* const x87_df_names[8] = {"fild", "???",  "fist",  "fistp",
                                                      "fbld", "fild", "fbstp", "fistp"};

}  // namespace korvane
