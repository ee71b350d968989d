#include "link/PortList.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <system_error>

#include "protocol/ReplyContext.h"

namespace vesko {

namespace fs = std::filesystem;

namespace {

constexpr int kParentsSearched = 6;  // from the tty's device up to its USB device

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The name split into its prefix and the number it ends with (-1 without one).
std::pair<std::string, long> SortKey(const std::string& name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const std::string tail = name.substr(digits).substr(0, 9);
  return {name.substr(0, digits), tail.empty() ? -1 : std::stol(tail)};
}

bool Busy(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

}  // namespace

int EnumerateSerialPorts(std::vector<SerialPortInfo>& ports, bool busyCheck, const std::string& sysRoot) {
  ports.clear();
  const fs::path classDir = fs::path(sysRoot) / "class" / "tty";
  std::error_code ec;
  fs::directory_iterator it(classDir, ec);
  if (ec) {
    errno = ec.value();
    return -1;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path tty = it->path();
    const fs::path device = tty / "device";
    if (!Exists(device)) continue;  // virtual terminals, pseudo-terminals
    // A legacy UART slot without hardware reports type 0 (unknown).
    if (Exists(tty / "type") && FirstLine(tty / "type") == "0") continue;
    SerialPortInfo info;
    // sysfs writes the "/" of a node in a folder of /dev as "!" (usb!ttyUSB5 is
    // /dev/usb/ttyUSB5); the port is named, and opened, by its node.
    info.portName = tty.filename().string();
    std::replace(info.portName.begin(), info.portName.end(), '!', '/');
    info.portName.erase(0, info.portName.find_first_not_of('/'));  // a node right in /dev
    info.devicePath = "/dev/" + info.portName;
    fs::path at = fs::canonical(device, ec);
    for (int up = 0; !ec && up < kParentsSearched && at.has_relative_path(); ++up, at = at.parent_path()) {
      // The first USB device on the way up is the adapter: without a product string of
      // its own it is named by its driver below, not after the hub it hangs on.
      const bool usbDevice = Exists(at / "idVendor"), product = Exists(at / "product");
      if (usbDevice || product) {
        if (product) info.description = FirstLine(at / "product");
        info.isUsb = usbDevice;
        break;
      }
    }
    ec.clear();
    if (info.description.empty()) {
      const fs::path driver = fs::read_symlink(device / "driver", ec);
      info.description = ec ? info.portName : driver.filename().string();
      ec.clear();
    }
    info.friendlyName = info.description + " (" + info.portName + ")";
    if (busyCheck && Busy(info.devicePath)) continue;
    ports.push_back(std::move(info));
  }
  return int(ports.size());
}

void SortPortList(std::vector<std::string>& names, std::vector<std::string>& descriptions) {
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return SortKey(names[a]) < SortKey(names[b]); });
  std::vector<std::string> n, d;
  for (std::size_t i : order) {
    n.push_back(names[i]);
    d.push_back(descriptions[i]);
  }
  names.swap(n);
  descriptions.swap(d);
}

SerialPortList::SerialPortList(std::string sysRoot, LogSink* log) : sysRoot_(std::move(sysRoot)), log_(log) {}

SerialPortList::Fill SerialPortList::FillSerialPortCombo() {
  std::vector<SerialPortInfo> ports;
  const int found = EnumerateSerialPorts(ports, false, sysRoot_);
  if (found < 0) {
    if (!failing_)
      (log_ ? *log_ : AppLog())
          .Write(LogTarget::Main, Format("Could not read the serial ports in %s/class/tty. (err=%x)\n", sysRoot_.c_str(), errno));
    failing_ = true;
    return Fill::Failed;
  }
  failing_ = false;
  if (found == 0) return Fill::NoPorts;
  if (built_ && found_ == std::size_t(found)) return Fill::Unchanged;
  found_ = std::size_t(found);
  names_.clear();
  descriptions_.clear();
  for (const auto& p : ports) {
    names_.push_back(p.portName);
    descriptions_.push_back(p.description);
  }
  SortPortList(names_, descriptions_);
  if (names_.size() > kMaxPorts) {
    names_.resize(kMaxPorts);
    descriptions_.resize(kMaxPorts);
  }
  entries_.clear();
  for (std::size_t i = 0; i < names_.size(); ++i) entries_.push_back(names_[i] + " #" + descriptions_[i]);
  built_ = true;
  return Fill::Rebuilt;
}

}  // namespace vesko
