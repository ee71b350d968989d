// The test sensor answers every request of the main window's communication, scan-data
// and voltage-board buttons, over TCP, in the reply layouts the host decodes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ReplyTestKit.h"
#include "console/MainCommands.h"
#include "tests/sensor/CommAnswers.h"
#include "tests/sensor/TestSensor.h"

namespace vesko {
namespace {

using namespace std::chrono_literals;
using sensor::Bytes;

// A plain TCP client of one of the sensor's ports.
class Client {
 public:
  // Connects to the port on loopback. If the connection fails, the socket is closed and fd_ is set
  // to -1, so Ok() reports false and the destructor closes nothing.
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  // The whole buffer must go out in one send. MSG_NOSIGNAL turns a closed peer into a failed send
  // instead of a SIGPIPE.
  void Send(const Bytes& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Exactly n bytes, or fewer when none come for a second.
  Bytes Read(std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    while (got < n) {
      pollfd p{fd_, POLLIN, 0};
      // A timeout or a poll error stops reading. recv returning 0 means the peer closed.
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
      if (r <= 0) break;
      got += std::size_t(r);
    }
    out.resize(got);
    return out;
  }
  // One whole frame by its length field.
  Bytes ReadFrame() {
    // The first ten bytes are head, command, sub and the big-endian length at offsets 6 to 9. That
    // length counts the whole frame, so ten fewer bytes remain to read.
    Bytes head = Read(10);
    if (head.size() < 10) return head;
    const uint32_t len = uint32_t(head[6]) << 24 | uint32_t(head[7]) << 16 | uint32_t(head[8]) << 8 | head[9];
    Bytes rest = Read(len - 10);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }

 private:
  int fd_ = -1;
};

struct Decoded {
  std::vector<test::LogLine> log;
  std::vector<std::string> controls;
};

// Runs the reply through DecodeReply with a recording log and recording controls. It returns the
// logged lines and the control writes, described as strings for comparison.
Decoded Decode(const Bytes& frame) {
  test::RecordingLog log;
  test::RecordingControls controls;
  ReplyContext ctx(log, controls);
  DecodeReply(Reply{frame}, ctx);
  return {log.Lines(), test::Described(controls)};
}

TEST(CommAnswers, TheSensorAnswersEveryRequestInItsReplyLayout) {
  test::SettingsProbe settings;  // the decoders store what they read
  sensor::TestSensor sensor;
  ASSERT_TRUE(sensor.StartTcp());
  Client debug(sensor.DebugPort()), data(sensor.DataPort());
  ASSERT_TRUE(debug.Ok() && data.Ok());
  // Requests are sent only after the sensor has accepted both connections, so answers meant for
  // the data port are not lost.
  ASSERT_TRUE(sensor.WaitForConnections(true, true, 5s));

  using test::M;
  using test::R;
  struct Row {
    uint8_t cmd, sub;
    std::string payload;                // hex
    std::vector<test::LogLine> log;     // the answer, decoded
    std::vector<std::string> controls;  // its control writes
  };
  const Row rows[] = {
      {0xA3, 1, "C0 A8 00 6F", {R("设置成功\n")}, {}},
      {0xA3, 2, "00 00 0F A1", {R("设置成功\n")}, {}},
      {0xA3, 3, "A0 B1 02 FF 00 07", {R("设置成功\n")}, {}},
      {0xA3, 4, "02", {R("设置成功\n")}, {}},
      {0xA3, 5, "00 00 07 FF", {R("设置成功\n")}, {}},
      {0xA3, 6, "00 00 07 FF", {R("设置成功\n")}, {}},
      {0xA4, 0, "",
       {M("通讯配置参数查询成功")},
       {test::Ip(kMainDlg, 1393, "192.168.0.111"), test::Text(kMainDlg, 1413, "4001"),
        test::Text(kMainDlg, 1450, "115200"), test::Sel(kMainDlg, 1460, 2), test::Text(kMainDlg, 1462, "0x181"),
        test::Text(kMainDlg, 1464, "0x201")}},
      {0xA7, 1, "00 00 25 80", {R("设置成功\n")}, {}},
      {0xA7, 2, "00 0E 10 00", {R("设置成功\n")}, {}},
      {0xA8, 1, "", {R("串口波特率：115200\n")}, {test::Text(kMainDlg, 1450, "115200")}},
      {0xA8, 2, "", {R("数据串口波特率：921600\n")}, {test::Text(kMainDlg, 1467, "921600")}},
      {0xC4, 1, "", {M("扫描数据查询成功\n")},
       {test::Text(kMainDlg, 1385, "-45.00"), test::Text(kMainDlg, 1386, "225.00")}},
      {0xCB, 1, "00 00 30 D4", {R("设置成功\n")}, {}},
      {0xCB, 3, "01 03", {R("设置成功\n")}, {}},
      {0xCB, 4, "01", {R("设置成功\n")}, {}},
      {0xCC, 3, "", {R("读取的电压控制板软件版本号为:VB1.2.0\n")}, {}},
  };
  // Each request goes out on the debug port and exactly one framed answer is read back. The
  // answer's command byte is the request's plus 0x10, with the same sub byte.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.cmd) << "/" << int(row.sub));
    debug.Send(test::MakeFrame(row.cmd, row.sub, row.payload));
    const Bytes answer = debug.ReadFrame();
    ASSERT_GE(answer.size(), kFrameOverhead);
    EXPECT_EQ(answer[4], row.cmd + 0x10);
    EXPECT_EQ(answer[5], row.sub);
    const Decoded d = Decode(answer);
    EXPECT_EQ(d.log, row.log);
    EXPECT_EQ(d.controls, row.controls);
  }

  // Answers that are no replies to decode: the scan for the own request, the board's
  // parameters as a status frame, the zone-data interface confirmed and reported.
  struct Raw {
    Bytes request;
    Bytes answer;
    bool onData;
  };
  // Each answer is compared as raw bytes. onData picks the data port, which is where the answers
  // to the two SICK scan requests arrive.
  const Raw raws[] = {
      {test::MakeFrame(0xC5, 1, ""), sensor::RequestedOwnScan(), false},
      {test::MakeFrame(0xCC, 4, ""), test::MakeFrame(0xDC, 1, "00 00 30 D4 00 00 13 88 00 2D 00 28"), false},
      {test::MakeFrame(0xE3, 3, "02"), test::MakeFrame(0xF3, 3, "00"), false},
      {test::MakeFrame(0xE4, 3, "00"), test::MakeFrame(0xF4, 3, "02"), false},
      {Bytes(kSickBinaryScanRequest.begin(), kSickBinaryScanRequest.end()), sensor::RequestedSickBinaryScan(), true},
      {Bytes(kSickTextScanRequest.begin(), kSickTextScanRequest.end()), sensor::RequestedSickTextScan(), true},
  };
  for (const Raw& raw : raws) {
    debug.Send(raw.request);
    Client& from = raw.onData ? data : debug;
    EXPECT_EQ(test::ToHex(from.Read(raw.answer.size())), test::ToHex(raw.answer));
  }
  // After the two tables the sensor holds two telegrams. The split request below must raise the
  // count to three.
  EXPECT_EQ(sensor.Telegrams().size(), 2u);

  // A SICK request cut in two is taken once it is whole.
  const Bytes text(kSickTextScanRequest.begin(), kSickTextScanRequest.end());
  // The first 16 bytes must be seen arriving on their own before the rest is sent. Otherwise TCP
  // could merge the halves and the split would not be tested.
  const std::size_t before = sensor.ReceivedBytes(sensor::Channel::Debug).size();
  debug.Send(Bytes(text.begin(), text.begin() + 16));
  ASSERT_TRUE(sensor.WaitForBytes(sensor::Channel::Debug, before + 16, 5s));
  debug.Send(Bytes(text.begin() + 16, text.end()));
  const Bytes scan = sensor::RequestedSickTextScan();
  EXPECT_EQ(test::ToHex(data.Read(scan.size())), test::ToHex(scan));
  EXPECT_EQ(sensor.Telegrams().size(), 3u);
}

}  // namespace
}  // namespace vesko
