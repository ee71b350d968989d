#include "tests/sensor/WirelessAnswers.h"

#include <algorithm>
#include <memory>

#include "tests/sensor/ScanFrames.h"

namespace vesko::sensor {

namespace {

constexpr std::size_t kPayloadAt = 10;
constexpr std::size_t kTrailer = 5;  // check byte and tail

const std::vector<Bytes> kInRange = {{0x00, 0x3A, 0x05, 0x12, 0x34}, {0x00, 0x3A, 0x05, 0x12, 0x35}};

struct Module {
  bool linked = false;
  Bytes address = Bytes(5, 0);
};

}  // namespace

void InstallWirelessAnswers(TestSensor& sensor) {
  // Only the sensor's worker thread answers, so the module needs no lock.
  auto module = std::make_shared<Module>();
  // Link: the address and 01; answered with the address and the status (0 linked, 1 the
  // device did not answer in time).
  sensor.SetAnswer(0xE7, 0, [module](const Bytes& request) {
    Bytes p = request.size() >= kPayloadAt + kTrailer ? Bytes(request.begin() + kPayloadAt, request.end() - kTrailer)
                                                       : Bytes{};
    Bytes address = p.size() >= 5 ? Bytes(p.begin(), p.begin() + 5) : Bytes(5, 0);
    const bool inRange = std::find(kInRange.begin(), kInRange.end(), address) != kInRange.end();
    if (inRange) {
      module->linked = true;
      module->address = address;
    }
    address.push_back(inRange ? 0 : 1);
    return std::vector<Bytes>{Frame(0xF7, 0, address)};
  });
  sensor.SetAnswer(0xE7, 3, [module](const Bytes&) {
    const uint8_t status = module->linked ? 0 : 1;
    module->linked = false;
    return std::vector<Bytes>{Frame(0xF7, 3, {status})};
  });
  sensor.SetAnswer(0xE8, 0, [module](const Bytes&) {
    Bytes p = {uint8_t(module->linked ? 1 : 0)};
    p.insert(p.end(), module->address.begin(), module->address.end());
    return std::vector<Bytes>{Frame(0xF8, 0, p)};
  });
  // A scan: one result per device in range.
  sensor.SetAnswer(0xE8, 4, [](const Bytes&) {
    std::vector<Bytes> replies;
    for (const Bytes& a : kInRange) replies.push_back(Frame(0xF8, 2, a));
    return replies;
  });
  sensor.SetAnswer(0xE8, 5, [module](const Bytes&) {
    return std::vector<Bytes>{Frame(0xF8, 5, {uint8_t(module->linked ? 1 : 0)})};
  });
  Bytes version = {'W', 'L', '-', '2', '.', '1'};
  version.resize(50, 0);
  sensor.SetReply(0xE8, 3, version);
}

}  // namespace vesko::sensor
