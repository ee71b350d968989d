/*
 * Builds the parameter dialog's query payloads big-endian from ParamReport and installs them on a
 * test sensor, with zero-status confirmations for every set sub-command.
 */
#include "tests/sensor/ParamAnswers.h"

#include "tests/sensor/TestSensor.h"

namespace vesko::sensor {

// Sub 0 gives every field in 11 bytes: the range (4), then one byte each except the 2-byte base
// angle; sub 1 stops after the range; 2 to 7 give one field each; any other sub gives an empty
// payload.
Bytes ScanQueryPayload(uint8_t sub) {
  using R = ParamReport;
  Bytes b;
  if (sub <= 1) {
    PutBe16(b, uint16_t(R::kScanStart));
    PutBe16(b, uint16_t(R::kScanEnd));
    if (sub == 1) return b;
  }
  if (sub == 0 || sub == 2) b.push_back(R::kPulseWidth);
  if (sub == 0 || sub == 3) b.push_back(R::kTriggerMode);
  if (sub == 0 || sub == 4) b.push_back(R::kSendEnable);
  if (sub == 0 || sub == 5) PutBe16(b, R::kBaseAngle);
  if (sub == 0 || sub == 6) b.push_back(R::kReceiveEnable);
  if (sub == 0 || sub == 7) b.push_back(R::kReceiveSource);
  return b;
}

Bytes MotorQueryPayload() {
  using R = ParamReport;
  Bytes b;
  // Signed values go as two's complement, so kI = -35 becomes FF FF FF DD; the payload is 18 bytes
  // in all.
  for (int32_t v : {R::kTargetSpeed, R::kP, R::kI, R::kD}) PutBe32(b, uint32_t(v));
  b.push_back(R::kMotorReport);
  b.push_back(R::kPwmOutput);
  return b;
}

Bytes EncoderQueryPayload() {
  using R = ParamReport;
  Bytes b = {R::kSignalSource, R::kSimSignal, R::kAbnormalIrq};
  PutBe16(b, R::kFallingEdges);
  PutBe16(b, R::kRisingEdges);
  return b;
}

void InstallParamAnswers(TestSensor& sensor) {
  // Set commands: motor (C1), scan (C3) and encoder disc (C6), each confirmed.
  for (uint8_t sub = 1; sub <= 7; ++sub) {
    sensor.SetReply(0xC1, sub, {0});
    sensor.SetReply(0xC3, sub, {0});
  }
  for (uint8_t sub = 1; sub <= 4; ++sub) sensor.SetReply(0xC6, sub, {0});
  // Queries.
  sensor.SetReply(0xC2, 1, MotorQueryPayload());
  for (uint8_t sub = 0; sub <= 7; ++sub) sensor.SetReply(0xC4, sub, ScanQueryPayload(sub));
  sensor.SetReply(0xC7, 1, EncoderQueryPayload());
  Bytes count;
  PutBe32(count, uint32_t(ParamReport::kEdgeCount));
  sensor.SetReply(0xC7, 2, count);
}

}  // namespace vesko::sensor
