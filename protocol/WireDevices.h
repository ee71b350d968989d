// The wireless module's view of the world: the devices it found in range, whether it
// reports a link to one, and what the wireless dialog shows of them.
//
// The command-reply thread writes the table (scan results); the wireless dialog lists it
// on the GUI thread from a snapshot. The table is locked, so a listing never sees an
// entry half-written.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vesko {

using WireAddress = std::array<uint8_t, 5>;

// Appends each byte as "%2.2x " (two lower-case hex digits and a blank) to out; 0.
int BytesToHexString(const uint8_t* bytes, std::string& out, unsigned count);
// The address as the dialog lists it: "00 3a 05 12 34 " (with the blank after each byte).
std::string WireAddressText(const WireAddress& address);

class WireDeviceTable {
 public:
  static constexpr std::size_t kCapacity = 100;
  // An entry not named by this many scan results in a row is dropped.
  static constexpr uint16_t kMaxMisses = 200;

  struct Entry {
    WireAddress address{};
    uint16_t misses = 0;  // scan results since the entry was last named
    bool operator==(const Entry&) const = default;
  };
  struct Change {
    bool compacted = false;  // stale entries left; the rest moved down
    bool appended = false;   // the address is new and was stored at the end
  };

  // One scan result naming a device in range.
  Change OnScanResult(const WireAddress& address);
  std::vector<Entry> Snapshot() const;
  std::size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::array<Entry, kCapacity> entries_{};
  std::size_t count_ = 0;
};

// Devices seen in range since the program started; never cleared.
extern WireDeviceTable g_WireDevices;
// 1 while the module reports a link to a device.
extern std::atomic<uint8_t> g_bWireLinkUp;

// What the wireless replies change in the open wireless dialog beyond text: its two
// link buttons and its device list. The dialog's window side installs the one sink
// (posting to the GUI thread, where the dialog is looked up again); the replies call it
// only while g_bWireDlgOpen is 1.
class WireDialogSink {
 public:
  virtual ~WireDialogSink() = default;
  // "连接" enabled while no link is up, "断开连接" the opposite.
  virtual void ShowLinkUp(bool linkUp) = 0;
  // The device table changed: list it again.
  virtual void DevicesChanged() = 0;
};
WireDialogSink& WireDialog();
void SetWireDialog(WireDialogSink* sink);

// Controls of the wireless dialog (template 103).
namespace wire {
enum : int {
  kBtnConnect = 1440,
  kEditLinkedAddress = 1477,
  kEditDeviceId = 1478,
  kBtnDisconnect = 1479,
  kListDevices = 1480,
};
}  // namespace wire

}  // namespace vesko
