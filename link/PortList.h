// The serial ports present, as the connection panel lists them in combo 1083: each as
// "NAME #description" (ttyUSB0 #USB2.0-Serial; NAME is the node's path below /dev),
// sorted by the number at the end of the name within each prefix, at most 20. Ports
// are found in sysfs (class/tty): a port without a device behind it is not listed, nor
// a legacy UART the kernel reserves without hardware (type 0); the description is the
// USB product string where there is one, else the driver's name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/LogSink.h"

namespace vesko {

struct SerialPortInfo {
  std::string devicePath;    // what to open: /dev/ttyUSB0
  std::string portName;      // ttyUSB0; usb/ttyUSB5 for /dev/usb/ttyUSB5
  std::string friendlyName;  // USB2.0-Serial (ttyUSB0)
  bool isUsb = false;
  std::string description;   // USB2.0-Serial
};

// Fills ports from sysRoot (normally "/sys"). Returns their number, or -1 when the
// tty class cannot be read (errno set). With busyCheck, ports that cannot be opened
// now are left out.
int EnumerateSerialPorts(std::vector<SerialPortInfo>& ports, bool busyCheck, const std::string& sysRoot = "/sys");

// Sorts names (with their descriptions) by prefix, then by the number at the end.
void SortPortList(std::vector<std::string>& names, std::vector<std::string>& descriptions);

class SerialPortList {
 public:
  static constexpr std::size_t kMaxPorts = 20;

  enum class Fill {
    NoPorts,    // none found: the combo keeps what it shows
    Unchanged,  // as many ports as last time: the combo keeps the operator's choice
    Rebuilt,    // Entries() changed: refill the combo, select the first entry
    Failed,     // the enumeration failed (logged once until it works again)
  };

  explicit SerialPortList(std::string sysRoot = "/sys", LogSink* log = nullptr);
  // The start-up fill and each timer tick while no link is up.
  Fill FillSerialPortCombo();
  // "NAME #description", in list order.
  const std::vector<std::string>& Entries() const { return entries_; }
  const std::vector<std::string>& Names() const { return names_; }
  bool Built() const { return built_; }

 private:
  std::string sysRoot_;
  LogSink* log_;
  bool built_ = false;
  bool failing_ = false;
  std::size_t found_ = 0;
  std::vector<std::string> names_, descriptions_, entries_;
};

// The drop-down's width in pixels when the list is rebuilt.
inline constexpr int kPortListDropWidth = 280;

}  // namespace vesko
