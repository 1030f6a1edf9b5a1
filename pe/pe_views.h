// The PE views: each turns one part of the image into label/value rows, computed afresh from
// the image on every call. Fields outside the file show pe_texts::kOutsideFile (see the
// reading contract in pe_image.h). Rows after the tool's own come last in each view.
#pragma once

#include "pe/pe_image.h"
#include "pe/pe_info_row.h"

namespace korvane {

// "DosHeader": e_lfanew.
PeRows DescribeDosHeader(const PeImage& image);
// "FileHeader": CPU, section count, optional header size, file type; then the time stamp.
PeRows DescribeFileHeader(const PeImage& image);
// "OptionalHeader": 17 rows, and "何时调用DllMain:" when bit 0 of DllCharacteristics is set;
// then the format, the remaining fields, the DllCharacteristics flags and the data directories.
PeRows DescribeOptionalHeader(const PeImage& image);
// "第%d节": the seven fields of section n's header, then the other three.
PeRows DescribeSection(const PeImage& image, int n);
// "导入表": the module count and one row per module, or "模块没有导入表"; a directory that
// cannot be read says so in the count's place.
PeRows DescribeImportModules(const PeImage& image);
// A module's item: one row per entry of descriptor j's table up to its 0 entry, each with its
// import address table slot as detail.
PeRows DescribeImportFunctions(const PeImage& image, int j);
// "导出表": seven fields of the export directory, or "没有导出表".
PeRows DescribeExportDirectory(const PeImage& image);
// "名字导出": one row per exported name, labelled with the export's ordinal (Base plus the
// name's entry of the name-ordinal table), or "没有导出表".
PeRows DescribeNameExports(const PeImage& image);
// "序号导出": one row per exported ordinal from Base on, named or not: the ordinal, the name
// (if any) and the RVA, or "→ DLL.Function" for a forwarder.
PeRows DescribeOrdinalExports(const PeImage& image);

}  // namespace korvane
