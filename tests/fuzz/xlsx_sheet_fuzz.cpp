// The XML of a workbook's parts behind a zip container that is always sound, so that
// every input reaches the sheet reader (a mutated zip file mostly fails its checksums).
// The input holds the sheet, the shared strings and the cell formats, in this order and
// separated by NUL bytes, which XML does not hold; a part left out is not in the
// workbook. The reader either refuses the workbook or gives one that the writer takes.
#include <minizip/zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzFiles.h"

namespace {

constexpr const char* kRelations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void Add(zipFile zip, const char* name, std::string_view bytes) {
  if (zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK ||
      zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
      zipCloseFileInZip(zip) != ZIP_OK)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vesko::fuzz::UnlinkedFile in;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    size_t nul = input.find('\0');
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.push_back(input);
  parts.resize(3);  // parts not given stay empty: left out

  struct Part {
    const char* type;
    const char* name;
  } kParts[] = {{"worksheet", "sheet1.xml"}, {"sharedStrings", "sharedStrings.xml"}, {"styles", "styles.xml"}};
  std::string relations = "<Relationships>";
  zipFile zip = zipOpen(in.Path().c_str(), APPEND_STATUS_CREATE);
  if (!zip) std::abort();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && parts[i].empty()) continue;
    relations += std::string("<Relationship Id=\"rId") + std::to_string(i + 1) + "\" Type=\"" + kRelations + "/" +
                 kParts[i].type + "\" Target=\"" + kParts[i].name + "\"/>";
    Add(zip, (std::string("xl/") + kParts[i].name).c_str(), parts[i]);
  }
  Add(zip, "xl/_rels/workbook.xml.rels", relations + "</Relationships>");
  Add(zip, "xl/workbook.xml",
      std::string("<workbook xmlns:r=\"") + kRelations +
          "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  if (zipClose(zip, nullptr) != ZIP_OK) std::abort();
  vesko::fuzz::ReadThenWrite(in.Path());
  return 0;
}
