#include "console/MainCommands.h"

#include <limits>
#include <vector>

#include "protocol/DeviceSettings.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"

namespace vesko {

const std::array<uint8_t, 24> kSickBinaryScanRequest = {
    0x02, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x0F,  // start, data length 15
    's', 'R', 'N', ' ', 'L', 'M', 'D', 's', 'c', 'a', 'n', 'd', 'a', 't', 'a',
    0x05,  // XOR of the data
};
const std::array<uint8_t, 17> kSickTextScanRequest = {
    0x02, 's', 'R', 'N', ' ', 'L', 'M', 'D', 's', 'c', 'a', 'n', 'd', 'a', 't', 'a', 0x03,
};

namespace {

constexpr const char* kChooseProtocol = "请首先选择“协议类型”!!\n";
constexpr const char* kUploadWayMissing = "请首先选择“激光数据上传方式”!!\n";
constexpr const char* kPortMissing = "设置失败，请输入端口号\n";
constexpr int64_t kSensorDebugPort = 4002;
constexpr const char* kRequestStart = "\n开始主动索要数据\n";
constexpr const char* kBadProtocol = "数据协议格式选择错误!!\n";
constexpr const char* kChooseParam = "请首先选择参数!!\n";
constexpr const char* kSendFailed = "发送失败\n";
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// By the index of the protocol lists: the own request frame, SICK binary, SICK text.
std::vector<std::span<const uint8_t>> ScanRequests() { return {{}, kSickBinaryScanRequest, kSickTextScanRequest}; }

std::vector<CommandRow> BuildRows() {
  std::vector<CommandRow> rows = {
      // Basic configuration (0xA1 set, 0xA2 query) and the software version.
      {1160, "OnBtnReadVersion", "\n开始读取软件版本号\n", 0xA2, 16, {}, "读取软件版本号发送失败\n"},
      {1405, "OnBtnSetProtocol", "\n开始设置协议类型\n", 0xA1, 1,
       {List(1376, 3, kChooseProtocol).StoreIn(g_nDataProtocol)}},
      {1378, "OnBtnSetProtocolNoSwitch", "\n开始设置协议类型\n", 0xA1, 1, {List(1376, 3, kChooseProtocol)}},
      {1379, "OnBtnSetTransferMode", "\n开始设置传输模式\n", 0xA1, 2, {List(1377, 2, "请首先选择“传输模式”!!\n")}},
      // Any whole 32-bit number is sent as typed, a negative one too; the sensor's reply
      // says which intervals it takes. Text that is no whole number, or one that would
      // wrap, is refused.
      {1381, "OnBtnSetInterval", "\n开始设置激光传感器主动模式下的上传间隔\n", 0xA1, 3,
       {Decimal(1380, 4, kInt32Min, kInt32Max, "请输入上传间隔上传间隔\n").StoreIn(g_nUploadInterval)}},
      // Angles are read exactly as decimal text, -45 to 225 inclusive, sent in hundredths
      // (truncated towards zero); text that is no number is refused, not sent as 0.
      {1387, "OnBtnSetScanRange", "\n开始设置扫描范围\n", 0xA1, 4,
       {Scaled(1385, 2, 2, -4500, 22500, "请首先输入“扫描起始”!!\n", "输入的扫描起始数值异常，重新输入!!\n"),
        Scaled(1386, 2, 2, -4500, 22500, "请首先输入“扫描截止”!!\n", "输入的扫描截止数值异常，重新输入!!\n")}},
      {1384, "OnBtnSetTimestamp", "\n开始设置时间戳使能状态\n", 0xA1, 5,
       {List(1382, 2, "请首先选择“时间戳使能状态”!!\n"), Clock()}},
      // A failed send is reported like every other command's, not passed over in silence.
      {1482, "OnBtnSetReportChannel", "\n开始设置数据上报通道\n", 0xA1, 6, {List(1481, 3, "请选择“数据上报通道”!!\n")}},
      {1455, "OnBtnSetUploadWay", "\n开始设置激光数据上传方式\n", 0xA1, 6, {List(1454, 3, kUploadWayMissing)}},
      {1456, "OnBtnQueryUploadWay", "\n开始设置激光数据上传方式\n", 0xA2, 6, {List(1454, 3, kUploadWayMissing)}},
      {1284, "OnBtnZeroTest", "\n开始发送临时测试指令\n", 0xA1, 15, {Fixed(1)}, "发送失败\n", true},
      {1323, "OnBtnTimingTest", "\n开始发送临时测试指令\n", 0xA1, 15, {Fixed(2)}, "发送失败\n", true},
      {1432, "OnBtnSetFunctionMode", "\n开始设置功能模式\n", 0xA1, 0xF9, {List(1431, 2, "请选择功能模式\n")}},
      {1433, "OnBtnQueryFunctionMode", "\n开始查询功能模式\n", 0xA2, 0xF9, {}},
      {1472, "OnBtnSetConfigProtocol", "\n开始设置协议类型\n", 0xA1, 0xFB, {List(1471, 3, kChooseProtocol)}},
      {1403, "OnBtnQueryBasic", "\n开始一键查询传输设置\n", 0xA2, 0, {}},
      {1470, "OnBtnQueryTimeInfo", "\n开始查询时间统计信息\n", 0xA2, 7, {}},

      // Communication settings (0xA3 set, 0xA4 query). The address is kept as read, even
      // the zero address that is then refused.
      {1401, "OnBtnSetDeviceIp", "\n开始设置激光传感器IP\n", 0xA3, 1,
       {Ip(1393, "错误，请首先输入本地IP地址\n").StoreIn(g_DeviceIp).StoredOnRead()}},
      // A port is a TCP port, 1 to 65535: 0 would cut the sensor off the network. The
      // sensor's own debug port is refused by its value, so "04002" goes the way of "4002".
      {1414, "OnBtnSetDevicePort", "\n开始设置激光传感器端口号\n", 0xA3, 2,
       {Decimal(1413, 4, 1, 65535, kPortMissing).Refusing(kSensorDebugPort, "与其他端口重复，请重新输入\n").StoreIn(g_nDevicePort)}},
      // One or two hex digits per edit; anything else is refused, not guessed at.
      {1400, "OnBtnSetDeviceMac", "\n开始设置激光传感器MAC地址\n", 0xA3, 3,
       {Mac({1394, 1395, 1396, 1397, 1398, 1399}, "设置失败，输入MAC地址异常\n")}},
      // Baud rates are positive 32-bit values.
      {1440, "OnBtnSetDebugBaudComm", "\n开始设置调试串口数据波特率\n", 0xA3, 3,
       {Decimal(1450, 4, 1, kInt32Max, "请输入调试串口波特率\n").StoreIn(g_nDebugSerialBaud)}},
      {1461, "OnBtnSetCanBaud", "\n开始设置激光传感器CAN波特率\n", 0xA3, 4,
       {List(1460, 4, "请选择CAN波特率\n").StoreIn(g_byCanBaud)}},
      // CAN identifiers in hex, with or without 0x, 32 bits; more digits are refused.
      {1463, "OnBtnSetCanSendId", "\n开始设置激光传感器CAN发送ID\n", 0xA3, 5,
       {Hex(1462, 4, "请写入CAN发送ID\n").StoreIn(g_nCanSendId)}},
      {1465, "OnBtnSetCanRecvId", "\n开始设置激光传感器CAN接收ID\n", 0xA3, 6,
       {Hex(1464, 4, "请写入CAN接收ID\n").StoreIn(g_nCanRecvId)}},
      // The network query falls back to UDP discovery when it cannot be sent.
      {.button = 1402, .handler = "OnBtnQueryNetwork", .startLine = "\n开始一键查询网络设置\n", .cmd = 0xA4,
       .sub = 0, .failCaption = "网络参数查询发送失败，正在自动查找，请稍等!!\n", .failCaptionOnly = true,
       .afterFailed = [](CommandEnv& env) { env.startDiscovery(); }},
      {1466, "OnBtnQueryComm", "\n开始一键查询\n", 0xA4, 0, {}},
      // Serial baud rates (0xA7 set, 0xA8 query).
      {1457, "OnBtnSetDebugBaud", "\n开始设置调试串口波特率\n", 0xA7, 1,
       {Decimal(1450, 4, 1, kInt32Max, "请输入调试串口\n").StoreIn(g_nDebugSerialBaud)}},
      {1468, "OnBtnSetDataBaud", "\n开始设置数据串口波特率\n", 0xA7, 2,
       {Decimal(1467, 4, 1, kInt32Max, "请输入数据串口波特率\n").StoreIn(g_nDataSerialBaud)}},
      {1449, "OnBtnQueryDebugBaud", "\n开始查询串口波特率\n", 0xA8, 1, {}},
      {1469, "OnBtnQueryDataBaud", "\n开始查询串口波特率\n", 0xA8, 2, {}},

      // Scan-data requests: the protocol picks the sensor's own request (0xC5) or a SICK
      // request telegram, sent as it stands; the scan decoders expect that protocol from
      // then on, whatever the send gives.
      {.button = 1474, .handler = "OnBtnActiveRequest", .startLine = kRequestStart, .cmd = 0xC5, .sub = 1,
       .fields = {List(1475, 3, "请首先选择数据协议格式!!\n", kBadProtocol).Selector().StoreIn(g_nDataProtocol)},
       .echo = true, .rawFrames = ScanRequests()},
      {.button = 1404, .handler = "OnBtnRequestData", .startLine = kRequestStart, .cmd = 0xC5, .sub = 1,
       .fields = {List(1376, 3, nullptr, kBadProtocol).Selector().WhenEmpty(0, "默认为发送澜拓维协议帧\n").StoreIn(g_nDataProtocol)},
       .rawFrames = ScanRequests(),
       // A display reset the scan thread does meanwhile keeps the frames it brings.
       .markedWhenSent = StoredValue(g_bDataRequested)},
      {1388, "OnBtnQueryScanRange", "\n开始读取扫描范围\n", 0xC4, 1, {}},
      // Voltage board (0xCB set, 0xCC query). The target voltage is read exactly in volts
      // and sent in millivolts; what is no number or does not fit 32 bits is refused.
      {1207, "OnBtnSetApdVoltage", "\n开始设置APD目标电压\n", 0xCB, 1,
       {Scaled(1206, 4, 3, kInt32Min, kInt32Max, "请首先输入“目标电压”!!\n")}, kSendFailed, true},
      // The report period is one byte of seconds: 300 is refused, not sent as 44. With
      // reporting off an empty period goes as 0.
      {1351, "OnBtnSetReportMode", "\n开始设置电压温度状态上报模式\n", 0xCB, 3,
       {List(1350, 2, kChooseParam), Decimal(1364, 1, 0, 255, "请输入上报周期!!\n").WhenEmpty(0).RequiredIfPrevious(1)},
       kSendFailed, true},
      {1353, "OnBtnSetApdControlMode", "\n开始设置APD电压控制模式\n", 0xCB, 4, {List(1352, 2, kChooseParam)}, kSendFailed,
       true},
      {1175, "OnBtnStartLinkMonitor", "\n开始设置启动网络连接监控\n", 0xCB, 4, {Fixed(1)}, kSendFailed, true},
      {1177, "OnBtnStopLinkMonitor", "\n开始设置停止网络连接监控\n", 0xCB, 4, {Fixed(0)}, kSendFailed, true},
      {1286, "OnBtnVoltBoardVersion", "\n开始读取电压采集板软件版本号\n", 0xCC, 3, {}, "读取软件版本号发送失败\n", true},
      {1287, "OnBtnVoltBoardParams", "\n开始读取电压采集板基本参数\n", 0xCC, 4, {}, "读取电压采集板基本参数发送失败\n", true},
      // Zone-detection data interface (0xE3 / 0xE4 sub-command 3). The setting logs its
      // start line only once a choice is made; the query's one byte carries nothing: 0.
      {.button = 1452, .handler = "OnBtnSetInterfaceType", .startLine = "\n开始设置协议接口类型\n", .cmd = 0xE3,
       .sub = 3, .fields = {List(1451, 4, "\n请选择协议接口类型\n")}, .startAfterChecks = true},
      {1453, "OnBtnQueryInterfaceType", "\n开始查询协议接口类型\n", 0xE4, 3, {Fixed(0)}},
  };
  return rows;
}

const std::vector<CommandRow>& Rows() {
  static const std::vector<CommandRow> rows = BuildRows();
  return rows;
}

}  // namespace

std::span<const CommandRow> MainCommandRows() { return Rows(); }

const CommandRow* FindCommand(int button) { return FindCommand(Rows(), kMainDlg, button); }

}  // namespace vesko
