/*
 * Builds the wireless-configuration dialog template, turns the operator's device id into a
 * WireAddress, fills the device list, and sends the module's frames. Connect logs a start line,
 * parses the id into g_WireConnectId, and sends its first five bytes plus 0x01 as command 0xE7/0.
 * Every send goes through SendModule, which frames at most 8 payload bytes with BuildFrame and
 * passes them to the stored send function. The single-argument WireCommands constructor uses
 * SendFrame for that. WireDeviceRows and WirePickedId both index the same entry vector, so a list
 * row number maps directly to an entry.
 */
#include "dialogs/wireless/DealWireConfig.h"

#include <array>
#include <cstdio>

#include "link/SendPath.h"
#include "platform/Controls.h"
#include "protocol/FrameCodec.h"

namespace vesko {

WireAddress g_WireConnectId{};

DialogTemplate WireConfigTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kWireDlg;
  t.caption = "无线通讯配置";
  t.width = 295;
  t.height = 285;
  auto c = [](int id, K kind, const char* caption, DluRect r) { return MakeControl(id, kind, caption, r); };
  t.controls = {
      c(-1, K::GroupBox, "设备连接", {6, 6, 281, 58}),
      c(-1, K::Static, "连接设备序列号：", {12, 23, 65, 8}),
      c(-1, K::Static, "已连接设备地址：", {12, 45, 65, 8}),
      c(wire::kEditDeviceId, K::Edit, "", {85, 22, 81, 14}),
      c(wire::kEditLinkedAddress, K::Edit, "", {85, 42, 81, 14}),
      c(wire::kBtnConnect, K::Button, "连接", {183, 30, 43, 18}),
      c(wire::kBtnDisconnect, K::Button, "断开连接", {237, 30, 43, 18}),
      c(wire::kListDevices, K::ListCtrl, "", {5, 71, 282, 205}),
  };
  // Only the linked-address edit becomes read-only; the device-id edit stays editable.
  for (auto& ct : t.controls)
    if (ct.id == wire::kEditLinkedAddress) ct.readOnly = true;
  return t;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ParseWireDeviceId(std::string text, WireAddress& out, LogSink& log) {
  // Byte 0 is zeroed before any check, while bytes 1 to 4 are written only when every check
  // passes.
  out[0] = 0;
  // The last 8 characters, counted as the operator typed them (a Chinese or full-width
  // character is one, however many bytes it takes); one that is no ASCII character is
  // kept as 0x80, which no check below takes.
  std::string c;
  for (std::size_t i = text.size(); i > 0 && c.size() < 8;) {
    --i;
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes are skipped, but one at index 0 is still counted as a character.
    if ((byte & 0xC0) == 0x80 && i > 0) continue;  // inside a character: go to its start
    c.insert(c.begin(), byte < 0x80 ? static_cast<char>(byte) : '\x80');
  }
  // The return codes 1 to 4 follow the order of the checks, and each failure logs one line to the
  // main log.
  if (c.size() < 8) {
    log.Write(LogTarget::Main, "\n请至少输入设备编号后8位\n");
    return 1;
  }
  const int year = HexDigit(c[0]);
  if (year < 0) {
    log.Write(LogTarget::Main, "\n设备ID年份错误\n");
    return 2;
  }
  const int month = HexDigit(c[1]);
  // The month is one hex digit from 0 to C, so D to F are refused.
  if (month < 0 || month > 12) {
    log.Write(LogTarget::Main, "\n设备ID月份错误\n");
    return 3;
  }
  // The serial number is four hex digits: a text that stops being one part way (a blank,
  // a letter past F) would otherwise link to the device its leading digits make.
  bool serialDigits = true;
  for (int i = 4; i < 8; ++i) serialDigits = serialDigits && HexDigit(c[i]) >= 0;
  if (c[2] != '0' || c[3] < '0' || c[3] > '7' || !serialDigits) {
    log.Write(LogTarget::Main, "\n设备ID序列号错误\n");
    return 4;
  }
  // Example: "3A051F2C" gives out[1] = 3*16+10 = 0x3A, out[2] = 5, out[3] = 0x1F and out[4] =
  // 0x2C.
  out[1] = static_cast<uint8_t>(year * 16 + month);
  out[2] = static_cast<uint8_t>(c[3] - '0');
  unsigned serial = 0;
  for (int i = 4; i < 8; ++i) serial = serial * 16 + static_cast<unsigned>(HexDigit(c[i]));
  out[3] = static_cast<uint8_t>(serial >> 8);
  out[4] = static_cast<uint8_t>(serial & 0xFF);
  return 0;
}

std::vector<std::vector<std::string>> WireDeviceRows(const std::vector<WireDeviceTable::Entry>& devices) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < devices.size(); ++i)
    rows.push_back({std::to_string(i), WireAddressText(devices[i].address)});
  return rows;
}

std::string WirePickedId(const std::vector<WireDeviceTable::Entry>& devices, int row) {
  // A row outside the list, including -1, gives an empty id.
  if (row < 0 || static_cast<std::size_t>(row) >= devices.size()) return {};
  std::string id;
  for (uint8_t b : devices[static_cast<std::size_t>(row)].address) {
    char hex[3];
    // Each address byte becomes two lowercase hex digits, so 0x3A becomes "3a".
    std::snprintf(hex, sizeof hex, "%2.2x", b);
    id += hex;
  }
  return id;
}

std::span<const CommandRow> WireCommandRows() {
  static const std::vector<CommandRow> kRows = {
      {.button = wire::kBtnDisconnect,
       .handler = "OnBnClickedDisconnect",
       .startLine = "\n正在与无线设备连接对象断开连接\n",
       .cmd = 0xE7,
       .sub = 3,
       .failCaption = "断开连接信息发送失败\n",
       .dialog = kWireDlg},
  };
  return kRows;
}

WireCommands::WireCommands(LogSink& log, Send send) : log_(log), send_(std::move(send)) {}
WireCommands::WireCommands(LogSink& log) : WireCommands(log, SendFrame) {}

int WireCommands::SendModule(uint8_t cmd, uint8_t sub, const uint8_t* payload, uint32_t len) {
  std::array<uint8_t, kFrameOverhead + 8> frame{};
  uint32_t frameLen = 0;
  // A payload over 8 bytes, or a BuildFrame failure, returns -2000 and sends nothing; the buffer
  // holds exactly 8 payload bytes plus the frame overhead.
  if (len > 8 || BuildFrame(cmd, sub, payload, len, frame.data(), &frameLen) != 0) return -2000;
  return send_(frame.data(), frameLen);
}

int WireCommands::QueryLinkState() { return SendModule(0xE8, 5, nullptr, 0); }

int WireCommands::QueryLinkedDevice() {
  // When the link is down this returns 0 without sending, which is the same value a successful
  // send returns.
  if (g_bWireLinkUp.load() == 0) return 0;
  return SendModule(0xE8, 0, nullptr, 0);
}

int WireCommands::ScanDevices() {
  static constexpr uint8_t kPayload[] = {0x00, 0x03};
  return SendModule(0xE8, 4, kPayload, sizeof kPayload);
}

bool WireCommands::Connect(const std::string& idText, const std::function<void(const char*)>& emptyIdBox) {
  log_.Write(LogTarget::Main, "\n开始设置无线设备连接对象\n");
  // With empty text the box is shown only if a callback was given, and nothing is sent.
  if (idText.empty()) {
    if (emptyIdBox) emptyIdBox("请输入连接设备序列号");
    return false;
  }
  // ParseWireDeviceId has already logged the reason for a refused id.
  if (ParseWireDeviceId(idText, g_WireConnectId, log_) != 0) return false;
  uint8_t payload[6];
  for (std::size_t i = 0; i < 5; ++i) payload[i] = g_WireConnectId[i];
  payload[5] = 0x01;
  const int r = SendModule(0xE7, 0, payload, sizeof payload);
  if (r != 0) {
    // Only a nonzero send result is logged, followed by its text from GetSendResultText.
    log_.Write(LogTarget::Main, std::string("查询信息发送失败\n") + ":" + GetSendResultText(r));
    return false;
  }
  return true;
}

}  // namespace vesko
