/*
 * Holds the main window's message map as a constant table; each entry pairs an event and a control
 * id with a handler name. Window-wide events use -1 as their control id, and the control ids match
 * those in `MainDialogTemplate`. `MainMessageMap` exposes the whole table in order, and
 * `FindMainHandler` searches it linearly for the first matching entry.
 */
#include "console/MainMessageMap.h"


namespace vesko {
namespace {

using E = MainEvent;

// A `constexpr` array of `string_view` literals, so no code runs to set it up. Hidden controls
// such as 1094 have entries too. The log pane 1005 answers `Click` and `DblClick` with the same
// handler, and it has no `Clicked` entry.
constexpr MessageMapEntry kMap[] = {
    {E::SysCommand, -1, "OnSysCommand"},
    {E::Paint, -1, "OnPaint"},
    {E::QueryDragIcon, -1, "OnQueryDragIcon"},
    {E::Close, -1, "OnClose"},
    {E::CtlColor, -1, "OnCtlColor"},
    {E::Timer, -1, "OnTimer"},
    {E::Alarming, -1, "OnAlarming"},
    {E::ScanData, -1, "OnScanData"},
    // Log pane.
    {E::Click, 1005, "OnClearLog"},
    {E::DblClick, 1005, "OnClearLog"},
    // Link type.
    {E::SelChange, 1172, "OnSelchangeConnType"},
    // Exit and test-record storing.
    {E::Clicked, 1004, "OnBtnExit"},
    {E::Clicked, 1119, "OnBtnStartStore"},
    {E::Clicked, 1120, "OnBtnStopStore"},
    {E::Clicked, 1124, "OnBtnSaveAndClear"},
    // Log.
    {E::Clicked, 1041, "OnBtnClearLog"},
    // Chart views.
    {E::Clicked, 1003, "OnBtnClearChart"},
    {E::Clicked, 1090, "OnCheckShowY"},
    {E::Clicked, 1092, "OnRadioXy"},
    {E::Clicked, 1093, "OnRadioPolar"},
    {E::Clicked, 1253, "OnRadio3d"},
    // Capture and playback.
    {E::Clicked, 1094, "OnBtnStartCapture"},
    {E::Clicked, 1095, "OnBtnStopCapture"},
    {E::Clicked, 1096, "OnBtnSelectPlayFiles"},
    {E::Clicked, 1148, "OnButtonNextPacket"},
    {E::Clicked, 1149, "OnButtonPrevPacket"},
    {E::Clicked, 1150, "OnRadioAutoPlay"},
    {E::Clicked, 1151, "OnRadioManualPlay"},
    {E::Clicked, 1152, "OnButtonPrevFile"},
    {E::Clicked, 1153, "OnButtonNextFile"},
    {E::Clicked, 1154, "OnButtonPlayStart"},
    {E::Clicked, 1155, "OnButtonPlayStop"},
    // Connection panel.
    {E::Clicked, 1001, "OnBtnOpenSerial"},
    {E::Clicked, 1002, "OnBtnCloseSerial"},
    {E::Clicked, 1173, "OnBtnNetConnect"},
    {E::Clicked, 1174, "OnBtnNetDisconnect"},
    {E::Clicked, 1262, "OnCheckDebugPort"},
    {E::Clicked, 1263, "OnCheckDataPort"},
    {E::Clicked, 1418, "OnBtnStartConnectThread"},
    {E::Clicked, 1416, "OnBtnPrepareSockets"},
    // Command buttons.
    {E::Clicked, 1160, "OnBtnReadVersion"},
    {E::Clicked, 1175, "OnBtnStartLinkMonitor"},
    {E::Clicked, 1177, "OnBtnStopLinkMonitor"},
    {E::Clicked, 1207, "OnBtnSetApdVoltage"},
    {E::Clicked, 1284, "OnBtnZeroTest"},
    {E::Clicked, 1286, "OnBtnVoltBoardVersion"},
    {E::Clicked, 1287, "OnBtnVoltBoardParams"},
    {E::Clicked, 1323, "OnBtnTimingTest"},
    {E::Clicked, 1351, "OnBtnSetReportMode"},
    {E::Clicked, 1353, "OnBtnSetApdControlMode"},
    {E::Clicked, 1378, "OnBtnSetProtocolNoSwitch"},
    {E::Clicked, 1379, "OnBtnSetTransferMode"},
    {E::Clicked, 1381, "OnBtnSetInterval"},
    {E::Clicked, 1384, "OnBtnSetTimestamp"},
    {E::Clicked, 1387, "OnBtnSetScanRange"},
    {E::Clicked, 1388, "OnBtnQueryScanRange"},
    {E::Clicked, 1400, "OnBtnSetDeviceMac"},
    {E::Clicked, 1401, "OnBtnSetDeviceIp"},
    {E::Clicked, 1402, "OnBtnQueryNetwork"},
    {E::Clicked, 1403, "OnBtnQueryBasic"},
    {E::Clicked, 1404, "OnBtnRequestData"},
    {E::Clicked, 1405, "OnBtnSetProtocol"},
    {E::Clicked, 1414, "OnBtnSetDevicePort"},
    {E::Clicked, 1432, "OnBtnSetFunctionMode"},
    {E::Clicked, 1433, "OnBtnQueryFunctionMode"},
    {E::Clicked, 1440, "OnBtnSetDebugBaudComm"},
    {E::Clicked, 1449, "OnBtnQueryDebugBaud"},
    {E::Clicked, 1452, "OnBtnSetInterfaceType"},
    {E::Clicked, 1453, "OnBtnQueryInterfaceType"},
    {E::Clicked, 1455, "OnBtnSetUploadWay"},
    {E::Clicked, 1456, "OnBtnQueryUploadWay"},
    {E::Clicked, 1457, "OnBtnSetDebugBaud"},
    {E::Clicked, 1461, "OnBtnSetCanBaud"},
    {E::Clicked, 1463, "OnBtnSetCanSendId"},
    {E::Clicked, 1465, "OnBtnSetCanRecvId"},
    {E::Clicked, 1466, "OnBtnQueryComm"},
    {E::Clicked, 1468, "OnBtnSetDataBaud"},
    {E::Clicked, 1469, "OnBtnQueryDataBaud"},
    {E::Clicked, 1470, "OnBtnQueryTimeInfo"},
    {E::Clicked, 1472, "OnBtnSetConfigProtocol"},
    {E::Clicked, 1474, "OnBtnActiveRequest"},
    {E::Clicked, 1482, "OnBtnSetReportChannel"},
    // Child dialogs.
    {E::Clicked, 1142, "OnBtnLaserParam"},
    {E::Clicked, 1272, "OnBtnCalibration"},
    {E::Clicked, 1259, "OnBtnSoftUpdate"},
    {E::Clicked, 1305, "OnBtnFactoryTest"},
    {E::Clicked, 1476, "OnBtnWirelessConfig"},
    {E::Clicked, 1419, "OnBtnZoneEditor"},
};

}  // namespace

// Returns a view over the whole array; its length comes from `kMap` itself, so adding a row needs
// no count changed anywhere.
std::span<const MessageMapEntry> MainMessageMap() { return kMap; }

// Both the event and the control id must match, in map order, and the first match is returned. For
// example, (Clicked, 1004) gives "OnBtnExit". (Clicked, 1005) finds nothing, because 1005 is
// listed only under Click and DblClick, and (Clicked, -1) also finds nothing.
std::string_view FindMainHandler(MainEvent event, int control) {
  for (const auto& e : kMap)
    if (e.event == event && e.control == control) return e.handler;
  // An empty view means no entry matched. Since every entry in the table has a non-empty name,
  // callers can tell "no handler" apart from any real handler name.
  return {};
}

}  // namespace vesko
