#include "disasm/group_names.h"

const char* const immediate_group_names[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
const char* const shift_group_names[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sal", "sar"};
// Encodings 0 and 1 both read "test", so the name alone doesn't tell which one was decoded.
const char* const unary_group_names[8] = {"test", "test", "not", "neg", "mul", "imul", "div", "idiv"};
const char* const incdec_group_names[8] = {"inc", "dec", "???", "???", "???", "???", "???", "???"};
// ModRM D0 is 11 010 000 in binary, so its reg field is 2 and selects "call".
const char* const ff_group_names[8] = {"inc", "dec", "call", "call far", "jmp", "jmp far", "push", "???"};

const char* const x87_real_names[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
const char* const x87_integer_names[8] = {"fiadd", "fimul", "ficom", "ficomp",
                                          "fisub", "fisubr", "fidiv", "fidivr"};
const char* const x87_d9_names[8] = {"fld", "???", "fst", "fstp", "fldenv", "fldcw", "fstenv", "fstcw"};
const char* const x87_db_names[8] = {"fild", "???", "fist", "fistp", "???", "fld", "???", "fstp"};
const char* const x87_dd_names[8] = {"fld", "???", "fst", "fstp", "frstor", "???", "fsave", "fstsw"};
// "fild" and "fistp" appear twice because slots 0 and 3 take 16-bit integers, 5 and 7 64-bit ones.
const char* const x87_df_names[8] = {"fild", "???", "fist", "fistp", "fbld", "fild", "fbstp", "fistp"};
