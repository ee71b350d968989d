// Reading .xlsx workbooks: the zip container through minizip, the XML parts through
// pugixml. Values, widths, heights, merges and the formatting MeExcel sets are read;
// other parts of a workbook (formulas, borders, charts, ...) are not kept.
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <pugixml.hpp>

#include "files/MeExcelBook.h"

namespace vesko::xlsx {

namespace {

// No part of a workbook we read is anywhere near this; a larger one is refused.
constexpr uLong kMaxPartBytes = 256u << 20;

class Zip {
 public:
  explicit Zip(const std::string& path) : zip_(unzOpen64(path.c_str())) {}
  ~Zip() {
    if (zip_) unzClose(zip_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;
  bool Ok() const { return zip_ != nullptr; }

  // The part's bytes; false when it is missing or unreadable.
  bool Read(const std::string& name, std::string& bytes) {
    bytes.clear();
    if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    if (info.uncompressed_size > kMaxPartBytes) return false;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return false;
    bytes.reserve(static_cast<std::size_t>(info.uncompressed_size));
    char buffer[16384];
    int n;
    bool ok = true;
    while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > kMaxPartBytes) {
        ok = false;
        break;
      }
    }
    if (n < 0) ok = false;
    // Also checks the part's CRC once it has been read to its end.
    if (unzCloseCurrentFile(zip_) != UNZ_OK) ok = false;
    return ok;
  }

 private:
  unzFile zip_;
};

// Element names without their namespace prefix ("x:row" is "row").
const char* Local(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}
bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(Local(n.name()), name) == 0; }

pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node n : parent.children())
    if (n.type() == pugi::node_element && Is(n, name)) return n;
  return {};
}

template <class F>
void EachChild(const pugi::xml_node& parent, const char* name, F&& f) {
  for (pugi::xml_node n : parent.children())
    if (n.type() == pugi::node_element && Is(n, name)) f(n);
}

// The attribute "r:id" whatever prefix the relationships namespace has.
const char* RelationId(const pugi::xml_node& n) {
  for (pugi::xml_attribute a : n.attributes()) {
    const char* name = a.name();
    if (std::strchr(name, ':') && std::strcmp(Local(name), "id") == 0) return a.value();
  }
  return "";
}

// A part's bytes and the XML tree parsed in place from them.
struct XmlPart {
  std::string bytes;
  pugi::xml_document doc;
};

// An upper bound of the memory pugixml's tree of the XML takes: a node for each element
// (or CDATA section, comment ...) and for each run of text, an attribute for each "=".
std::size_t XmlTreeBytes(const std::string& xml) {
  std::size_t nodes = 1, attributes = 0;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const char next = i + 1 < xml.size() ? xml[i + 1] : '\0';
    if (xml[i] == '<' && next != '/') ++nodes;
    else if (xml[i] == '>' && next != '<') ++nodes;
    else if (xml[i] == '=') ++attributes;
  }
  return nodes * 8 * sizeof(void*) + attributes * 5 * sizeof(void*);
}

constexpr int kMiB = 1 << 20;

bool Parse(Zip& zip, const std::string& part, XmlPart& xml, std::size_t maxTreeBytes,
           std::string& error) {
  if (!zip.Read(part, xml.bytes)) {
    error = "the workbook has no readable part " + part;
    return false;
  }
  if (XmlTreeBytes(xml.bytes) > maxTreeBytes) {
    error = "the part " + part + " is too large to read: its XML would take more than " +
            std::to_string(maxTreeBytes / kMiB) + " MiB";
    return false;
  }
  pugi::xml_parse_result r =
      xml.doc.load_buffer_inplace(xml.bytes.data(), xml.bytes.size(),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata);
  if (r.status == pugi::status_out_of_memory) {
    error = "not enough memory to read the part " + part;
    return false;
  }
  if (!r) {
    error = "the part " + part + " is not well-formed XML: " + r.description();
    return false;
  }
  return true;
}

std::string Folder(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target against the folder of the part that names it.
std::string Resolve(const std::string& folder, const std::string& target) {
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

struct Relation {
  std::string type, target;
};

std::map<std::string, Relation> Relations(Zip& zip, const std::string& part, const ReadLimits& limits) {
  std::map<std::string, Relation> rels;
  std::string relsPart = Folder(part) + "_rels/" + part.substr(Folder(part).size()) + ".rels";
  XmlPart xml;
  std::string ignored;
  if (!Parse(zip, relsPart, xml, limits.xmlBytes, ignored)) return rels;
  EachChild(Child(xml.doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
    rels[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                       Resolve(Folder(part), r.attribute("Target").value())};
  });
  return rels;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The UTF-16 unit of an "_xHHHH_" sequence at p, or -1 when none starts there.
long EscapedUnit(const char* p) {
  if (p[0] != '_' || p[1] != 'x') return -1;
  long unit = 0;
  for (int i = 2; i < 6; ++i) {
    const char c = p[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return p[6] == '_' ? unit : -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A cell text as it stands in the file: a character XML cannot hold (a control
// character, a carriage return) is written "_xHHHH_", its UTF-16 unit in hex, and an
// underscore that would start such a sequence "_x005F_". The sequences are read as what
// they stand for; a 0 and a surrogate without its partner stay as written.
std::string XmlText(const char* text) {
  if (!std::strstr(text, "_x")) return text;
  std::string out;
  for (const char* p = text; *p != '\0';) {
    const long unit = EscapedUnit(p);
    char32_t cp = static_cast<char32_t>(unit);
    std::size_t length = 7;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = EscapedUnit(p + 7);
      cp = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00) : 0;
      length = 14;
    }
    if (unit <= 0 || cp == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
      out += *p++;
      continue;
    }
    AppendUtf8(out, cp);
    p += length;
  }
  return out;
}

// All text of a shared or inline string, without phonetic runs.
std::string StringItem(const pugi::xml_node& si) {
  if (pugi::xml_node t = Child(si, "t")) return XmlText(t.text().get());
  std::string text;
  EachChild(si, "r", [&](pugi::xml_node r) { text += XmlText(Child(r, "t").text().get()); });
  return text;
}

// Excel RGB (red in the low byte) of an "AARRGGBB" colour; nothing for theme colours.
std::optional<long> Colour(const pugi::xml_node& colour) {
  const char* rgb = colour.attribute("rgb").value();
  if (std::strlen(rgb) != 8) return std::nullopt;
  long argb = std::strtol(rgb + 2, nullptr, 16);
  return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}

bool Flag(const pugi::xml_node& n) {
  pugi::xml_attribute v = n.attribute("val");
  return n && (!v || v.as_bool());
}

std::vector<Style> CellFormats(Zip& zip, const std::string& part, const ReadLimits& limits) {
  std::vector<Style> styles;
  XmlPart xml;
  std::string ignored;
  if (part.empty() || !Parse(zip, part, xml, limits.xmlBytes, ignored)) return styles;
  pugi::xml_node root = Child(xml.doc, "styleSheet");

  std::map<int, std::string> codes;
  EachChild(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node f) {
    codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
  });
  std::vector<Style> fonts;
  EachChild(Child(root, "fonts"), "font", [&](pugi::xml_node f) {
    Style s;
    if (Flag(Child(f, "b"))) s.bold = true;
    if (pugi::xml_node sz = Child(f, "sz")) s.fontSize = sz.attribute("val").as_double();
    if (pugi::xml_node c = Child(f, "color")) s.fontColour = Colour(c);
    if (pugi::xml_node n = Child(f, "name")) s.fontName = n.attribute("val").value();
    fonts.push_back(s);
  });
  std::vector<std::optional<long>> fills;
  EachChild(Child(root, "fills"), "fill", [&](pugi::xml_node f) {
    pugi::xml_node p = Child(f, "patternFill");
    std::optional<long> colour;
    if (std::strcmp(p.attribute("patternType").value(), "solid") == 0)
      colour = Colour(Child(p, "fgColor"));
    fills.push_back(colour);
  });

  EachChild(Child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    Style s;
    // Font 0 is the workbook's default font: nothing set.
    std::size_t font = xf.attribute("fontId").as_uint();
    if (font > 0 && font < fonts.size()) s = fonts[font];
    std::size_t fill = xf.attribute("fillId").as_uint();
    if (fill < fills.size()) s.fillColour = fills[fill];
    int format = xf.attribute("numFmtId").as_int();
    if (auto it = codes.find(format); it != codes.end()) s.numberFormat = it->second;
    else if (format > 0 && format < 164) s.numberFormatIndex = format;
    pugi::xml_node align = Child(xf, "alignment");
    std::string h = align.attribute("horizontal").value();
    if (h == "left") s.horizontal = -4131;
    if (h == "center") s.horizontal = -4108;
    if (h == "right") s.horizontal = -4152;
    std::string v = align.attribute("vertical").value();
    if (v == "top") s.vertical = -4160;
    if (v == "center") s.vertical = -4108;
    if (v == "bottom") s.vertical = -4107;
    styles.push_back(s);
  });
  return styles;
}

// An index written in decimal digits and nothing else; nothing for "-1", "0x0", " 1",
// "1e3" or "".
std::optional<std::size_t> Index(const char* text) {
  if (*text == '\0') return std::nullopt;
  std::size_t value = 0;
  for (; *text != '\0'; ++text) {
    // No list we index holds anywhere near this many entries.
    if (*text < '0' || *text > '9' || value > (std::size_t{1} << 40)) return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(*text - '0');
  }
  return value;
}

Style StyleAt(const std::vector<Style>& styles, const pugi::xml_attribute& index) {
  if (!index) return {};
  std::optional<std::size_t> i = Index(index.value());
  return i && *i < styles.size() ? styles[*i] : Style{};
}

// "A1:C3" (or one cell) as a merge; false when malformed.
bool ParseArea(const std::string& ref, Merge& m) {
  std::size_t colon = ref.find(':');
  std::string first = ref.substr(0, colon);
  std::string last = colon == std::string::npos ? first : ref.substr(colon + 1);
  if (!ParseCellName(first, m.firstRow, m.firstColumn)) return false;
  if (!ParseCellName(last, m.lastRow, m.lastColumn)) return false;
  return m.firstRow <= m.lastRow && m.firstColumn <= m.lastColumn;
}

// The largest width of a column (characters) and height of a row (points) a sheet can
// have; sizes that are no number or lie outside 0 .. these are left out.
constexpr double kMaxColumnWidth = 255, kMaxRowHeight = 409;
bool Within(double size, double max) { return std::isfinite(size) && size >= 0 && size <= max; }

// What is left of a read's limits as the sheets are read.
class Budget {
 public:
  explicit Budget(const ReadLimits& limits) : limits_(limits), cells_(limits.cells), text_(limits.textBytes) {}
  bool TakeCells(std::int64_t n, std::string& error) {
    if (n <= cells_) {
      cells_ -= n;
      return true;
    }
    error = "the workbook holds more than " + std::to_string(limits_.cells) +
            " cells (merged areas counted cell by cell)";
    return false;
  }
  bool TakeText(std::size_t n, std::string& error) {
    if (n <= text_) {
      text_ -= n;
      return true;
    }
    error = "the workbook's cells hold more than " + std::to_string(limits_.textBytes / kMiB) +
            " MiB of text (a shared string counted in each cell that shows it)";
    return false;
  }
  std::size_t XmlBytes() const { return limits_.xmlBytes; }

 private:
  const ReadLimits& limits_;
  std::int64_t cells_;
  std::size_t text_;
};

// The cell's value; false when the budget does not hold its text.
bool ReadValue(const pugi::xml_node& c, const std::vector<std::string>& strings, Cell& cell,
               Budget& budget, std::string& error) {
  std::string type = c.attribute("t").value();
  pugi::xml_node v = Child(c, "v");
  if (type == "s") {
    std::optional<std::size_t> i = v ? Index(v.text().get()) : std::nullopt;
    if (i && *i < strings.size()) {
      if (!budget.TakeText(strings[*i].size(), error)) return false;
      cell.kind = Cell::Kind::Text;
      cell.text = strings[*i];
    }
    return true;
  }
  if (type == "inlineStr") {
    cell.kind = Cell::Kind::Text;
    cell.text = StringItem(Child(c, "is"));
  } else if (type == "str" || type == "d") {
    if (v) {
      cell.kind = Cell::Kind::Text;
      cell.text = XmlText(v.text().get());
    }
  } else if (type == "b") {
    if (v) {
      cell.kind = Cell::Kind::Boolean;
      cell.number = v.text().as_bool() ? 1 : 0;
    }
  } else if (type == "e") {
    if (v) {
      cell.kind = Cell::Kind::Error;
      cell.text = v.text().get();
    }
  } else if (v) {
    const char* t = v.text().get();
    char* end = nullptr;
    double d = std::strtod(t, &end);
    if (end != t && std::isfinite(d)) {
      cell.kind = Cell::Kind::Number;
      cell.number = d;
    }
  }
  return budget.TakeText(cell.text.size(), error);
}

bool ReadSheet(Zip& zip, const std::string& part, const std::vector<std::string>& strings,
               const std::vector<Style>& styles, Sheet& sheet, Budget& budget, std::string& error) {
  XmlPart xml;
  if (!Parse(zip, part, xml, budget.XmlBytes(), error)) return false;
  pugi::xml_node root = Child(xml.doc, "worksheet");

  // A sheet describes each column once at most; a few times over is let through.
  std::int64_t describedColumns = 0;
  for (pugi::xml_node col : Child(root, "cols").children()) {
    if (col.type() != pugi::node_element || !Is(col, "col")) continue;
    int first = std::max(1, col.attribute("min").as_int());
    int last = std::min(kMaxColumn, col.attribute("max").as_int());
    describedColumns += std::max(0, last - first + 1);
    if (describedColumns > 4 * kMaxColumn) {
      error = "the sheet \"" + sheet.name + "\" describes its columns over and over";
      return false;
    }
    pugi::xml_attribute width = col.attribute("width");
    bool hidden = col.attribute("hidden").as_bool();
    bool custom = col.attribute("customWidth").as_bool() || hidden;
    double user = hidden ? 0 : UserColumnWidth(width.as_double());
    bool usable = hidden || (Within(width.as_double(), HUGE_VAL) && Within(user, kMaxColumnWidth));
    Style style = StyleAt(styles, col.attribute("style"));
    for (int c = first; c <= last; ++c) {
      if (width && usable && (custom || user != kDefaultColumnWidth)) sheet.columnWidths[c] = user;
      if (!style.Empty()) sheet.columnStyles[c] = style;
    }
  }

  int nextRow = 1;
  for (pugi::xml_node row : Child(root, "sheetData").children()) {
    if (row.type() != pugi::node_element || !Is(row, "row")) continue;
    int r = row.attribute("r") ? row.attribute("r").as_int() : nextRow;
    // Past the last row every row without a position stays past it.
    nextRow = std::min(r, kMaxRow) + 1;
    if (r < 1 || r > kMaxRow) continue;
    if (row.attribute("customFormat").as_bool()) {
      Style style = StyleAt(styles, row.attribute("s"));
      if (!style.Empty()) sheet.rowStyles[r] = style;
    }
    if (row.attribute("customHeight").as_bool() && row.attribute("ht") &&
        Within(row.attribute("ht").as_double(), kMaxRowHeight))
      sheet.rowHeights[r] = row.attribute("ht").as_double();
    int nextColumn = 1;
    for (pugi::xml_node c : row.children()) {
      if (c.type() != pugi::node_element || !Is(c, "c")) continue;
      int cr = r, cc = nextColumn;
      if (pugi::xml_attribute ref = c.attribute("r"); ref && !ParseCellName(ref.value(), cr, cc))
        continue;
      nextColumn = std::min(cc, kMaxColumn) + 1;
      if (cc > kMaxColumn) continue;
      Cell cell;
      cell.style = StyleAt(styles, c.attribute("s"));
      if (!ReadValue(c, strings, cell, budget, error)) return false;
      if (!cell.HasValue() && cell.style.Empty()) continue;
      auto [at, added] = sheet.cells.insert_or_assign({cr, cc}, std::move(cell));
      if (added && !budget.TakeCells(1, error)) return false;
    }
  }

  for (pugi::xml_node m : Child(root, "mergeCells").children()) {
    if (m.type() != pugi::node_element || !Is(m, "mergeCell")) continue;
    Merge merge{};
    if (!ParseArea(m.attribute("ref").value(), merge)) continue;
    // A save writes every cell of the area: one larger than a workbook holds is refused
    // here, before it costs anything.
    if (!budget.TakeCells(merge.Area(), error)) {
      error = "the merged area " + std::string(m.attribute("ref").value()) + " of the sheet \"" +
              sheet.name + "\" is too large: " + error;
      return false;
    }
    sheet.merges.push_back(merge);
  }
  return true;
}

bool Read(const std::string& path, Book& book, std::string& error, const ReadLimits& limits) {
  Zip zip(path);
  if (!zip.Ok()) {
    error = path + " is not a workbook that can be read (no zip container)";
    return false;
  }
  // The package's relationships name the workbook part.
  std::string workbookPart = "xl/workbook.xml";
  {
    XmlPart xml;
    std::string ignored;
    if (Parse(zip, "_rels/.rels", xml, limits.xmlBytes, ignored)) {
      EachChild(Child(xml.doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
        if (EndsWith(r.attribute("Type").value(), "/officeDocument"))
          workbookPart = Resolve("", r.attribute("Target").value());
      });
    }
  }
  XmlPart wb;
  if (!Parse(zip, workbookPart, wb, limits.xmlBytes, error)) return false;
  auto rels = Relations(zip, workbookPart, limits);

  std::string stringsPart, stylesPart;
  for (const auto& [id, rel] : rels) {
    if (EndsWith(rel.type, "/sharedStrings")) stringsPart = rel.target;
    if (EndsWith(rel.type, "/styles")) stylesPart = rel.target;
  }
  std::vector<std::string> strings;
  if (!stringsPart.empty()) {
    XmlPart xml;
    if (!Parse(zip, stringsPart, xml, limits.xmlBytes, error)) return false;
    EachChild(Child(xml.doc, "sst"), "si", [&](pugi::xml_node si) { strings.push_back(StringItem(si)); });
  }
  std::vector<Style> styles = CellFormats(zip, stylesPart, limits);

  Book result;
  Budget budget(limits);
  for (pugi::xml_node s : Child(Child(wb.doc, "workbook"), "sheets").children()) {
    if (s.type() != pugi::node_element || !Is(s, "sheet")) continue;
    auto rel = rels.find(RelationId(s));
    // Chart sheets and the like are not worksheets: left out.
    if (rel == rels.end() || !EndsWith(rel->second.type, "/worksheet")) continue;
    Sheet sheet;
    sheet.name = s.attribute("name").value();
    if (!ReadSheet(zip, rel->second.target, strings, styles, sheet, budget, error)) return false;
    result.sheets.push_back(std::move(sheet));
  }
  if (result.sheets.empty()) {
    error = path + " holds no worksheet";
    return false;
  }
  book = std::move(result);
  return true;
}

}  // namespace

bool ReadXlsx(const std::string& path, Book& book, std::string& error, const ReadLimits& limits) {
  // What the limits let through may still be more than the memory there is.
  try {
    return Read(path, book, error, limits);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read " + path;
  } catch (const std::exception& e) {
    error = "cannot read " + path + ": " + e.what();
  }
  return false;
}

}  // namespace vesko::xlsx
