// Text strings: plain, nocase, wide, fullword and xor, over executables and PDF documents.
rule dos_stub
{
    strings:
        $stub = "This program cannot be run in DOS mode"
        $wine = "Wine builtin DLL" nocase
    condition:
        any of them
}

rule wide_strings : text
{
    strings:
        $a = "Microsoft" wide
        $b = "kernel32" wide ascii nocase fullword
    condition:
        any of them
}

rule xored_text
{
    strings:
        $x = "GetProcAddress" xor(1-16)
    condition:
        $x
}

rule private_strings_hidden
{
    strings:
        $shown = "RegOpenKeyExW"
        $hidden = "RegCloseKey" private
    condition:
        $shown and $hidden
}

rule pdf_markers : pdf
{
    strings:
        $pdf = "%PDF-"
        $js = "/JavaScript"
        $open = "/OpenAction"
        $eof = "%%EOF"
    condition:
        $pdf at 0 and any of ($js, $open, $eof)
}
