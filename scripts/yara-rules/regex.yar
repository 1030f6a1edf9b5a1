// Regular expressions, and the math and hash modules.
import "math"
import "hash"

rule dll_names
{
    strings:
        $dll = /[a-z0-9_]{3,16}\.dll/ nocase
    condition:
        #dll > 20
}

rule urls
{
    strings:
        $url = /https?:\/\/[a-z0-9.\-]{4,40}\//
    condition:
        $url
}

rule pdf_objects
{
    strings:
        $obj = /[0-9]{1,6} 0 obj/
    condition:
        #obj >= 2
}

rule high_entropy_tail
{
    condition:
        filesize > 4096 and math.entropy(filesize - 4096, 4096) > 7.0
}

rule md5_of_header
{
    condition:
        hash.md5(0, 2) == "ac6204ffeb36d2320e52f1d551cfa370"  // the bytes "MZ"
}
