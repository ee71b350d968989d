// The communication replies: 0xB3, 0xB4, 0xB7, 0xB8, 0xB9 and 0xBA.
#include <gtest/gtest.h>

#include <thread>

#include "ReplyTestKit.h"

namespace vesko {
namespace {

using namespace test;

constexpr const char* kCommParameters = "C0 A8 00 6F  00 00 0F A1  00 01 C2 00  02  00 00 01 81  00 00 02 01";

// Each case gives a command, a sub, a hex payload and which dialog is open, then the log lines,
// control edits and stored values ExpectReplyCase must see. Subs outside a command's decoded set
// only log the wrong-command line, whose text differs by command: B3 and B4 end in "!!" and B8
// doubles the newline. An empty B3 status and BA sub 1 log nothing. In the second B4 case the CAN
// index 04 has no list entry, so the list is cleared to -1 while the stored value keeps 4.
TEST(CommReplies, EveryPair) {
  const std::vector<ReplyCase> cases = {
      // Set results through the router.
      {"address set", 0xB3, 1, "00", kNoneOpen, {R("设置成功\n")}},
      {"CAN receive id set refused", 0xB3, 6, "01", kParamOpen, {R("设置失败\n")}},
      {"address set without its status", 0xB3, 1, "", kNoneOpen, {}},
      {"B3 sub 0 is not decoded", 0xB3, 0, "00", kNoneOpen, {R("收到回复，但是命令号不对!!\n")}},
      {"B3 sub 7 is not decoded", 0xB3, 7, "00", kNoneOpen, {R("收到回复，但是命令号不对!!\n")}},
      {"debug baud set", 0xB7, 1, "00", kNoneOpen, {R("设置成功\n")}},
      {"data baud set refused", 0xB7, 2, "03", kNoneOpen, {R("设置失败\n")}},
      {"B7 sub 3 is not decoded", 0xB7, 3, "00", kNoneOpen, {R("收到回复，但是命令号不对\n")}},
      {"B9 sub 1", 0xB9, 1, "00", kNoneOpen, {R("设置成功\n")}},
      {"B9 sub 3", 0xB9, 3, "01", kNoneOpen, {R("设置失败\n")}},
      {"B9 sub 4", 0xB9, 4, "00", kNoneOpen, {R("设置成功\n")}},
      {"B9 sub 2 is not decoded", 0xB9, 2, "00", kNoneOpen, {R("收到回复，但是命令号不对\n")}},

      // All communication parameters.
      {"communication parameters", 0xB4, 0, kCommParameters, kNoneOpen,
       {M("通讯配置参数查询成功")},
       {Ip(102, 1393, "192.168.0.111"), Text(102, 1413, "4001"), Text(102, 1450, "115200"), Sel(102, 1460, 2),
        Text(102, 1462, "0x181"), Text(102, 1464, "0x201")},
       {"g_DeviceIp=192.168.0.111", "g_nDevicePort=4001", "g_nDebugSerialBaud=115200", "g_byCanBaud=2",
        "g_nCanSendId=385", "g_nCanRecvId=513"}},
      {"CAN index outside the list; ids in upper-case hex", 0xB4, 0,
       "0A 00 00 01  00 00 10 00  00 00 25 80  04  00 00 01 A2  1F FF FF FF", kNoneOpen,
       {M("通讯配置参数查询成功")},
       {Ip(102, 1393, "10.0.0.1"), Text(102, 1413, "4096"), Text(102, 1450, "9600"), Sel(102, 1460, -1),
        Text(102, 1462, "0x1A2"), Text(102, 1464, "0x1FFFFFFF")},
       {"g_DeviceIp=10.0.0.1", "g_nDevicePort=4096", "g_nDebugSerialBaud=9600", "g_byCanBaud=4",
        "g_nCanSendId=418", "g_nCanRecvId=536870911"}},
      {"B4 sub 1 is not decoded", 0xB4, 1, kCommParameters, kNoneOpen, {R("收到回复，但是命令号不对!!\n")}},

      // Baud rates: lines first, then the edits.
      {"both baud rates", 0xB8, 0, "00 01 C2 00  00 00 25 80", kNoneOpen,
       {R("调试串口波特率：115200\n"), R("数据串口波特率：9600\n")},
       {Text(102, 1450, "115200"), Text(102, 1467, "9600")},
       {"g_nDebugSerialBaud=115200", "g_nDataSerialBaud=9600"}},
      {"debug baud rate", 0xB8, 1, "00 00 E1 00", kNoneOpen, {R("串口波特率：57600\n")},
       {Text(102, 1450, "57600")}, {"g_nDebugSerialBaud=57600"}},
      {"data baud rate", 0xB8, 2, "00 15 18 00", kNoneOpen, {R("数据串口波特率：1382400\n")},
       {Text(102, 1467, "1382400")}, {"g_nDataSerialBaud=1382400"}},
      {"B8 sub 3 is not decoded", 0xB8, 3, "00", kNoneOpen, {R("收到回复，但是命令号不对\n\n")}},

      // CAN parameters.
      {"CAN parameters", 0xBA, 0, "03 07  00 00 01 81  00 00 02 01", kNoneOpen,
       {R("CAN波特率：3\n"), R("标准模式发送ID: 0x181\n"), R("标准模式接收ID: 0x201\n")},
       {Sel(102, 1460, 3), Text(102, 1462, "0x181"), Text(102, 1464, "0x201")},
       {"g_byCanBaud=3", "g_nCanSendId=385", "g_nCanRecvId=513"}},
      {"BA sub 1 is dropped without a word", 0xBA, 1, "03 07 00 00 01 81 00 00 02 01", kNoneOpen, {}},
  };
  for (const ReplyCase& c : cases) ExpectReplyCase(c);
}

// Each payload here is one that EveryPair decodes whole; the helper checks that cut-short forms of
// it log, edit and store nothing.
TEST(CommReplies, RepliesCutShortShowNothing) {
  const FieldsReply replies[] = {
      {"communication parameters", 0xB4, 0, kCommParameters},
      {"both baud rates", 0xB8, 0, "00 01 C2 00  00 00 25 80"},
      {"debug baud rate", 0xB8, 1, "00 00 E1 00"},
      {"data baud rate", 0xB8, 2, "00 15 18 00"},
      {"CAN parameters", 0xBA, 0, "03 07  00 00 01 81  00 00 02 01"},
  };
  for (const FieldsReply& r : replies) ExpectCutRepliesShowNothing(r);
}

// Four replies go through the running thread in order: B4 logs and edits, B8 sub 3 logs its
// wrong-command line, BA sub 5 is dropped without a line, and B7 sub 1 logs success. Stop adds the
// exit line last, so the expected log also pins that order.
TEST(CommReplies, ThroughTheReplyThread) {
  SettingsProbe probe;
  ReplyThreadRig rig;
  rig.Send(0xB4, 0, kCommParameters);
  rig.Send(0xB8, 3, "");
  rig.Send(0xBA, 5, "");
  rig.Send(0xB7, 1, "00");
  rig.Stop();
  EXPECT_EQ(rig.log.Lines(), (std::vector<LogLine>{M("通讯配置参数查询成功"), R("收到回复，但是命令号不对\n\n"),
                                                   R("设置成功\n"), R("\n命令处理线程退出成功\n")}));
  EXPECT_EQ(Described(rig.controls).front(), Ip(102, 1393, "192.168.0.111"));
  EXPECT_EQ(g_DeviceIp.Text(), "192.168.0.111");
  EXPECT_EQ(g_nDevicePort.load(), 4001);
}

// The connect code reads the address while replies change it: every read sees one
// whole address, never fields of two.
TEST(CommReplies, AddressIsNeverReadTorn) {
  SettingsProbe probe;
  ReplyThreadRig rig;
  const std::array<uint8_t, 4> a{192, 168, 0, 111}, b{10, 20, 30, 40};
  g_DeviceIp.Store(a);
  std::atomic<bool> done{false};
  // The reader spins until done, which is set only after Stop has drained every reply, so it
  // samples the address throughout the stores; any mix of a's and b's bytes fails the assertion.
  std::thread reader([&] {
    while (!done.load()) {
      const auto f = g_DeviceIp.Fields();
      ASSERT_TRUE(f == a || f == b);
    }
  });
  // Odd i sends kCommParameters (a) and even i the 0A 14 1E 28 payload (b); the last pass, i =
  // 499, is odd, so a is what remains.
  for (int i = 0; i < 500; ++i) {
    rig.Send(0xB4, 0, i % 2 ? kCommParameters : "0A 14 1E 28  00 00 0F A1  00 01 C2 00  02  00 00 01 81  00 00 02 01");
  }
  rig.Stop();
  done.store(true);
  reader.join();
  EXPECT_EQ(g_DeviceIp.Fields(), a);
}

}  // namespace
}  // namespace vesko
