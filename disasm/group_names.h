#pragma once
// Names of the one-byte opcode groups and x87 escapes, indexed by the ModRM
// reg field. Shared by the memory and the register forms.

extern const char* const immediate_group_names[8];  // 80..83
extern const char* const shift_group_names[8];      // C0, C1, D0..D3
extern const char* const unary_group_names[8];      // F6, F7
extern const char* const incdec_group_names[8];     // FE
extern const char* const ff_group_names[8];         // FF

extern const char* const x87_real_names[8];         // D8, DC
extern const char* const x87_integer_names[8];      // DA, DE
extern const char* const x87_d9_names[8];
extern const char* const x87_db_names[8];
extern const char* const x87_dd_names[8];
extern const char* const x87_df_names[8];
