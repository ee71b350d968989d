// The wireless configuration dialog's model (template 103, "无线通讯配置"): its template,
// the device-ID parser and the module commands it sends. The window is in
// ui/DealWireConfigDlg.h.
//
// A device ID is typed as at least 8 characters of which the last 8 count: a hex digit
// for the year, a digit 0-C for the month, "0", a digit 0-7, then four hex digits of
// serial number (a serial that is not all hex is refused as a bad serial); packed into
// the wireless address 00, year*16+month, the 0-7 digit, serial high byte, serial low
// byte (3A051234 is 00 3A 05 12 34).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/Commands.h"
#include "platform/DialogTemplate.h"
#include "platform/LogSink.h"
#include "protocol/WireDevices.h"

namespace vesko {

DialogTemplate WireConfigTemplate();

// The dialog's timers: 1 asks for the linked device while a link is up, 2 starts a scan
// for devices in range; both every 3000 ms.
inline constexpr int kWireLinkedTimer = 1;
inline constexpr int kWireScanTimer = 2;
inline constexpr int kWireTimerMs = 3000;

// The address packed from the ID typed last for "连接".
extern WireAddress g_WireConnectId;

// 0 valid (the address in out); 1 fewer than 8 characters, 2 bad year, 3 bad month, 4 bad
// serial prefix or serial digits, each logged to the main pane.
int ParseWireDeviceId(std::string text, WireAddress& out, LogSink& log);

// The list rows of a table snapshot: index ("%d") and address text.
std::vector<std::vector<std::string>> WireDeviceRows(const std::vector<WireDeviceTable::Entry>& devices);
// The ID a click on a listed device puts into the ID edit: its 10 hex digits without
// blanks; "" for no row.
std::string WirePickedId(const std::vector<WireDeviceTable::Entry>& devices, int row);

// The dialog's command buttons as rows of the command table: "断开连接" (0xE7 sub 3).
std::span<const CommandRow> WireCommandRows();

// The module commands of the dialog that are no plain row: the queries of its opening and
// its timers, and "连接" with its device-ID checks. Frames go through `send` (SendFrame
// unless a test gives its own); lines go to the main pane.
class WireCommands {
 public:
  using Send = std::function<int(const uint8_t* frame, uint32_t len)>;
  WireCommands(LogSink& log, Send send);
  explicit WireCommands(LogSink& log);

  // 0xE8 sub 5, at opening. The send result.
  int QueryLinkState();
  // 0xE8 sub 0, only while the module reports a link; 0 when nothing was to be sent.
  int QueryLinkedDevice();
  // 0xE8 sub 4 with 00 03.
  int ScanDevices();
  // "连接": the typed ID (the empty one goes to emptyIdBox and nothing is sent) packed
  // into g_WireConnectId and sent with 0xE7 sub 0. True when sent.
  bool Connect(const std::string& idText, const std::function<void(const char*)>& emptyIdBox);

 private:
  int SendModule(uint8_t cmd, uint8_t sub, const uint8_t* payload, uint32_t len);

  LogSink& log_;
  Send send_;
};

}  // namespace vesko
