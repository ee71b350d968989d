#include "link/LinkActions.h"

#include <optional>

#include "link/Discovery.h"
#include "link/LinkState.h"
#include "link/SerialPort.h"
#include "platform/InputParse.h"
#include "protocol/ReplyContext.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

void Log(const char* text) { AppLog().Write(LogTarget::Main, text); }

// A link about to start receiving: the display reset that closing the last link asked
// for is done now, on what the ring holds of that link. Left to the scan thread, it would
// wait for the next frame in the ring, the new link's first scan, and drop that.
void DoPendingDisplayReset() { DoDisplayReset(g_bResetDisplay, g_FrameRing); }

void ZeroScanCounters() {
  AppControls().SetText(kMainDlg, kScanCountReadEdit, "0");
  AppControls().SetText(kMainDlg, kScanCountWriteEdit, "0");
}

// A positive decimal number and nothing else, or 0.
int PositiveNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return 0;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string PortNameFromEntry(std::string_view entry) {
  const std::size_t hash = entry.find('#', 1);
  const std::size_t dash = entry.find('-', 1);
  std::size_t sep = hash;
  if (hash != std::string_view::npos && dash != std::string_view::npos) sep = std::min(hash, dash);
  if (sep == std::string_view::npos) return {};
  std::string_view name = entry.substr(0, sep);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

PanelResult PanelOpenSerial(std::string_view entry, std::string_view baud) {
  g_FrameRing.Reset();
  if (entry.empty()) {
    Log("请首先选择串口号\n");
    return PanelResult::Refused;
  }
  const std::string name = PortNameFromEntry(entry);
  if (name.empty()) {
    Log("串口号识别异常，请重试!!\n");
    return PanelResult::Refused;
  }
  const int rate = PositiveNumber(baud);
  if (rate == 0) {
    Log("请首先选择串口波特率\n");
    return PanelResult::Refused;
  }
  g_nSerialBaud = rate;
  if (OpenSerialPort(name.c_str()) < 0) {
    Log("打开串口失败\n");
    return PanelResult::Refused;
  }
  DoPendingDisplayReset();
  if (!AppSerialPort().StartListener()) return PanelResult::ThreadFailed;
  Log("打开串口成功\n");
  Log("串口监听线程创建成功\n");
  g_nLinkState = kLinkUp;
  return PanelResult::Done;
}

PanelResult PanelCloseSerial() {
  g_bUpdateSerialRx = 0;
  g_UpdateByteRing.Wake();  // an update waiting for its verdict stops reading the tap
  // The listener is joined first: what it reads until then is emptied with the rest.
  const int closed = CloseSerialPort();
  g_bResetDisplay = 1;
  g_FrameRing.Reset();
  ZeroScanCounters();
  if (closed != kSendOk) {
    Log("关闭串口失败");
    return PanelResult::Refused;
  }
  Log("关闭串口成功\n");
  // With no port open the network link may be the one that is up: it still is.
  if (!AppNetLink().Running()) g_nLinkState = kLinkDown;
  return PanelResult::Done;
}

int PanelConnect(uint32_t address, std::string_view dataPortText, bool useDebugPort, bool useDataPort) {
  if (!IsDeviceAddress(address)) {
    Log(kBadDeviceIpText);
    return kNetBadConfig;
  }
  // The whole text: a port made of its first characters would be another port (blanks
  // in front of "45678" made "4567").
  const std::optional<int64_t> port = ParseDecimal(dataPortText, 1, 65535);
  if (!port) {
    Log(kBadDataPortText);
    return kNetBadConfig;
  }
  g_nDataPort = int(*port);
  g_szDeviceIp.Set(Format("%d.%d.%d.%d", int(address >> 24), int((address >> 16) & 255), int((address >> 8) & 255),
                          int(address & 255)));
  g_bUseDebugPort = useDebugPort ? 1 : 0;
  g_bUseDataPort = useDataPort ? 1 : 0;
  DoPendingDisplayReset();
  const int r = AppNetLink().Connect(
      NetConfig{g_szDeviceIp.Get(), g_nDebugPort.load(), g_nDataPort.load(), useDebugPort, useDataPort});
  if (r == kNetStarted) g_nLinkState = kLinkUp;
  return r;
}

void PanelDisconnect() {
  AppNetLink().Disconnect();
  g_bUpdateSerialRx = 0;
  g_bUpdateNetRx = 0;
  g_UpdateByteRing.Wake();  // an update waiting for its verdict stops reading the tap
  AppSerialPort().StopListener();
  g_bResetDisplay = 1;
  ZeroScanCounters();
  g_FrameRing.Reset();
  g_RawChunkRing.Reset();
  g_nLinkState = kLinkDown;
}

void ShutdownLinks() {
  AppDiscovery().Shutdown();
  AppNetLink().Shutdown();
  AppSerialPort().Shutdown();
  AppScanThread().Stop();
}

}  // namespace vesko
