// Hex strings with wildcards, jumps and alternatives.
rule mz_header
{
    strings:
        $mz = { 4D 5A ?? 00 }
    condition:
        $mz at 0
}

rule x86_prologue
{
    strings:
        $p32 = { 55 8B EC 83 EC ?? }
        $p64 = { 48 89 5C 24 ?? 48 89 ?? 24 }
    condition:
        any of them
}

rule int3_runs
{
    strings:
        $cc = { CC CC CC CC CC CC CC CC CC CC CC CC CC CC CC CC }
    condition:
        #cc > 4
}

rule jumps_and_alternatives
{
    strings:
        $j = { 50 45 00 00 [2-4] ( 01 | 02 ) ?? }
        $n = { E8 ?? ?? ?? ?? ( 85 C0 | 48 85 C0 ) 74 }
    condition:
        $j and $n
}

// A match longer than 64 bytes: yara -s shows a hex string's first 64 bytes and " ...".
rule dos_stub_long_match
{
    strings:
        $stub = { 4D 5A 90 00 [50-70] 57 69 6E 65 20 62 75 69 6C 74 69 6E [8-40] 6D 6F 64 65 2E }
    condition:
        $stub at 0
}
