// The test sensor's answers to the main window's communication, scan-data and
// voltage-board commands: set confirmations, the communication and baud-rate queries,
// the voltage board's version and status, the zone-data interface,
// and scans for the scan-data requests (own frames, SICK binary and text telegrams).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/sensor/ScanFrames.h"

namespace vesko::sensor {

class TestSensor;

// What the sensor reports about itself; the tests compare what the host shows with it.
struct CommReport {
  static constexpr uint32_t kIp = 0xC0A8006F;  // 192.168.0.111
  static constexpr int32_t kPort = 4001;
  static constexpr int32_t kDebugBaud = 115200;
  static constexpr int32_t kDataBaud = 921600;
  static constexpr uint8_t kCanBaud = 2;  // 500 kbit/s
  static constexpr uint32_t kCanSendId = 0x181;
  static constexpr uint32_t kCanRecvId = 0x201;
  static constexpr uint8_t kZoneInterface = 2;  // "网口"
};

// The 0xB4 payload of the communication query.
Bytes CommQueryPayload();
// The scan the sensor sends for a scan-data request, in each protocol.
Bytes RequestedOwnScan();
Bytes RequestedSickBinaryScan();
Bytes RequestedSickTextScan();

void InstallCommAnswers(TestSensor& sensor);

}  // namespace vesko::sensor
