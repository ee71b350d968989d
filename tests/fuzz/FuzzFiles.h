// Files the fuzz targets hand to code that reads and writes by path, made so that a run
// leaves nothing in the temporary folder: a file is unlinked as soon as it is made and
// reached by its descriptor's name, so not even a crash or a timeout leaves it; a
// folder, for code that writes beside its file, lives for one input.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/MeExcelBook.h"

namespace vesko::fuzz {

// A file of no name: "/proc/self/fd/N" opens it again (for writing too, which truncates
// it) as long as the process lives.
class UnlinkedFile {
 public:
  UnlinkedFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesko-fuzz-XXXXXX").string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) std::abort();
    ::unlink(pattern.c_str());
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~UnlinkedFile() { ::close(fd_); }
  UnlinkedFile(const UnlinkedFile&) = delete;
  UnlinkedFile& operator=(const UnlinkedFile&) = delete;

  const std::string& Path() const { return path_; }
  // Replaces the content.
  void Write(const uint8_t* data, size_t size) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    for (size_t at = 0; at < size;) {
      ssize_t n = ::pwrite(fd_, data + at, size - at, static_cast<off_t>(at));
      if (n <= 0) std::abort();
      at += static_cast<size_t>(n);
    }
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// A fresh folder below the temporary folder, removed with its content when it goes (a
// crash on the way leaves it behind).
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesko-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The workbook file either is refused by the reader or gives a workbook of at least one
// sheet that the writer takes (a sheet name Excel refuses may fail the save).
inline void ReadThenWrite(const std::string& path) {
  static UnlinkedFile out;
  vesko::xlsx::Book book;
  std::string error;
  if (!vesko::xlsx::ReadXlsx(path, book, error)) return;
  if (book.sheets.empty()) std::abort();
  vesko::xlsx::WriteXlsx(out.Path(), book, error);
}

}  // namespace vesko::fuzz
