// The main window's communication, scan-data and voltage-board buttons end to end: read
// from the window's controls, sent over TCP and over the serial port to the test
// sensor, which must receive exactly these bytes; the network query's fall-back to
// device discovery; and the prepared sockets of "配置".
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/ui/CommandKit.h"
#include "tests/ui/UiTestUtil.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

using test::CommandFixture;
using test::kLocalhost;

// "sRN LMDscandata" in hex.
#define SRN_SCANDATA "73 52 4E 20 4C 4D 44 73 63 61 6E 64 61 74 61"

}  // namespace

TEST(CommCommands, EveryButtonSendsItsBytesOverTcp) {
  CommandFixture f;
  f.Connect();
  const std::vector<std::pair<int, std::string>> mac = {{1394, "a0"}, {1395, "B1"}, {1396, "2"},
                                                         {1397, "ff"}, {1398, "00"}, {1399, "7"}};
  f.Run(
      {
          {"ip", {{}, {}, {{1393, 0xC0A8006F}}}, 1401,
           "AA 88 88 AA A3 01 00 00 00 13 C0 A8 00 6F B6 88 AA AA 88", {"\n开始设置激光传感器IP\n"}},
          {"port", {{{1413, "4001"}}}, 1414, "AA 88 88 AA A3 02 00 00 00 13 00 00 0F A1 1C 88 AA AA 88",
           {"\n开始设置激光传感器端口号\n"}},
          {"the debug port with a leading zero", {{{1413, "04002"}}}, 1414, nullptr,
           {"\n开始设置激光传感器端口号\n", "与其他端口重复，请重新输入\n"}},
          {"mac", {mac}, 1400, "AA 88 88 AA A3 03 00 00 00 15 A0 B1 02 FF 00 07 5E 88 AA AA 88",
           {"\n开始设置激光传感器MAC地址\n"}},
          {"debug baud in the communication family", {{{1450, "115200"}}}, 1440,
           "AA 88 88 AA A3 03 00 00 00 13 00 01 C2 00 70 88 AA AA 88", {"\n开始设置调试串口数据波特率\n"}},
          {"can baud", {{}, {{1460, 3}}}, 1461, "AA 88 88 AA A3 04 00 00 00 10 03 B4 88 AA AA 88",
           {"\n开始设置激光传感器CAN波特率\n"}},
          {"can send id", {{{1462, "0x7FF"}}}, 1463, "AA 88 88 AA A3 05 00 00 00 13 00 00 07 FF 4D 88 AA AA 88",
           {"\n开始设置激光传感器CAN发送ID\n"}},
          {"can receive id", {{{1464, "7ff"}}}, 1465, "AA 88 88 AA A3 06 00 00 00 13 00 00 07 FF 4E 88 AA AA 88",
           {"\n开始设置激光传感器CAN接收ID\n"}},
          {"network query", {}, 1402, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询网络设置\n"}},
          {"communication query", {}, 1466, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询\n"}},
          {"debug baud", {{{1450, "9600"}}}, 1457, "AA 88 88 AA A7 01 00 00 00 13 00 00 25 80 10 88 AA AA 88",
           {"\n开始设置调试串口波特率\n"}},
          {"data baud", {{{1467, "921600"}}}, 1468, "AA 88 88 AA A7 02 00 00 00 13 00 0E 10 00 A8 88 AA AA 88",
           {"\n开始设置数据串口波特率\n"}},
          {"debug baud query", {}, 1449, "AA 88 88 AA A8 01 00 00 00 0F A6 88 AA AA 88", {"\n开始查询串口波特率\n"}},
          {"data baud query", {}, 1469, "AA 88 88 AA A8 02 00 00 00 0F A5 88 AA AA 88", {"\n开始查询串口波特率\n"}},
          {"own scan request", {{}, {{1475, 0}}}, 1474, "AA 88 88 AA C5 01 00 00 00 0F CB 88 AA AA 88",
           {"\n开始主动索要数据\n", "发送数据:aa 88 88 aa c5 01 00 00 00 0f cb 88 aa aa 88 \n"}},
          {"sick binary request", {{}, {{1475, 1}}}, 1474, "02 02 02 02 00 00 00 0F " SRN_SCANDATA " 05",
           {"\n开始主动索要数据\n",
            "发送数据:02 02 02 02 00 00 00 0f 73 52 4e 20 4c 4d 44 73 63 61 6e 64 61 74 61 05 \n"}},
          {"sick text request", {{}, {{1475, 2}}}, 1474, "02 " SRN_SCANDATA " 03",
           {"\n开始主动索要数据\n", "发送数据:02 73 52 4e 20 4c 4d 44 73 63 61 6e 64 61 74 61 03 \n"}},
          {"request without a protocol: the own frames", {{}, {{1376, -1}}}, 1404,
           "AA 88 88 AA C5 01 00 00 00 0F CB 88 AA AA 88", {"\n开始主动索要数据\n", "默认为发送澜拓维协议帧\n"}},
          {"scan range query", {}, 1388, "AA 88 88 AA C4 01 00 00 00 0F CA 88 AA AA 88", {"\n开始读取扫描范围\n"}},
          {"target voltage", {{{1206, "12.5"}}}, 1207, "AA 88 88 AA CB 01 00 00 00 13 00 00 30 D4 3D 88 AA AA 88",
           {"\n开始设置APD目标电压\n", "发送数据:aa 88 88 aa cb 01 00 00 00 13 00 00 30 d4 3d 88 aa aa 88 \n"}},
          {"report mode", {{{1364, "3"}}, {{1350, 1}}}, 1351,
           "AA 88 88 AA CB 03 00 00 00 11 01 03 DB 88 AA AA 88",
           {"\n开始设置电压温度状态上报模式\n", "发送数据:aa 88 88 aa cb 03 00 00 00 11 01 03 db 88 aa aa 88 \n"}},
          {"report period that would wrap", {{{1364, "300"}}, {{1350, 1}}}, 1351, nullptr,
           {"\n开始设置电压温度状态上报模式\n", "请输入上报周期!!\n"}},
          {"link monitor start", {}, 1175, "AA 88 88 AA CB 04 00 00 00 10 01 DE 88 AA AA 88",
           {"\n开始设置启动网络连接监控\n", "发送数据:aa 88 88 aa cb 04 00 00 00 10 01 de 88 aa aa 88 \n"}},
          {"board version", {}, 1286, "AA 88 88 AA CC 03 00 00 00 0F C0 88 AA AA 88",
           {"\n开始读取电压采集板软件版本号\n", "发送数据:aa 88 88 aa cc 03 00 00 00 0f c0 88 aa aa 88 \n"}},
          {"board parameters", {}, 1287, "AA 88 88 AA CC 04 00 00 00 0F C7 88 AA AA 88",
           {"\n开始读取电压采集板基本参数\n", "发送数据:aa 88 88 aa cc 04 00 00 00 0f c7 88 aa aa 88 \n"}},
          {"interface type without a choice", {}, 1452, nullptr, {"\n请选择协议接口类型\n"}},
          {"interface type", {{}, {{1451, 2}}}, 1452, "AA 88 88 AA E3 03 00 00 00 10 02 F2 88 AA AA 88",
           {"\n开始设置协议接口类型\n"}},
          {"interface query", {}, 1453, "AA 88 88 AA E4 03 00 00 00 10 00 F7 88 AA AA 88",
           {"\n开始查询协议接口类型\n"}},
      },
      Channel::Debug);
  // The SICK requests were taken as such (the sensor records bytes before it cuts them).
  EXPECT_TRUE(Eventually([&] { return f.sensor.Telegrams().size() >= 2; }));
  EXPECT_EQ(f.sensor.Telegrams().size(), 2u);
  EXPECT_EQ(g_DeviceIp.Load(), 0xC0A8006Fu);
  EXPECT_EQ(g_nDevicePort.load(), 4001);
  EXPECT_EQ(g_nDebugSerialBaud.load(), 9600);
  EXPECT_EQ(g_nDataSerialBaud.load(), 921600);
  EXPECT_EQ(g_byCanBaud.load(), 3);
  EXPECT_EQ(g_nCanSendId.load(), 0x7FFu);
  EXPECT_EQ(g_nCanRecvId.load(), 0x7FFu);
  EXPECT_EQ(g_nDataProtocol.load(), 0);
  EXPECT_EQ(g_bDataRequested.load(), 1);
  EXPECT_FALSE(f.discovery.Active());
}

TEST(CommCommands, TheSubsetOverTheSerialPort) {
  CommandFixture f;
  f.Open();
  f.Run(
      {
          {"ip", {{}, {}, {{1393, 0xC0A8006F}}}, 1401,
           "AA 88 88 AA A3 01 00 00 00 13 C0 A8 00 6F B6 88 AA AA 88", {"\n开始设置激光传感器IP\n"}},
          {"network query", {}, 1402, "AA 88 88 AA A4 00 00 00 00 0F AB 88 AA AA 88", {"\n开始一键查询网络设置\n"}},
          {"port", {{{1413, "4001"}}}, 1414, "AA 88 88 AA A3 02 00 00 00 13 00 00 0F A1 1C 88 AA AA 88",
           {"\n开始设置激光传感器端口号\n"}},
          {"sick binary request", {{}, {{1475, 1}}}, 1474, "02 02 02 02 00 00 00 0F " SRN_SCANDATA " 05",
           {"\n开始主动索要数据\n",
            "发送数据:02 02 02 02 00 00 00 0f 73 52 4e 20 4c 4d 44 73 63 61 6e 64 61 74 61 05 \n"}},
          {"own scan request", {{}, {{1475, 0}}}, 1474, "AA 88 88 AA C5 01 00 00 00 0F CB 88 AA AA 88",
           {"\n开始主动索要数据\n", "发送数据:aa 88 88 aa c5 01 00 00 00 0f cb 88 aa aa 88 \n"}},
      },
      Channel::Serial);
  // The answers come back on the same line and each sets the protocol of the data seen
  // (the SICK telegram 1, the own scan frame 0): the answer to the version query sent
  // last is queued only once every earlier answer has been taken.
  EXPECT_TRUE(Eventually([] {
    for (Reply r; g_ReplyQueue.Pop(r);)
      if (r.Cmd() == 0xB2 && r.Sub() == 0x10) return true;
    return false;
  }));
  EXPECT_EQ(g_nDataProtocol.load(), 0);
}

// Without a link the network query starts a device discovery instead, which finds the
// test sensor and shows it; the communication query reports the failure as usual.
TEST(CommCommands, NetworkQueryWithoutALinkFindsTheSensor) {
  Discovery::Options options = CommandFixture::Loopback();
  TestSensor responder;
  const int udpPort = responder.StartDiscoveryResponder({{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, 4001);
  ASSERT_GT(udpPort, 0);
  options.destinationPort = udpPort;
  CommandFixture f(options);
  ASSERT_EQ(f.discovery.Start(), Discovery::StartResult::Started);

  f.Click(1466);
  EXPECT_EQ(f.log.Texts(), (std::vector<std::string>{"\n开始一键查询\n", "发送失败\n:设备未打开\n"}));
  EXPECT_FALSE(f.discovery.Active());

  f.log.Clear();
  f.Click(1402);
  // The discovery's own lines may follow at once: the sensor answers from its thread.
  const std::vector<std::string> said = f.log.Texts();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 2),
            (std::vector<std::string>{"\n开始一键查询网络设置\n", "网络参数查询发送失败，正在自动查找，请稍等!!\n"}));
  ASSERT_TRUE(Eventually([&] { return !f.discovery.Devices().empty(); }));
  const DiscoveredDevice device = f.discovery.Devices().front();
  EXPECT_EQ(device.ip, kLocalhost);
  EXPECT_EQ(device.port, 4001);
  // The window shows it: port and address.
  EXPECT_TRUE(test::ProcessUntil([&] { return f.dlg.Text(1413) == "4001" && f.dlg.IpAddress(1393) == kLocalhost; }));
}

namespace {

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

}  // namespace

// "配置" takes the connection panel's address and prepares two sockets; pressing it
// again closes the earlier two first.
TEST(CommCommands, PreparedSocketsAreNotLeaked) {
  CommandFixture f;
  f.dlg.SetIpAddress(1415, 0x0A000105);
  const int before = OpenDescriptors();
  for (int press = 0; press < 5; ++press) f.Click(1416);
  EXPECT_EQ(OpenDescriptors(), before + 2);
  EXPECT_GE(AppPreparedSockets().Debug(), 0);
  EXPECT_GE(AppPreparedSockets().Data(), 0);
  EXPECT_EQ(g_szDeviceIp.Get(), "10.0.1.5");
  EXPECT_EQ(g_DeviceIp.Load(), 0x0A000105u);
  EXPECT_TRUE(f.log.Lines().empty());
  AppPreparedSockets().Close();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(AppPreparedSockets().Debug(), -1);
  g_szDeviceIp.Set("192.168.0.111");
}
