// PE facts through libyara's pe module, over Windows DLLs and EXEs.
import "pe"

rule pe_dll : pe
{
    meta:
        what = "a DLL by its characteristics"
    condition:
        pe.is_pe and pe.characteristics & pe.DLL
}

rule pe_amd64_gui : pe
{
    condition:
        pe.machine == pe.MACHINE_AMD64 and pe.subsystem == pe.SUBSYSTEM_WINDOWS_GUI
}

rule pe_imports_kernel32_loadlibrary : pe imports
{
    condition:
        pe.imports("kernel32.dll", "LoadLibraryA") or pe.imports("kernel32.dll", "LoadLibraryW")
}

rule pe_exports_com : pe exports
{
    condition:
        pe.exports("DllGetClassObject") and pe.exports("DllRegisterServer")
}

rule pe_many_sections : pe
{
    meta:
        sections = 8
    condition:
        pe.number_of_sections >= 8
}

rule pe_has_resources_and_version : pe
{
    condition:
        pe.number_of_resources > 0 and pe.version_info["CompanyName"] contains "Wine"
}

rule pe_entry_in_text : pe
{
    strings:
        $mz = { 4D 5A }
    condition:
        $mz at 0 and for any s in pe.sections : (
            s.name == ".text" and pe.entry_point >= s.raw_data_offset and
            pe.entry_point < s.raw_data_offset + s.raw_data_size)
}
