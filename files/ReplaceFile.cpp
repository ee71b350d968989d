#include "files/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vesko {
namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

// The file a write to the path lands in: a symbolic link's target, else the path itself.
// A link to a file that is not there yet names the file to make, as an open for writing
// through the link would; the link itself is not replaced.
fs::path ResolvedTarget(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  fs::path real = fs::canonical(target, ec);
  if (!ec) return real;
  fs::path named = target;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(named, ec)); ++hops) {
    const fs::path next = fs::read_symlink(named, ec);
    if (ec) return target;
    named = next.is_absolute() ? next : named.parent_path() / next;
  }
  // Links that go round in a circle name no file.
  return fs::is_symlink(fs::symlink_status(named, ec)) ? target : named;
}

}  // namespace

fs::path MakeSiblingTempFile(const fs::path& target, std::string* error) {
  fs::path real = ResolvedTarget(target);
  std::string pattern = real.string() + ".tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    SetError(error, "cannot create a temporary file beside " + real.string());
    return {};
  }
  ::close(fd);
  return fs::path(name.data());
}

bool RenameIntoPlace(const fs::path& temp, const fs::path& target, std::string* error) {
  fs::path real = ResolvedTarget(target);
  int fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
  bool ok = fd >= 0;
  if (!ok) SetError(error, "cannot reopen " + temp.string());
  struct stat old {};
  // mkstemp makes the file private; the replacement keeps the old file's permissions,
  // and a new file gets the usual ones.
  mode_t mode = 0666;
  if (::stat(real.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (ok && ::fchmod(fd, mode) != 0) {
    SetError(error, "cannot set the permissions of " + temp.string());
    ok = false;
  }
  if (ok && ::fsync(fd) != 0) {
    SetError(error, "cannot flush " + temp.string());
    ok = false;
  }
  if (fd >= 0) ::close(fd);
  if (ok && std::rename(temp.c_str(), real.c_str()) != 0) {
    SetError(error, "cannot rename " + temp.string() + " to " + real.string());
    ok = false;
  }
  if (!ok) {
    std::error_code ec;
    fs::remove(temp, ec);
  }
  return ok;
}

bool ReplaceFileContent(const fs::path& target, std::string_view bytes, std::string* error) {
  fs::path temp = MakeSiblingTempFile(target, error);
  if (temp.empty()) return false;
  int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0;
  if (!ok) SetError(error, "cannot open " + temp.string());
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetError(error, "cannot write " + temp.string());
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    SetError(error, "cannot write " + temp.string());
    ok = false;
  }
  if (!ok) {
    std::error_code ec;
    fs::remove(temp, ec);
    return false;
  }
  return RenameIntoPlace(temp, target, error);
}

}  // namespace vesko
