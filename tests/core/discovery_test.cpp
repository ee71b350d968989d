// UDP discovery against test sensors that answer on 127.0.0.1 (never a real broadcast).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "link/Discovery.h"
#include "tests/core/BlockedIn.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"

using namespace vesko;
using namespace vesko::sensor;
using namespace std::chrono_literals;

namespace {

std::array<uint8_t, 6> Mac(int i) { return {0x00, 0x1A, 0x2B, 0x3C, 0x4D, uint8_t(i)}; }

Discovery::Options FastTo(int port) {
  Discovery::Options o;
  o.destination = "127.0.0.1";
  o.bindAddress = "127.0.0.1";
  o.destinationPort = port;
  o.firstWait = 1ms;
  o.period = 3ms;
  return o;
}

void SendTo(int port, const Bytes& datagram) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(uint16_t(port));
  ::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(s);
}

}  // namespace

TEST(Discovery, ShowsEachOfFourteenSensorsOnce) {
  TestSensor sensors;
  std::vector<std::array<uint8_t, 6>> macs;
  for (int i = 0; i < 14; ++i) macs.push_back(Mac(i));
  const int port = sensors.StartDiscoveryResponder(macs, 4001);
  ASSERT_GT(port, 0);
  RecordingLog log;
  RecordingControls controls;
  Discovery discovery(&log, &controls, FastTo(port));
  ASSERT_EQ(discovery.Start(), Discovery::StartResult::Started);
  EXPECT_GT(discovery.LocalPort(), 0);
  discovery.Begin();
  // Twenty broadcasts, each answered by all fourteen: 280 answers, 14 devices.
  ASSERT_TRUE(Eventually([&] { return discovery.Devices().size() == 14; }));
  ASSERT_TRUE(Eventually([&] { return !discovery.Active(); }));
  EXPECT_EQ(Count(log, "设备MAC为："), 14u);
  EXPECT_EQ(Count(log, "\n设备端口为: 4001\n设备IP为：127.0.0.1\n设备MAC为：00 1a 2b 3c 4d 00\n"), 1u);
  EXPECT_EQ(Count(log, "设备端口为：4001\n设备IP为：127.0.0.1\n设备MAC为：00 1a 2b 3c 4d 0d\n\n"), 1u);
  EXPECT_EQ(LastWrite(controls, kMainDlg, kDiscoveredPortEdit).text, "4001");
  EXPECT_EQ(LastWrite(controls, kMainDlg, kDiscoveredIpControl).value, 0x7F000001);
  EXPECT_EQ(LastWrite(controls, kMainDlg, kDiscoveredMacEdit0 + 5).text, "0d");  // the last device shown

  // A new discovery shows the first device with the first-answer lines again.
  discovery.Begin();
  EXPECT_TRUE(Eventually([&] { return Count(log, "\n设备端口为: 4001\n") == 2; }));
  discovery.Shutdown();
}

TEST(Discovery, IgnoresWhatIsNotAnAnswerOfARunningDiscovery) {
  TestSensor silent;
  const int port = silent.StartDiscoveryResponder({}, 0);  // answers nothing
  RecordingLog log;
  RecordingControls controls;
  Discovery::Options o = FastTo(port);
  o.period = 1s;  // one broadcast, then a long wait: the discovery stays on
  Discovery discovery(&log, &controls, o);
  ASSERT_EQ(discovery.Start(), Discovery::StartResult::Started);
  const Bytes good = FromHex("02 00 1A 2B 3C 4D 5E 00 00 0F A2");
  SendTo(discovery.LocalPort(), FromHex("02 00 1A 2B 3C 4D 77 00 00 0F A2"));  // discovery off
  std::this_thread::sleep_for(30ms);  // queued on the socket before the discovery begins
  discovery.Begin();
  SendTo(discovery.LocalPort(), FromHex("01 00 1A 2B 3C 4D 5E 00 00 0F A2"));  // not 02
  SendTo(discovery.LocalPort(), FromHex("02 00 1A 2B 3C 4D 5E 00 00 0F"));     // 10 bytes
  SendTo(discovery.LocalPort(), good);
  SendTo(discovery.LocalPort(), good);  // a duplicate
  // A sentinel: a second device, read after everything above.
  SendTo(discovery.LocalPort(), FromHex("02 00 1A 2B 3C 4D 5F 00 00 0F A3"));
  // The sentinel's lines are the last the reply thread writes (the device list grows
  // before they are written, so it is the log that is waited for).
  ASSERT_TRUE(Eventually([&] { return Text(log).find("00 1a 2b 3c 4d 5f\n\n") != std::string::npos; }));
  EXPECT_EQ(discovery.Devices().size(), 2u);
  EXPECT_EQ(Text(log),
            "\n设备端口为: 4002\n设备IP为：127.0.0.1\n设备MAC为：00 1a 2b 3c 4d 5e\n"
            "设备端口为：4003\n设备IP为：127.0.0.1\n设备MAC为：00 1a 2b 3c 4d 5f\n\n");
  discovery.Shutdown();
}

// Shutdown wakes both threads and joins them at once, whether a discovery runs (the
// reply thread waits on the socket) or not (it sleeps until one begins).
TEST(Discovery, ShutdownEndsBothThreadsWhateverTheyWaitFor) {
  TestSensor silent;
  const int port = silent.StartDiscoveryResponder({}, 0);
  for (bool running : {false, true}) {
    Discovery::Options o = FastTo(port);
    // Waits that only a wake-up cuts short: during a discovery the sender is still in
    // its first wait; outside one it has gone on to wait for a discovery to begin.
    o.firstWait = running ? std::chrono::milliseconds(1h) : 1ms;
    o.period = 1h;
    RecordingLog log;
    RecordingControls controls;
    Discovery discovery(&log, &controls, o);
    ASSERT_EQ(discovery.Start(), Discovery::StartResult::Started);
    if (running) discovery.Begin();
    // Both threads are in the waits the shutdown is to cut short: the sender asleep,
    // the reply thread on its socket during a discovery and asleep outside one.
    const long replyWait = running ? SYS_poll : SYS_futex;
    ASSERT_TRUE(Eventually([&] {
      return BlockedIn("discovery-send") == SYS_futex && BlockedIn("discovery-recv") == replyWait;
    })) << running << ": " << BlockedIn("discovery-send") << " " << BlockedIn("discovery-recv");
    // Without its wake the shutdown's join never returns.
    discovery.Shutdown();
    EXPECT_EQ(discovery.LocalPort(), 0);
  }
}
