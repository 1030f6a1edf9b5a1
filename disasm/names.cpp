/*
 * Constant text tables, indexed by number, for the operand names the decoder prints.
 */
#include "disasm/instruction.h"

namespace korvane {

// Three runs of nine by width, each closed by an empty slot: edi is 18 + 7 = 25.
const char* const register_names[27] = {
    "al", "cl", "dl", "bl", "ah",  "ch",  "dh",  "bh",  "",    "ax",  "cx",  "dx",  "bx", "sp",
    "bp", "si", "di", "",   "eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "",
};

const char* const size_keywords[10] = {
    "Qword", "Dword",    "Word",      "Byte",   "Fword",
    "TByte", "(28)Byte", "(108)Byte", "DQword", "(512)Byte",
};

// Entries 6 and 7 name no register but keep every three-bit index in bounds.
const char* const segment_names[8] = {"ES", "CS", "SS", "DS", "FS", "GS", "SEG?", "SEG?"};

}  // namespace korvane
