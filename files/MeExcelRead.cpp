// Reading .xlsx workbooks: the zip container through minizip, the XML parts through
// pugixml. Values, widths, heights, merges and the formatting MeExcel sets are read;
// other parts of a workbook (formulas, borders, charts, ...) are not kept.
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

bool Parse(Zip& zip, const std::string& part, pugi::xml_document& doc, std::string& error) {
  std::string bytes;
  if (!zip.Read(part, bytes)) {
    error = "the workbook has no readable part " + part;
    return false;
  }
  pugi::xml_parse_result r =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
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

std::map<std::string, Relation> Relations(Zip& zip, const std::string& part) {
  std::map<std::string, Relation> rels;
  std::string relsPart = Folder(part) + "_rels/" + part.substr(Folder(part).size()) + ".rels";
  pugi::xml_document doc;
  std::string ignored;
  if (!Parse(zip, relsPart, doc, ignored)) return rels;
  EachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
    rels[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                       Resolve(Folder(part), r.attribute("Target").value())};
  });
  return rels;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// All text of a shared or inline string, without phonetic runs.
std::string StringItem(const pugi::xml_node& si) {
  if (pugi::xml_node t = Child(si, "t")) return t.text().get();
  std::string text;
  EachChild(si, "r", [&](pugi::xml_node r) { text += Child(r, "t").text().get(); });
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

std::vector<Style> CellFormats(Zip& zip, const std::string& part) {
  std::vector<Style> styles;
  pugi::xml_document doc;
  std::string ignored;
  if (part.empty() || !Parse(zip, part, doc, ignored)) return styles;
  pugi::xml_node root = Child(doc, "styleSheet");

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

Style StyleAt(const std::vector<Style>& styles, const pugi::xml_attribute& index) {
  if (!index) return {};
  std::size_t i = index.as_uint();
  return i < styles.size() ? styles[i] : Style{};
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

bool ReadSheet(Zip& zip, const std::string& part, const std::vector<std::string>& strings,
               const std::vector<Style>& styles, Sheet& sheet, std::string& error) {
  pugi::xml_document doc;
  if (!Parse(zip, part, doc, error)) return false;
  pugi::xml_node root = Child(doc, "worksheet");

  EachChild(Child(root, "cols"), "col", [&](pugi::xml_node col) {
    int first = std::max(1, col.attribute("min").as_int());
    int last = std::min(kMaxColumn, col.attribute("max").as_int());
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
  });

  int nextRow = 1;
  EachChild(Child(root, "sheetData"), "row", [&](pugi::xml_node row) {
    int r = row.attribute("r") ? row.attribute("r").as_int() : nextRow;
    // Past the last row every row without a position stays past it.
    nextRow = std::min(r, kMaxRow) + 1;
    if (r < 1 || r > kMaxRow) return;
    if (row.attribute("customFormat").as_bool()) {
      Style style = StyleAt(styles, row.attribute("s"));
      if (!style.Empty()) sheet.rowStyles[r] = style;
    }
    if (row.attribute("customHeight").as_bool() && row.attribute("ht") &&
        Within(row.attribute("ht").as_double(), kMaxRowHeight))
      sheet.rowHeights[r] = row.attribute("ht").as_double();
    int nextColumn = 1;
    EachChild(row, "c", [&](pugi::xml_node c) {
      int cr = r, cc = nextColumn;
      if (pugi::xml_attribute ref = c.attribute("r"); ref && !ParseCellName(ref.value(), cr, cc))
        return;
      nextColumn = std::min(cc, kMaxColumn) + 1;
      if (cc > kMaxColumn) return;
      Cell cell;
      cell.style = StyleAt(styles, c.attribute("s"));
      std::string type = c.attribute("t").value();
      pugi::xml_node v = Child(c, "v");
      if (type == "s") {
        if (v) {
          std::size_t i = v.text().as_uint(strings.size());
          if (i < strings.size()) {
            cell.kind = Cell::Kind::Text;
            cell.text = strings[i];
          }
        }
      } else if (type == "inlineStr") {
        cell.kind = Cell::Kind::Text;
        cell.text = StringItem(Child(c, "is"));
      } else if (type == "str" || type == "d") {
        if (v) {
          cell.kind = Cell::Kind::Text;
          cell.text = v.text().get();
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
        const char* s = v.text().get();
        char* end = nullptr;
        double d = std::strtod(s, &end);
        if (end != s && std::isfinite(d)) {
          cell.kind = Cell::Kind::Number;
          cell.number = d;
        }
      }
      if (cell.HasValue() || !cell.style.Empty()) sheet.cells[{cr, cc}] = cell;
    });
  });

  EachChild(Child(root, "mergeCells"), "mergeCell", [&](pugi::xml_node m) {
    Merge merge{};
    if (ParseArea(m.attribute("ref").value(), merge)) sheet.merges.push_back(merge);
  });
  return true;
}

}  // namespace

bool ReadXlsx(const std::string& path, Book& book, std::string& error) {
  Zip zip(path);
  if (!zip.Ok()) {
    error = path + " is not a workbook that can be read (no zip container)";
    return false;
  }
  // The package's relationships name the workbook part.
  std::string workbookPart = "xl/workbook.xml";
  {
    pugi::xml_document doc;
    std::string ignored;
    if (Parse(zip, "_rels/.rels", doc, ignored)) {
      EachChild(Child(doc, "Relationships"), "Relationship", [&](pugi::xml_node r) {
        if (EndsWith(r.attribute("Type").value(), "/officeDocument"))
          workbookPart = Resolve("", r.attribute("Target").value());
      });
    }
  }
  pugi::xml_document wb;
  if (!Parse(zip, workbookPart, wb, error)) return false;
  auto rels = Relations(zip, workbookPart);

  std::string stringsPart, stylesPart;
  for (const auto& [id, rel] : rels) {
    if (EndsWith(rel.type, "/sharedStrings")) stringsPart = rel.target;
    if (EndsWith(rel.type, "/styles")) stylesPart = rel.target;
  }
  std::vector<std::string> strings;
  if (!stringsPart.empty()) {
    pugi::xml_document doc;
    if (!Parse(zip, stringsPart, doc, error)) return false;
    EachChild(Child(doc, "sst"), "si", [&](pugi::xml_node si) { strings.push_back(StringItem(si)); });
  }
  std::vector<Style> styles = CellFormats(zip, stylesPart);

  Book result;
  bool ok = true;
  EachChild(Child(Child(wb, "workbook"), "sheets"), "sheet", [&](pugi::xml_node s) {
    if (!ok) return;
    auto rel = rels.find(RelationId(s));
    // Chart sheets and the like are not worksheets: left out.
    if (rel == rels.end() || !EndsWith(rel->second.type, "/worksheet")) return;
    Sheet sheet;
    sheet.name = s.attribute("name").value();
    ok = ReadSheet(zip, rel->second.target, strings, styles, sheet, error);
    if (ok) result.sheets.push_back(std::move(sheet));
  });
  if (!ok) return false;
  if (result.sheets.empty()) {
    error = path + " holds no worksheet";
    return false;
  }
  book = std::move(result);
  return true;
}

}  // namespace vesko::xlsx
