// The sensor's settings as it last reported them or as the console last sent them.
// The command-reply thread writes them while the console, the connect code and the
// connection thread read them: each one is an atomic, so no read is ever torn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Shared.h"  // g_nDataProtocol lives there

namespace vesko {

// An IPv4 address kept as one atomic word, so the four fields are always read together.
class DeviceIpSetting {
 public:
  // Host order: 192.168.0.111 is 0xC0A8006F.
  void Store(uint32_t address) { address_.store(address); }
  // First field first.
  void Store(const std::array<uint8_t, 4>& fields);
  uint32_t Load() const { return address_.load(); }
  std::array<uint8_t, 4> Fields() const;
  // "a.b.c.d"
  std::string Text() const;

 private:
  std::atomic<uint32_t> address_{0};
};

// Basic configuration.
extern std::atomic<uint8_t> g_byProtocolType;     // data protocol the sensor reports: 0 own, 1 SICK-BIN, 2 SICK-ASCII
extern std::atomic<uint8_t> g_byTransferMode;     // 0 active, 1 passive
extern std::atomic<int32_t> g_nUploadInterval;    // ms
extern std::atomic<float> g_fScanStart;           // degrees
extern std::atomic<float> g_fScanEnd;             // degrees
extern std::atomic<uint8_t> g_byTimestampEnable;  // 0 off, 1 on
extern std::atomic<uint8_t> g_byReportChannel;    // 0 network, 1 serial port, 2 CAN

// Communication.
extern DeviceIpSetting g_DeviceIp;
extern std::atomic<int32_t> g_nDevicePort;
extern std::atomic<int32_t> g_nDebugSerialBaud;
extern std::atomic<int32_t> g_nDataSerialBaud;
extern std::atomic<uint8_t> g_byCanBaud;  // 0 125 kbit/s, 1 250, 2 500, 3 1000
extern std::atomic<uint32_t> g_nCanSendId;
extern std::atomic<uint32_t> g_nCanRecvId;

// Laser and scan.
extern std::atomic<uint8_t> g_byPulseWidth;      // code 1..15, units of 20 ns
extern std::atomic<uint8_t> g_byTriggerMode;     // 1 rising, 2 falling, 3 both edges
extern std::atomic<uint8_t> g_bySendEnable;      // emission: 0 off, 1 on
extern std::atomic<uint16_t> g_wBaseAngle;       // reset base angle
extern std::atomic<uint8_t> g_byReceiveEnable;   // receive interrupt: 0 off, 1 on

// The motor target speed the console last sent (r/min), so the confirmation of a
// target-speed set can refresh the period of one revolution.
void NoteSentTargetSpeed(int32_t speed);
std::optional<int32_t> SentTargetSpeed();
// The variable behind both, for the target-speed command to store into.
std::atomic<int64_t>& SentTargetSpeedValue();

// Calibration values.
extern std::atomic<int32_t> g_nInherentDist[4];   // cm
extern std::atomic<int32_t> g_nInherentErrTemp;
extern std::atomic<int32_t> g_nBaseTemp;          // °C
extern std::atomic<uint32_t> g_nBaseVoltage;      // mV
extern std::atomic<uint8_t> g_byPulseComp;
extern std::atomic<uint8_t> g_byTempComp;
extern std::atomic<uint8_t> g_byAutoHeat;
extern std::atomic<int16_t> g_nHeatStartTemp;     // °C
extern std::atomic<int16_t> g_nHeatStopTemp;      // °C
extern std::atomic<uint8_t> g_byEchoMode;         // 0 automatic, 1..4 forced
extern std::atomic<int32_t> g_nInherentPulse[4];
extern std::atomic<uint8_t> g_byMotorAutoAdjust;

}  // namespace vesko
