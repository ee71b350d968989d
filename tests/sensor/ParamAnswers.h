// The test sensor's answers to the parameter dialog's scan, motor and encoder-disc
// commands: set confirmations (D1, D3, D6 with result 0) and the queries (D2, D4, D7)
// in the layouts the host decodes.
#pragma once

#include <cstdint>

#include "tests/sensor/ScanFrames.h"

namespace vesko::sensor {

class TestSensor;

// What the sensor reports; the tests compare what the host shows with it.
struct ParamReport {
  static constexpr int16_t kScanStart = -4500, kScanEnd = 22500;  // hundredths of a degree
  static constexpr uint8_t kPulseWidth = 3;                      // 60 ns
  static constexpr uint8_t kTriggerMode = 2;                     // falling edge
  static constexpr uint8_t kSendEnable = 1;
  static constexpr uint16_t kBaseAngle = 90;
  static constexpr uint8_t kReceiveEnable = 1;
  static constexpr uint8_t kReceiveSource = 1;  // TX
  static constexpr int32_t kTargetSpeed = 1500;  // r/min
  static constexpr int32_t kP = 1200, kI = -35, kD = 7;
  static constexpr uint8_t kMotorReport = 1, kPwmOutput = 0;
  static constexpr uint8_t kSignalSource = 1, kSimSignal = 0, kAbnormalIrq = 1;
  static constexpr uint16_t kFallingEdges = 100, kRisingEdges = 200;
  static constexpr int32_t kEdgeCount = 360;
};

// The payloads of the queries.
Bytes ScanQueryPayload(uint8_t sub);  // D4: sub 0 everything, 1 the range, 2..7 one field
Bytes MotorQueryPayload();            // D2 / 1
Bytes EncoderQueryPayload();          // D7 / 1

void InstallParamAnswers(TestSensor& sensor);

}  // namespace vesko::sensor
