// Control ids of the parameter dialog (template 130, "参数配置和查询窗口"), named once:
// the template, the command rows, the reply decoders and the window use these names.
#pragma once

#include "platform/Controls.h"

namespace vesko::param {

enum ParamControl : int {
  // Log pane and the two buttons below it.
  kLogPane = kParamLogPane,  // 1138
  kBtnClearLog = 1139,       // "清列表框"
  kBtnExit = 1140,           // "退出"

  // Data transmission.
  kComboProtocol = 1232,
  kBtnSetProtocol = 1233,
  kComboTransferMode = 1235,
  kBtnSetTransferMode = 1234,
  kBtnQueryTransfer = 1236,
  kEditInterval = 1409,  // "间隔(ms)": nothing reads it
  kBtnButton1 = 1406,    // does nothing
  kComboSpare = 1408,    // nothing reads it
  kBtnButton2 = 1407,    // does nothing

  // Network.
  kIpDevice = 1239,
  kBtnSetIp = 1240,
  kEditMac1 = 1242,
  kEditMac2 = 1243,
  kEditMac3 = 1244,
  kEditMac4 = 1245,
  kEditMac5 = 1246,
  kEditMac6 = 1250,
  kBtnSetMac = 1248,
  kEditPort = 1241,
  kBtnSetPort = 1247,
  kBtnQueryNetwork = 1249,

  // Scan parameters.
  kEditScanStart = 1214,
  kEditScanEnd = 1215,
  kBtnSetScanRange = 1216,
  kBtnQueryScanRange = 1217,
  kComboPulseWidth = 1080,
  kBtnSetPulseWidth = 1219,
  kBtnQueryPulseWidth = 1220,
  kComboTriggerMode = 1221,
  kBtnSetTriggerMode = 1222,
  kBtnQueryTriggerMode = 1223,
  kComboSendEnable = 1224,
  kBtnSetSendEnable = 1225,
  kBtnQuerySendEnable = 1226,
  kEditBaseAngle = 1227,
  kBtnSetBaseAngle = 1228,
  kBtnQueryBaseAngle = 1229,
  kComboReceiveEnable = 1281,
  kBtnSetReceiveEnable = 1282,
  kBtnQueryReceiveEnable = 1283,
  kComboReceiveSource = 1238,
  kBtnSetReceiveSource = 1251,
  kBtnQueryReceiveSource = 1252,
  kBtnQueryAllScan = 1237,

  // Motor: PID control, duty cycle, status report, PWM output, statistics.
  kBtnQueryPid = 1196,
  kEditP = 1197,
  kEditI = 1198,
  kEditD = 1199,
  kEditTargetSpeed = 1200,
  kBtnSetP = 1204,
  kBtnSetI = 1201,
  kBtnSetD = 1202,
  kBtnSetTargetSpeed = 1203,
  kEditDutyCycle = 1194,
  kBtnSetDutyCycle = 1195,
  kComboMotorReport = 1230,
  kBtnSetMotorReport = 1231,
  kComboPwmOutput = 1302,
  kBtnSetPwmOutput = 1303,
  kBtnStatistics = 1193,

  // Encoder disc.
  kComboSignalSource = 1264,
  kBtnSetSignalSource = 1266,
  kComboSimSignal = 1265,
  kBtnSetSimSignal = 1267,
  kComboAbnormalIrq = 1368,
  kBtnSetAbnormalIrq = 1369,
  kEditRisingEdges = 1371,
  kEditFallingEdges = 1370,
  kBtnSetTargetEdges = 1372,
  kBtnQueryEncoder = 1268,
  kComboEdgeType = 1271,
  kBtnCountEdges = 1270,
  kEditEdgeCount = 1269,

  // Status group "当前状态" (read-only; the diagnostic display and the replies write them).
  kEditPeriod = 1176,        // revolution period, µs
  kEditPeriodSpeed = 1177,   // speed from the period
  kEditPeriodMax = 1178,
  kEditPeriodMin = 1179,
  kEditHighTime = 1181,      // encoder high time, µs
  kEditHighSpeed = 1182,
  kEditHighMax = 1183,
  kEditHighMin = 1184,
  kEditLowTime = 1186,       // encoder low time, µs
  kEditLowSpeed = 1187,
  kEditLowMax = 1188,
  kEditLowMin = 1189,
  kEditDuty = 1191,          // PWM duty cycle, %
  kEditTargetPeriod = 1192,  // period of the target speed, µs
  kEditMotorSpeed = 1206,    // r/min
  kEditMotorMax = 1207,
  kEditMotorMin = 1208,
};

}  // namespace vesko::param
