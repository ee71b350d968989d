/*
 * Keeps the table of wireless devices seen in scans, formats addresses as hex text, and holds the
 * sink that wireless replies notify. Each scan result is handled under the table's mutex: the
 * named entry's miss count is reset, every other entry ages by one, stale entries are dropped, and
 * a new address is appended if there is room. The sink defaults to one that does nothing.
 */
#include "protocol/WireDevices.h"

#include <algorithm>
#include <cstdio>

namespace vesko {

WireDeviceTable g_WireDevices;
std::atomic<uint8_t> g_bWireLinkUp{0};

int BytesToHexString(const uint8_t* bytes, std::string& out, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%2.2x ", bytes[i]);
    out += hex;
  }
  return 0;
}

std::string WireAddressText(const WireAddress& address) {
  std::string text;
  BytesToHexString(address.data(), text, static_cast<unsigned>(address.size()));
  return text;
}

WireDeviceTable::Change WireDeviceTable::OnScanResult(const WireAddress& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  Change change;
  bool found = false, stale = false;
  for (std::size_t i = 0; i < count_; ++i) {
    Entry& e = entries_[i];
    if (e.address == address) {
      found = true;
      e.misses = 0;
    } else if (++e.misses > kMaxMisses) {
      stale = true;
    }
  }
  // Compacting before the append lets a full table free a slot for the new address.
  if (stale) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i)
      if (entries_[i].misses <= kMaxMisses) entries_[kept++] = entries_[i];
    for (std::size_t i = kept; i < count_; ++i) entries_[i] = Entry{};
    count_ = kept;
    change.compacted = true;
  }
  // A full table with nothing stale ignores the new address, and both change flags stay false.
  if (!found && count_ < kCapacity) {
    entries_[count_++] = Entry{address, 0};
    change.appended = true;
  }
  return change;
}

std::vector<WireDeviceTable::Entry> WireDeviceTable::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<Entry>(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count_));
}

std::size_t WireDeviceTable::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void WireDeviceTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.fill(Entry{});
  count_ = 0;
}

namespace {
class NullWireDialog : public WireDialogSink {
 public:
  void ShowLinkUp(bool) override {}
  void DevicesChanged() override {}
};
NullWireDialog g_nullWireDialog;
std::atomic<WireDialogSink*> g_wireDialog{&g_nullWireDialog};
}  // namespace

WireDialogSink& WireDialog() { return *g_wireDialog.load(); }
// A null sink puts back the do-nothing one, so WireDialog always has a sink to dereference.
void SetWireDialog(WireDialogSink* sink) { g_wireDialog.store(sink ? sink : &g_nullWireDialog); }

}  // namespace vesko
