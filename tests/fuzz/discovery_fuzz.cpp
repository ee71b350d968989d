// Answers to the UDP discovery of any content and number, as the reply thread takes
// them: each device is listed once, in the order of its first sound answer, with the
// port and address of that answer, up to the limit; a new discovery starts the list
// afresh. The input is records of a length byte (0 begins a new discovery), the last
// byte of the source address and that many datagram bytes; byte 0 sets the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/Discovery.h"

namespace {

class CountingLog : public vesko::LogSink {
 public:
  void Write(vesko::LogTarget, std::string text) override {
    for (std::size_t at = 0; (at = text.find("设备MAC为：", at)) != std::string::npos; ++at) ++macLines;
  }
  int macLines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesko;
  if (size < 1) return 0;
  CountingLog log;
  NullControlSink controls;
  Discovery::Options options;
  options.maxDevices = 1 + data[0] % 8;
  // Never started: no socket, no threads; the answers come from here.
  Discovery discovery(&log, &controls, options);
  discovery.Begin();
  std::vector<DiscoveredDevice> expected;
  int shown = 0;
  for (std::size_t at = 1; at + 2 <= size;) {
    const uint8_t lengthByte = data[at];
    const std::size_t len = std::min<std::size_t>(lengthByte, size - at - 2);
    const uint32_t ip = 0x7F000000u | data[at + 1];
    // Exactly the datagram's bytes: a read past them is a fault the sanitizer reports.
    const std::vector<uint8_t> bytes(data + at + 2, data + at + 2 + len);
    const uint8_t* datagram = bytes.data();
    at += 2 + len;
    if (lengthByte == 0) {
      discovery.Begin();
      expected.clear();
      continue;
    }
    discovery.Answer(datagram, len, ip);
    if (len < 11 || datagram[0] != 0x02) continue;
    DiscoveredDevice d;
    std::copy(datagram + 1, datagram + 7, d.mac.begin());
    d.port = datagram[9] << 8 | datagram[10];
    d.ip = ip;
    if (expected.size() >= options.maxDevices ||
        std::any_of(expected.begin(), expected.end(), [&](const DiscoveredDevice& e) { return e.mac == d.mac; }))
      continue;
    expected.push_back(d);
    ++shown;
  }
  const std::vector<DiscoveredDevice> got = discovery.Devices();
  if (got.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i].mac != expected[i].mac || got[i].ip != expected[i].ip || got[i].port != expected[i].port) std::abort();
  if (log.macLines != shown) std::abort();
  return 0;
}
