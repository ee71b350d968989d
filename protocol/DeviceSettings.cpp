/*
 * Defines the shared settings, each starting at zero, and the IP holder's conversions between one
 * host-order word and its four fields. The last sent target speed lives in one 64-bit atomic whose
 * sentinel marks that none was sent yet.
 */
#include "protocol/DeviceSettings.h"

#include <limits>

#include "protocol/ReplyContext.h"

namespace vesko {

// The first field goes to the top byte: {192,168,0,111} packs to 0xC0A8006F.
void DeviceIpSetting::Store(const std::array<uint8_t, 4>& f) {
  Store((uint32_t(f[0]) << 24) | (uint32_t(f[1]) << 16) | (uint32_t(f[2]) << 8) | uint32_t(f[3]));
}

// One Load, so all four fields come from the same stored address.
std::array<uint8_t, 4> DeviceIpSetting::Fields() const {
  const uint32_t a = Load();
  return {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
}

// Each uint8_t field is promoted to int for %d.
std::string DeviceIpSetting::Text() const {
  const auto f = Fields();
  return Format("%d.%d.%d.%d", f[0], f[1], f[2], f[3]);
}

std::atomic<uint8_t> g_byProtocolType{0};
std::atomic<uint8_t> g_byTransferMode{0};
std::atomic<int32_t> g_nUploadInterval{0};
std::atomic<float> g_fScanStart{0.0f};
std::atomic<float> g_fScanEnd{0.0f};
std::atomic<uint8_t> g_byTimestampEnable{0};
std::atomic<uint8_t> g_byReportChannel{0};

DeviceIpSetting g_DeviceIp;
std::atomic<int32_t> g_nDevicePort{0};
std::atomic<int32_t> g_nDebugSerialBaud{0};
std::atomic<int32_t> g_nDataSerialBaud{0};
std::atomic<uint8_t> g_byCanBaud{0};
std::atomic<uint32_t> g_nCanSendId{0};
std::atomic<uint32_t> g_nCanRecvId{0};

std::atomic<uint8_t> g_byPulseWidth{0};
std::atomic<uint8_t> g_byTriggerMode{0};
std::atomic<uint8_t> g_bySendEnable{0};
std::atomic<uint16_t> g_wBaseAngle{0};
std::atomic<uint8_t> g_byReceiveEnable{0};

namespace {
// One word, so speed and "none sent yet" change together.
constexpr int64_t kNoSpeedSent = std::numeric_limits<int64_t>::min();
// The int64_t minimum lies outside the int32 range, so no stored speed can equal the sentinel.
std::atomic<int64_t> g_sentTargetSpeed{kNoSpeedSent};
}  // namespace

void NoteSentTargetSpeed(int32_t speed) { g_sentTargetSpeed.store(speed); }
std::atomic<int64_t>& SentTargetSpeedValue() { return g_sentTargetSpeed; }

// Empty until a speed is stored. A value stored by NoteSentTargetSpeed converts back to int32
// unchanged.
std::optional<int32_t> SentTargetSpeed() {
  const int64_t v = g_sentTargetSpeed.load();
  if (v == kNoSpeedSent) return std::nullopt;
  return int32_t(v);
}

// The empty braces zero all four entries.
std::atomic<int32_t> g_nInherentDist[4]{};
std::atomic<int32_t> g_nInherentErrTemp{0};
std::atomic<int32_t> g_nBaseTemp{0};
std::atomic<uint32_t> g_nBaseVoltage{0};
std::atomic<uint8_t> g_byPulseComp{0};
std::atomic<uint8_t> g_byTempComp{0};
std::atomic<uint8_t> g_byAutoHeat{0};
std::atomic<int16_t> g_nHeatStartTemp{0};
std::atomic<int16_t> g_nHeatStopTemp{0};
std::atomic<uint8_t> g_byEchoMode{0};
std::atomic<int32_t> g_nInherentPulse[4]{};
std::atomic<uint8_t> g_byMotorAutoAdjust{0};

}  // namespace vesko
