#include "files/IniFile.h"

#include <cstring>
#include <filesystem>

#include "files/ReplaceFile.h"

namespace vesko {
namespace fs = std::filesystem;

thread_local int g_nIniSectionLine = 0;
thread_local int g_nIniKeyLine = 0;
thread_local int g_nIniEntryLines = 0;

namespace {

// The syntax characters: section open and close, the pair separator, the comment mark.
constexpr char kSyntax[4] = {'[', ']', ':', '#'};
constexpr char kSectionOpen = kSyntax[0];
constexpr char kSectionClose = kSyntax[1];
constexpr char kPairSeparator = kSyntax[2];
constexpr char kCommentMark = kSyntax[3];

constexpr int kEndOfFile = -1;
constexpr int kReadFailed = -2;

// One line from a byte source whose next() gives a byte, kEndOfFile or kReadFailed, and
// whose unget(c) gives back the byte c that next() gave last. *cut is set when the line
// was cut at the maximum and goes on.
template <class Next, class Unget>
int ReadLineFrom(Next&& next, Unget&& unget, std::string& line, std::size_t maxChars,
                 bool* cut = nullptr) {
  if (cut) *cut = false;
  line.clear();
  bool any = false;
  while (line.size() < maxChars) {
    int c = next();
    if (c == kReadFailed) return kReadFailed;
    if (c == kEndOfFile) return any ? static_cast<int>(line.size()) : kEndOfFile;
    any = true;
    if (c == '\r') continue;
    if (c == '\n' || c == '\0') return static_cast<int>(line.size());
    line.push_back(static_cast<char>(c));
    if (c == '\f' || c == 26) return static_cast<int>(line.size());
  }
  // Cut at the maximum. A line of exactly that length has no rest: its own line end
  // comes next and ends it here, not as an empty line of its own.
  int c = next();
  while (c == '\r') c = next();
  if (c >= 0 && c != '\n' && c != '\0') {
    unget(c);
    if (cut) *cut = true;
  }
  return static_cast<int>(line.size());
}

void Trim(std::string& text) {
  TrimLeftBlanks(text);
  TrimRightBlanks(text);
}

// The lines of a file held in memory, with the byte offset where each one starts, so a
// rewrite can copy the untouched parts byte for byte.
class IniLines {
 public:
  explicit IniLines(const std::string& data) : data_(data) { starts_.push_back(0); }

  // The next line, trimmed; false at the end of the file. A line longer than the
  // maximum is cut there and Cut() says so; its rest is passed over, never read as a
  // line of its own (a long comment's tail would read as an entry or a header).
  bool Next(std::string& text) {
    auto next = [this]() -> int {
      if (pos_ >= data_.size()) return kEndOfFile;
      return static_cast<unsigned char>(data_[pos_++]);
    };
    auto unget = [this](int) { --pos_; };
    if (ReadLineFrom(next, unget, text, kIniLineMax, &cut_) == kEndOfFile) return false;
    for (bool more = cut_; more;) {
      std::string rest;
      ReadLineFrom(next, unget, rest, kIniLineMax, &more);
    }
    Trim(text);
    ++number_;
    starts_.push_back(pos_);
    return true;
  }
  int Number() const { return number_; }
  // The last line read was longer than the maximum.
  bool Cut() const { return cut_; }
  // Byte offset where line n (from 1) starts; past the last line, the end of the data.
  std::size_t StartOf(int n) const {
    if (n < 1) return 0;
    if (static_cast<std::size_t>(n) - 1 < starts_.size()) return starts_[n - 1];
    return data_.size();
  }

 private:
  const std::string& data_;
  std::size_t pos_ = 0;
  int number_ = 0;
  bool cut_ = false;
  std::vector<std::size_t> starts_;  // starts_[i]: where line i + 1 starts
};

bool IsComment(const std::string& line) { return !line.empty() && line[0] == kCommentMark; }
bool IsHeader(const std::string& line) { return !line.empty() && line[0] == kSectionOpen; }

// The name of a header line; false when it is malformed. A header of one or two
// characters has an empty name.
bool HeaderName(const std::string& line, std::string& name) {
  if (line.size() > 2 && line.back() != kSectionClose) return false;
  name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
  return true;
}

// Joins the continuation lines of an entry line; counts its lines.
int JoinEntry(IniLines& lines, std::string& entry, int& entryLines) {
  entryLines = 1;
  while (!entry.empty() && entry.back() == '+') {
    entry.pop_back();
    std::string more;
    if (!lines.Next(more) || more.empty()) break;
    ++entryLines;
    entry += more;
    if (entry.size() > kIniLineMax || lines.Cut()) return kIniEntryTooLong;
  }
  return kIniOk;
}

int SplitAt(char separator, const std::string& line, std::string& key, std::string& value) {
  std::string text = line;
  Trim(text);
  if (text.empty()) return 0;
  std::size_t at = text.find(separator);
  if (at == std::string::npos) return -2;
  if (at == 0) return -1;
  key = text.substr(0, at);
  TrimRightBlanks(key);
  value = text.substr(at + 1);
  std::size_t first = value.find_first_not_of(" \t");
  value.erase(0, first == std::string::npos ? value.size() : first);
  return 1;
}

struct Found {
  int sectionLine = 0;
  int keyLine = 0;
  int entryLines = 0;
};

// Moves to the line after the wanted section's header.
int FindSection(IniLines& lines, const std::string& section, Found& found) {
  std::string line;
  while (lines.Next(line)) {
    if (!IsHeader(line)) continue;
    std::string name;
    if (lines.Cut() || !HeaderName(line, name)) return kIniMalformed;
    if (name == section) {
      found.sectionLine = lines.Number();
      return kIniOk;
    }
  }
  return kIniNoSection;
}

// Walks the entries of the section the lines stand in; each() gets the key and value
// and returns true to stop there.
template <class Each>
int ForEachEntry(IniLines& lines, Found& found, Each&& each) {
  std::string line;
  while (lines.Next(line)) {
    if (line.empty() || IsComment(line)) continue;
    if (IsHeader(line)) return kIniNoKey;
    found.keyLine = lines.Number();
    found.entryLines = 1;
    if (lines.Cut()) return kIniEntryTooLong;
    if (int r = JoinEntry(lines, line, found.entryLines); r != kIniOk) return r;
    std::string key, value;
    if (SplitKeyValue(line, key, value) != 1 || key.empty()) return kIniMalformed;
    if (each(key, value)) return kIniOk;
  }
  return kIniNoKey;
}

int FindKey(const std::string& section, const std::string& key,
            std::string& value, Found& found, IniLines& lines) {
  if (int r = FindSection(lines, section, found); r != kIniOk) return r;
  return ForEachEntry(lines, found, [&](const std::string& k, const std::string& v) {
    if (k != key) return false;
    value = v;
    return true;
  });
}

int LoadFile(const std::string& file, std::string& data) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return kIniCannotRead;
  data.clear();
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? kIniReadError : kIniOk;
}

// Writes the new content beside the file and renames it into place.
int StoreFile(const std::string& file, const std::string& content) {
  fs::path temp = MakeSiblingTempFile(file);
  if (temp.empty()) return kIniCannotWrite;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    std::error_code ec;
    fs::remove(temp, ec);
    return kIniCannotWrite;
  }
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ec;
    fs::remove(temp, ec);
    return kIniWriteError;
  }
  return RenameIntoPlace(temp, file) ? kIniOk : kIniWriteError;
}

// Whether the header "[section]" and the entry "key=value" read back as that section,
// key and value. Line breaks (and what ends a line when read) would make lines of their
// own; blanks around the key or the value are trimmed by a read; a key with "=", or one
// that starts as a comment or a header, reads as another line; a value ending in "+"
// would take the next line in; an entry longer than one read would be cut in two.
bool ReadsBackAsWritten(const std::string& section, const std::string& key, const std::string& value) {
  static const std::string kLineEnds("\n\r\f\x1a\0", 5);
  for (const std::string* text : {&section, &key, &value})
    if (text->find_first_of(kLineEnds) != std::string::npos) return false;
  const std::string entry = key + "=" + value;
  if (section.size() + 2 > kIniLineMax || entry.size() > kIniLineMax) return false;
  std::string readKey, readValue;
  if (SplitKeyValue(entry, readKey, readValue) != 1 || readKey != key || readValue != value) return false;
  if (IsComment(key) || IsHeader(key)) return false;
  return value.empty() || value.back() != '+';
}

}  // namespace

void TrimLeftBlanks(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
}

void TrimRightBlanks(std::string& text) {
  std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

int ReadConfigLine(std::FILE* file, std::string& line, std::size_t maxChars) {
  auto next = [file]() -> int {
    int c = std::fgetc(file);
    if (c != EOF) return c;
    return std::ferror(file) ? kReadFailed : kEndOfFile;
  };
  auto unget = [file](int c) { std::ungetc(c, file); };
  return ReadLineFrom(next, unget, line, maxChars);
}

int SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
  return SplitAt('=', line, key, value);
}

int SplitColonPair(const std::string& line, std::string& key, std::string& value) {
  return SplitAt(kPairSeparator, line, key, value);
}

int JoinColonPair(std::string& buffer, const std::string& key, const std::string& value) {
  buffer.clear();
  if (key.empty() || value.empty()) return 0;
  buffer = key + kPairSeparator + value;
  return 1;
}

int IniReadKey(const std::string& file, const std::string& section, const std::string& key,
               std::string& value) {
  std::string data;
  if (int r = LoadFile(file, data); r != kIniOk) return r;
  IniLines lines(data);
  Found found;
  int r = FindKey(section, key, value, found, lines);
  g_nIniSectionLine = found.sectionLine;
  g_nIniKeyLine = found.keyLine;
  g_nIniEntryLines = found.entryLines;
  return r;
}

int IniWriteKey(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) {
  if (!ReadsBackAsWritten(section, key, value)) return kIniMalformed;
  std::string data;
  int r = LoadFile(file, data);
  if (r == kIniReadError) return r;
  const std::string entry = key + "=" + value + "\n";
  if (r == kIniCannotRead) {
    std::error_code ec;
    // A file that exists but cannot be read is not replaced by a new one.
    if (fs::exists(file, ec)) return kIniCannotRead;
    return StoreFile(file, kSectionOpen + section + kSectionClose + "\n" + entry);
  }
  IniLines lines(data);
  Found found;
  std::string old;
  r = FindKey(section, key, old, found, lines);
  if (r != kIniOk && r != kIniNoKey && r != kIniNoSection) return r;

  std::string content;
  if (r == kIniNoSection) {
    content = data;
    if (!content.empty() && content.back() != '\n') content += '\n';
    content += kSectionOpen + section + kSectionClose + "\n" + entry;
  } else {
    std::size_t insertAt, resumeAt;
    if (r == kIniOk) {
      insertAt = lines.StartOf(found.keyLine);
      resumeAt = lines.StartOf(found.keyLine + found.entryLines);
    } else {
      insertAt = resumeAt = lines.StartOf(found.sectionLine + 1);
    }
    content = data.substr(0, insertAt);
    if (!content.empty() && content.back() != '\n') content += '\n';
    content += entry;
    content += data.substr(resumeAt);
  }
  return StoreFile(file, content);
}

int IniReadKeyOk(const std::string& file, const std::string& section, const std::string& key,
                 std::string& value) {
  return IniReadKey(file, section, key, value) == kIniOk ? 1 : 0;
}

int IniWriteKeyOk(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
  return IniWriteKey(file, section, key, value) == kIniOk ? 1 : 0;
}

int IniListSections(const std::string& file, std::vector<std::string>& names) {
  std::string data;
  if (int r = LoadFile(file, data); r != kIniOk) return r;
  names.clear();
  IniLines lines(data);
  std::string line;
  while (lines.Next(line)) {
    if (!IsHeader(line)) continue;
    std::string name;
    if (lines.Cut() || !HeaderName(line, name)) return kIniMalformed;
    names.push_back(name);
  }
  return static_cast<int>(names.size());
}

int IniListKeys(const std::string& file, const std::string& section,
                std::vector<std::string>& keys) {
  std::string data;
  if (int r = LoadFile(file, data); r != kIniOk) return r;
  keys.clear();
  IniLines lines(data);
  Found found;
  if (int r = FindSection(lines, section, found); r != kIniOk) return r;
  int r = ForEachEntry(lines, found, [&](const std::string& k, const std::string&) {
    keys.push_back(k);
    return false;
  });
  if (r != kIniNoKey) return r;  // a failure; the walk only ends with "no key" otherwise
  return static_cast<int>(keys.size());
}

int CopyTextFile(const std::string& source, const std::string& destination) {
  std::string data;
  if (int r = LoadFile(source, data); r != kIniOk) return r;
  std::FILE* f = std::fopen(destination.c_str(), "wb");
  if (!f) return kIniCannotWrite;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? kIniOk : kIniWriteError;
}

}  // namespace vesko
