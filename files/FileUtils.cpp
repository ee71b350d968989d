#include "files/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/ReplaceFile.h"
#include "platform/FileDialogs.h"

namespace vesko {

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Whether a file can be made in the folder: tried, not guessed from permission bits
// (which say yes to root on any folder).
bool CanWriteIn(const std::string& dir) {
  std::string probe = WithSlash(dir) + ".vesko-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// The user's home: HOME, else (a program started without it, from a service or "env -i")
// the account's own home where it is there. "" when there is none: recordings then go
// below /tmp, which the system empties.
std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return {};
  std::error_code ec;
  return fs::is_directory(found->pw_dir, ec) ? found->pw_dir : std::string();
}

// ---- profile files ----

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The file's lines; a missing file has none. False when the file is there but cannot be
// read whole: a write must not make it anew from the lines that were read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

// The section header's name, or false when the line is no header.
bool SectionOf(const std::string& line, std::string* name) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  const auto close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key of an entry line, or false for comments and lines without "=".
bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  const auto eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) *value = Trim(t.substr(eq + 1));
  return true;
}

struct ProfileSpot {
  int section = -1;      // line of the header
  int sectionEnd = -1;   // one past the last non-empty line of the section
  int key = -1;          // line of the entry
  std::string value;
};

ProfileSpot FindKey(const std::vector<std::string>& lines, const std::string& wantedSection,
                    const std::string& wantedKey) {
  // Names are read from the file trimmed; so are the names asked for.
  const std::string section = Trim(wantedSection), key = Trim(wantedKey);
  ProfileSpot spot;
  for (int i = 0; i < int(lines.size()); ++i) {
    std::string name;
    if (SectionOf(lines[i], &name)) {
      if (spot.section >= 0) break;  // the next section
      if (SameText(name, section)) {
        spot.section = i;
        spot.sectionEnd = i + 1;
      }
      continue;
    }
    if (spot.section < 0) continue;
    if (!Trim(lines[i]).empty()) spot.sectionEnd = i + 1;
    std::string k, v;
    if (spot.key < 0 && KeyOf(lines[i], &k, &v) && SameText(k, key)) {
      spot.key = i;
      spot.value = v;
    }
  }
  return spot;
}

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// Writes the lines to a temporary file beside the file and puts it in the file's place;
// a profile that is a link is written where the link points, and the link stays.
bool WriteLinesOver(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return ReplaceFileContent(path, text);
}

}  // namespace

// ---- construction ----

FileUtils::FileUtils() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::current_path(ec) / "vesko";
  exePath_ = exe.string();
  appDir_ = exePath_.substr(0, exePath_.rfind('/') + 1);
}

FileUtils::FileUtils(std::string appDir) : appDir_(WithSlash(Normalize(appDir))) {
  std::error_code ec;
  exePath_ = fs::read_symlink("/proc/self/exe", ec).string();
}

FileUtils::~FileUtils() { CloseFile(); }

std::string FileUtils::Normalize(const std::string& name) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  return n;
}

std::string FileUtils::Resolve(const std::string& name, bool relative) const {
  return relative ? appDir_ + Normalize(name) : Normalize(name);
}

// ---- opening and closing ----

void FileUtils::MakeFoldersFor(const std::string& name, bool relative) const {
  // The name's own parents, wherever it points. (CreateDirs would take a last part
  // without a dot for a folder, making a folder in the file's place, and leave out a
  // folder with a dot in its name.)
  const fs::path parent = fs::path(Resolve(name, relative)).parent_path();
  std::error_code ec;
  if (!parent.empty()) fs::create_directories(parent, ec);
}

bool FileUtils::OpenForWrite(const std::string& name, bool relative, bool append) {
  CloseFile();
  MakeFoldersFor(name, relative);
  const std::string path = Resolve(name, relative);
  const bool keep = append && FileExists(path, false);
  const int flags = O_WRONLY | O_CLOEXEC | (keep ? O_APPEND : (O_CREAT | O_TRUNC));
  do {
    fd_ = ::open(path.c_str(), flags, 0644);
  } while (fd_ < 0 && errno == EINTR);
  return fd_ >= 0;
}

bool FileUtils::OpenFileForWrite(const std::string& name, bool relative, bool append) {
  return OpenForWrite(name, relative, append);
}

bool FileUtils::OpenArchiveForWrite(const std::string& name, bool relative, bool append) {
  if (!OpenForWrite(name, relative, append)) return false;
  archive_ = std::make_unique<Archive>();
  archive_->storing = true;
  return true;
}

bool FileUtils::CreateArchiveForWrite(const std::string& name, bool relative) {
  CloseFile();
  MakeFoldersFor(name, relative);
  const std::string path = Resolve(name, relative);
  do {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return false;
  archive_ = std::make_unique<Archive>();
  archive_->storing = true;
  return true;
}

bool FileUtils::OpenArchiveForRead(const std::string& name, bool relative) {
  CloseFile();
  const std::string path = Resolve(name, relative);
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return false;
  archive_ = std::make_unique<Archive>();
  archive_->buffer.resize(kArchiveBuffer);
  return true;
}

bool FileUtils::FlushArchive() {
  if (!archive_) return true;
  if (!archive_->storing) {
    // Bytes read ahead: the file position goes back to where the caller is.
    const std::size_t ahead = archive_->end - archive_->pos;
    archive_->pos = archive_->end = 0;
    return ahead == 0 || ::lseek(fd_, -off_t(ahead), SEEK_CUR) >= 0;
  }
  return true;  // a storing archive hands every write to the file within the call
}

bool FileUtils::CloseArchive() {
  if (!archive_) return true;
  bool ok = FlushArchive();
  archive_.reset();
  if (fd_ >= 0) {
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
  }
  return ok;
}

bool FileUtils::CloseFile() {
  if (archive_) return CloseArchive();
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

// ---- reading and writing ----

bool FileUtils::WriteAll(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // ENOSPC, EIO ...: the caller learns that bytes are lost
    p += n;
    count -= std::size_t(n);
  }
  return true;
}

bool FileUtils::WriteArchive(const void* bytes, std::size_t count) {
  if (fd_ < 0 || !archive_ || !archive_->storing) return false;
  return WriteAll(bytes, count);
}

bool FileUtils::WriteToFile(const void* bytes, std::size_t count) {
  if (fd_ < 0 || (archive_ && !archive_->storing)) return false;
  return WriteAll(bytes, count);
}

std::size_t FileUtils::ReadArchive(void* buffer, std::size_t count) {
  if (fd_ < 0 || !archive_ || archive_->storing) return 0;
  Archive& a = *archive_;
  auto* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (a.pos == a.end) {
      ssize_t n;
      do {
        n = ::read(fd_, a.buffer.data(), a.buffer.size());
      } while (n < 0 && errno == EINTR);
      if (n <= 0) break;
      a.pos = 0;
      a.end = std::size_t(n);
    }
    const std::size_t take = std::min(count - done, a.end - a.pos);
    std::memcpy(out + done, a.buffer.data() + a.pos, take);
    a.pos += take;
    done += take;
  }
  return done;
}

int64_t FileUtils::GetFileLength() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

int FileUtils::SeekFile(int64_t offset, int origin) {
  if (fd_ < 0) return -1;
  // First the archive (its read-ahead given back), then the move: bytes are never put
  // at the new position by mistake.
  if (!FlushArchive()) return -1;
  return ::lseek(fd_, off_t(offset), origin) < 0 ? -1 : 0;
}

// ---- folders and files ----

bool FileUtils::CreateDirs(const std::string& path) const {
  const std::string n = Normalize(path);
  std::error_code ec;
  if (!path.empty() && path[0] == '/') {
    const fs::path parent = fs::path(n).parent_path();
    if (parent.empty() || parent == parent.root_path()) return false;
    fs::create_directories(parent, ec);
    return true;
  }
  std::vector<std::string> parts;
  SplitString(n, parts, "/", ".");
  if (parts.empty()) return false;
  std::string dir = appDir_.empty() ? std::string(".") : appDir_.substr(0, appDir_.size() - 1);
  for (const std::string& part : parts) {
    dir += "/" + part;
    if (!DirExists(dir)) fs::create_directory(dir, ec);
  }
  return true;
}

bool FileUtils::DirExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(Normalize(path), ec);
}

bool FileUtils::FileExists(const std::string& name, bool relative) const {
  std::error_code ec;
  return fs::exists(Resolve(name, relative), ec);
}

bool FileUtils::RemoveFile(const std::string& name, bool relative) const {
  const std::string path = Resolve(name, relative);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec)) || fs::is_directory(path, ec)) return false;
  return fs::remove(path, ec);
}

bool FileUtils::CopyFileTo(const std::string& source, const std::string& target, bool failIfExists,
                           bool relative) const {
  if (!FileExists(source, relative)) return false;
  MakeFoldersFor(target, relative);
  std::error_code ec;
  const auto how = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  return fs::copy_file(Resolve(source, relative), Resolve(target, relative), how, ec);
}

void FileUtils::SplitString(const std::string& text, std::vector<std::string>& list, const std::string& separators,
                            const std::string& excluded) {
  list.clear();
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto at = text.find_first_of(separators, start);
    const std::string run = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!run.empty() && (excluded.empty() || run.find(excluded) == std::string::npos)) list.push_back(run);
    if (at == std::string::npos) break;
    start = at + 1;
  }
}

// ---- profile files ----

bool FileUtils::WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                                   const std::string& file) const {
  // A line break would plant lines of its own (headers, entries) in the file, a key that
  // reads as a header would end the section there, and a "]" in the section's name would
  // make its header name another section: such writes are refused.
  if ((section + key + value).find('\n') != std::string::npos) return false;
  // Nor is a key with "=", which would read as another key with the rest in its value,
  // or one that would read as a comment.
  if (const std::string k = Trim(key); !k.empty() && (k[0] == '[' || k[0] == ';')) return false;
  if (key.find('=') != std::string::npos) return false;
  if (section.find(']') != std::string::npos) return false;
  const std::string path = appDir_ + Normalize(file);
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  const ProfileSpot spot = FindKey(lines, section, key);
  const std::string entry = key + "=" + value;
  if (spot.key >= 0) {
    lines[spot.key] = entry;
  } else if (spot.section >= 0) {
    lines.insert(lines.begin() + spot.sectionEnd, entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return WriteLinesOver(path, lines);
}

bool FileUtils::WriteProfileInt(const std::string& section, const std::string& key, int value,
                                const std::string& file) const {
  MakeFoldersFor(file, true);
  return WriteProfileString(section, key, std::to_string(value), file);
}

std::string FileUtils::GetProfileString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue, const std::string& file) const {
  std::vector<std::string> lines;
  ReadLines(appDir_ + Normalize(file), lines);
  const ProfileSpot spot = FindKey(lines, section, key);
  return spot.key >= 0 ? Unquote(spot.value) : Trim(defaultValue);
}

int FileUtils::GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                             const std::string& file) const {
  std::vector<std::string> lines;
  ReadLines(appDir_ + Normalize(file), lines);
  const ProfileSpot spot = FindKey(lines, section, key);
  if (spot.key < 0) return defaultValue;
  const long v = std::strtol(Unquote(spot.value).c_str(), nullptr, 10);
  return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// ---- path helpers ----

std::string FileUtils::GetFileName(const std::string& path) {
  const auto at = path.find_last_of("\\/");
  if (at == std::string::npos || at == 0) return {};
  return path.substr(at + 1);
}

std::string FileUtils::GetFileExt(const std::string& path) {
  const auto at = path.rfind('.');
  if (at == std::string::npos || at == 0) return {};
  return path.substr(at);
}

// ---- dialogs ----

std::string FileUtils::SelectFile(bool open, const char* filter, const std::string& title, const std::string& folder,
                                  const std::string& defaultName) {
  const FileRequest request{filter ? filter : kDefaultFilter, title, Normalize(folder), defaultName};
  return open ? AppFileDialogs().OpenFile(request) : AppFileDialogs().SaveFile(request);
}

void FileUtils::SelectFiles(std::vector<std::string>& list, const char* filter, const std::string& title,
                            const std::string& folder) {
  list.clear();
  for (std::string& path : AppFileDialogs().OpenFiles({filter ? filter : kDefaultFilter, title, Normalize(folder), {}}))
    if (!path.empty()) list.push_back(std::move(path));
}

std::string FileUtils::BrowseForFolder(const std::string& title) {
  return WithSlash(AppFileDialogs().BrowseFolder(title));
}

std::string FileUtils::GetFileVersion(const std::string&) { return {}; }

// ---- the data folder ----

std::string FileUtils::DataDirFor(const std::string& appDir) {
  if (!appDir.empty() && CanWriteIn(appDir)) return WithSlash(appDir);
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const std::string home = HomeDir(); !home.empty()) {
    base = home + "/.local/share";
  } else {
    base = "/tmp";
  }
  return WithSlash(base) + "vesko/";
}

std::string FileUtils::GetDataDir() { return DataDirFor(FileUtils().GetAppDir()); }

}  // namespace vesko
