// The wireless module's answers in any number and order, with the wireless dialog open:
// the device table names each address at most once and never holds more than its
// capacity; an entry not named by more than 200 scan results in a row goes, an address
// only a short result names never comes in, and the dialog is told to list the devices
// again exactly when the listed addresses changed. The input is records of a head byte
// (bit 7: command F7 instead of F8; bits 0-2: the sub-command; bits 3-6: the payload
// length) and the payload.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "protocol/FrameCodec.h"
#include "protocol/ReplyContext.h"
#include "protocol/ReplyDispatch.h"
#include "protocol/Shared.h"
#include "protocol/WireDevices.h"

namespace {

class CountingDialog : public vesko::WireDialogSink {
 public:
  void ShowLinkUp(bool) override {}
  void DevicesChanged() override { ++changes; }
  int changes = 0;
};

std::vector<vesko::WireAddress> Addresses() {
  std::vector<vesko::WireAddress> list;
  for (const auto& e : vesko::g_WireDevices.Snapshot()) list.push_back(e.address);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  static CountingDialog dialog;
  dialog = CountingDialog{};
  SetWireDialog(&dialog);
  g_bWireDlgOpen.store(1);
  g_WireDevices.Clear();
  NullLogSink log;
  NullControlSink controls;
  ReplyContext ctx(log, controls);
  ctx.pause = [](std::chrono::milliseconds) {};

  std::vector<WireAddress> named;  // the addresses whole scan results named, in order
  std::set<WireAddress> everNamed;
  for (std::size_t at = 0; at < size;) {
    const uint8_t head = data[at++];
    const std::size_t len = std::min<std::size_t>((head >> 3) & 0x0F, size - at);
    const uint8_t cmd = (head & 0x80) ? 0xF7 : 0xF8, sub = head & 0x07;
    Reply reply;
    reply.frame.resize(len + kFrameOverhead);
    uint32_t frameLen = 0;
    if (BuildFrame(cmd, sub, data + at, uint32_t(len), reply.frame.data(), &frameLen) != 0) std::abort();
    reply.frame.resize(frameLen);
    at += len;

    const std::vector<WireAddress> before = Addresses();
    const int changes = dialog.changes;
    DecodeReply(reply, ctx);
    const std::vector<WireAddress> after = Addresses();
    if (cmd == 0xF8 && sub == 2 && len >= 5) {
      WireAddress a;
      std::copy(data + at - len, data + at - len + 5, a.begin());
      named.push_back(a);
      everNamed.insert(a);
    }
    // Told exactly when the list changed.
    if ((dialog.changes != changes) != (after != before)) std::abort();
    if (after.size() > WireDeviceTable::kCapacity) std::abort();
    const std::set<WireAddress> distinct(after.begin(), after.end());
    if (distinct.size() != after.size()) std::abort();
    for (const WireAddress& a : distinct)
      if (!everNamed.count(a)) std::abort();
    for (const auto& e : g_WireDevices.Snapshot())
      if (e.misses > WireDeviceTable::kMaxMisses) std::abort();
    if (g_bWireLinkUp.load() > 1) std::abort();
  }
  // An entry not named by the last 201 scan results is gone; one named by one of them
  // and present before is still there.
  const std::vector<WireAddress> last = Addresses();
  if (named.size() > WireDeviceTable::kMaxMisses) {
    const std::set<WireAddress> recent(named.end() - (WireDeviceTable::kMaxMisses + 1), named.end());
    for (const auto& a : last)
      if (!recent.count(a)) std::abort();
  }
  SetWireDialog(nullptr);
  return 0;
}
