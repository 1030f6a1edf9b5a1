#pragma once
// Name tables of the two-byte (0F xx) opcodes, shared by the memory and the
// register forms. "???" marks a slot without an instruction.

namespace korvane {

extern const char* const mmx_60_names[16];            // 0F 60..6F
extern const char* const mmx_70_names[8];             // 0F 70..77
extern const char* const mmx_d0_names[48];            // 0F D0..FF
extern const char* const packed_sse_names[16];        // 0F 50..5F
extern const char* const scalar_sse_names[16];        // F3/F2 0F 50..5F
extern const char* const cmov_names[16];              // 0F 40..4F
extern const char* const setcc_names[16];             // 0F 90..9F
extern const char* const packed_compare_names[8];     // 0F C2, immediate 0..7
extern const char* const scalar_compare_names[8];     // F3/F2 0F C2, immediate 0..7
extern const char* const group_0f00_names[8];
extern const char* const group_0f01_names[8];
extern const char* const group_0f18_names[8];
extern const char* const group_0fae_names[8];

}  // namespace korvane
