#include "tests/sensor/CommAnswers.h"

#include <cstring>
#include <string_view>

#include "console/MainCommands.h"
#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

namespace {

constexpr std::size_t kScanPoints = 541;

Bytes Be32(uint32_t v) {
  Bytes b;
  PutBe32(b, v);
  return b;
}

// A set request confirmed: the reply command, the same sub-command, status 0.
void Confirm(TestSensor& sensor, uint8_t cmd, std::initializer_list<uint8_t> subs) {
  for (uint8_t sub : subs) sensor.SetReply(cmd, sub, {0});
}

}  // namespace

Bytes CommQueryPayload() {
  Bytes p = Be32(CommReport::kIp);
  PutBe32(p, uint32_t(CommReport::kPort));
  PutBe32(p, uint32_t(CommReport::kDebugBaud));
  p.push_back(CommReport::kCanBaud);
  PutBe32(p, CommReport::kCanSendId);
  PutBe32(p, CommReport::kCanRecvId);
  return p;
}

Bytes RequestedOwnScan() { return OwnScanFrame(-4500, 0, SampleDistances(kScanPoints)); }
Bytes RequestedSickBinaryScan() { return SickBinaryTelegram(-450000, 5000, SampleDistances(kScanPoints)); }
Bytes RequestedSickTextScan() { return SickTextTelegram(uint32_t(-450000), 5000, SampleDistances(kScanPoints)); }

void InstallCommAnswers(TestSensor& sensor) {
  // Communication settings and serial baud rates.
  Confirm(sensor, 0xA3, {1, 2, 3, 4, 5, 6});
  sensor.SetReply(0xA4, 0, CommQueryPayload());
  Confirm(sensor, 0xA7, {1, 2});
  sensor.SetReply(0xA8, 1, Be32(uint32_t(CommReport::kDebugBaud)));
  sensor.SetReply(0xA8, 2, Be32(uint32_t(CommReport::kDataBaud)));

  // The sensor's own scan-data request (the scan-range query is the parameter
  // dialog's answer too: tests/sensor/ParamAnswers.cpp).
  sensor.SetAnswer(0xC5, 1, [](const Bytes&) { return std::vector<Bytes>{RequestedOwnScan()}; });

  // Voltage board: target voltage, report mode, control mode and link monitoring; its
  // version (30 characters, NUL-padded); its parameters come as a status frame: APD
  // 12.5 V, PLD 5 V, chip 45 °C, APD 40 °C.
  Confirm(sensor, 0xCB, {1, 3, 4});
  Bytes version(30, 0);
  constexpr std::string_view kBoardVersion = "VB1.2.0";
  std::memcpy(version.data(), kBoardVersion.data(), kBoardVersion.size());
  sensor.SetReply(0xCC, 3, version);
  sensor.SetAnswer(0xCC, 4, [](const Bytes&) {
    Bytes status = Be32(12500);
    PutBe32(status, 5000);
    PutBe16(status, 45);
    PutBe16(status, 40);
    return std::vector<Bytes>{Frame(0xDC, 1, status)};
  });

  // The zone-detection data interface.
  sensor.SetReply(0xE3, 3, {0});
  sensor.SetReply(0xE4, 3, {CommReport::kZoneInterface});

  // The SICK-family scan-data requests, answered in their own family.
  sensor.SetTelegramAnswer(Bytes(kSickBinaryScanRequest.begin(), kSickBinaryScanRequest.end()),
                           [](const Bytes&) { return std::vector<Bytes>{RequestedSickBinaryScan()}; });
  sensor.SetTelegramAnswer(Bytes(kSickTextScanRequest.begin(), kSickTextScanRequest.end()),
                           [](const Bytes&) { return std::vector<Bytes>{RequestedSickTextScan()}; });
}

}  // namespace vesko::sensor
