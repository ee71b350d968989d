// A fresh folder below the system's temporary folder, removed with everything in it;
// optionally the current directory while it lives.
#pragma once

#include <stdlib.h>
#include <sys/fsuid.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vesko::test {

class TempDir {
 public:
  explicit TempDir(bool enter = false) {
    std::string t = (std::filesystem::temp_directory_path() / "vesko-test-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
    if (enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // With its trailing "/".
  std::string Dir() const { return path_.string() + "/"; }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// While it lives, this thread meets files with the rights of an ordinary user (nobody):
// root's override of file modes goes with its file-system user id. Without root
// nothing changes, and the modes already bind.
class OtherUsersRights {
 public:
  OtherUsersRights() : previous_(::setfsuid(65534)) {}
  ~OtherUsersRights() { ::setfsuid(previous_); }
  OtherUsersRights(const OtherUsersRights&) = delete;
  OtherUsersRights& operator=(const OtherUsersRights&) = delete;

 private:
  int previous_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vesko::test
