// What the connection panel's buttons do to the link, without the widgets: the panel
// reads its controls, calls one of these, and then sets its buttons, starts the
// command-reply and scan threads and sets the window title as the result says. Each
// writes the panel's log lines into the main log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/NetLink.h"

namespace vesko {

enum class PanelResult {
  Done,          // the link is up (open, connect) or down (close)
  Refused,       // a line says why; nothing changed
  ThreadFailed,  // a worker could not be started: the panel shows its message box and ends
};

// The port name in a port-list entry: the text before the separator ("#", or "-" when
// that comes first), without the blank before it. "COM12 #USB-SERIAL CH340" gives
// "COM12", "ttyUSB0 #USB2.0-Serial" gives "ttyUSB0". Empty when there is no separator
// after the first character.
std::string PortNameFromEntry(std::string_view entry);

// "打开": entry and baud are the selected texts of 1083 and 1085 (empty: none chosen).
// Logs "请首先选择串口号\n", "串口号识别异常，请重试!!\n", "请首先选择串口波特率\n" or
// "打开串口失败\n" and refuses; on success starts the listener, logs "打开串口成功\n" and
// "串口监听线程创建成功\n", and sets g_nLinkState to 1. The frame ring is emptied first.
// ThreadFailed: the panel shows "串口监听理线程启动失败！".
PanelResult PanelOpenSerial(std::string_view entry, std::string_view baud);

// "关闭": stops the listener (joined) and closes the port; the update tap off, the
// display reset, the frame ring emptied, the scan counters 1158/1159 set to "0". Logs
// "关闭串口成功\n" and sets g_nLinkState to 2 (unless the network link runs: then the
// link is still up), or logs "关闭串口失败" and refuses.
PanelResult PanelCloseSerial();

// The panel's refusals of an address or a data port it cannot connect to.
inline constexpr const char* kBadDeviceIpText = "设备IP地址异常，请重新输入!!\n";
inline constexpr const char* kBadDataPortText = "端口号异常，请输入1~65535之间的整数!!\n";

// "连接": address is the four fields of 1415 (host order), dataPortText the text of
// 1417 (all of it is read), the use flags from 1262 and 1263.
// A blank address (0.0.0.0, which would reach this machine) or any 0.x.x.x address is
// refused with kBadDeviceIpText, a data port that is not a whole number from 1 to
// 65535 with kBadDataPortText; nothing is stored or started then (kNetBadConfig).
// Otherwise stores them in g_szDeviceIp, g_nDataPort, g_bUseDebugPort and
// g_bUseDataPort and starts the network link on them with g_nDebugPort; g_nLinkState 1
// once started. The result is NetLink::Connect's: kNetSocketFailed refuses, the three
// thread failures name the panel's message box.
int PanelConnect(uint32_t address, std::string_view dataPortText, bool useDebugPort, bool useDataPort);

// "断开": stops and joins the network threads (they close their connections and log
// their exit lines), stops the serial listener, turns both update taps off, resets the
// display, empties both rings, sets the scan counters to "0" and g_nLinkState to 2.
void PanelDisconnect();

// Stops every link thread of the program and closes every port and socket: the main
// dialog calls it once at exit, before it goes away.
void ShutdownLinks();

}  // namespace vesko
