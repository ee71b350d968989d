// UDP device discovery: while a discovery runs, "IPANDMAC" is broadcast to port 7000
// twenty times, 200 ms apart; every sensor answers with its MAC address and TCP port from
// its own IP address. Each new device fills the main dialog's network-parameter fields
// (port 1413, address 1393, MAC 1394..1399) and is written into the log. Two threads, the
// broadcaster and the receiver, live from Start to Shutdown.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/Fd.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "platform/Worker.h"

namespace vesko {

inline constexpr const char* kUdpSocketFailedText = "UDP模式，创建套接字失败！\n";
inline constexpr std::string_view kDiscoveryRequest = "IPANDMAC";

// Controls of the main dialog that show a discovered device.
inline constexpr int kDiscoveredPortEdit = 1413;
inline constexpr int kDiscoveredIpControl = 1393;
inline constexpr int kDiscoveredMacEdit0 = 1394;  // 1394..1399, one byte each

struct DiscoveredDevice {
  std::array<uint8_t, 6> mac{};
  uint32_t ip = 0;  // host order
  int port = 0;
};

class Discovery {
 public:
  struct Options {
    std::string destination = "255.255.255.255";  // where the request goes
    std::string bindAddress = "0.0.0.0";           // the local address answers come to
    int destinationPort = 7000;
    std::chrono::milliseconds firstWait{100};  // before the broadcaster's first look
    std::chrono::milliseconds period{200};     // between broadcasts
    int broadcasts = 20;
    std::size_t maxDevices = 256;
  };

  Discovery() : Discovery(nullptr, nullptr, Options{}) {}
  // Null sinks: AppLog() and AppControls().
  Discovery(LogSink* log, ControlSink* controls, Options options);
  ~Discovery();
  Discovery(const Discovery&) = delete;
  Discovery& operator=(const Discovery&) = delete;

  enum class StartResult {
    Started,       // both threads run (also when they ran already)
    NoSocket,      // "UDP模式，创建套接字失败！\n" logged; nothing runs
    ThreadFailed,  // a thread could not be made; nothing runs and the socket is closed
  };
  // Opens the UDP socket (broadcast on, bound to a local port) and starts both threads.
  StartResult Start();
  // Starts a discovery: the list of devices is emptied, answers that came before it
  // are thrown away, and the broadcasts begin. The reply thread reads the socket only
  // while a discovery runs; otherwise it sleeps until one begins.
  void Begin();
  bool Active() const;
  std::vector<DiscoveredDevice> Devices() const;
  // Stops and joins both threads and closes the socket.
  void Shutdown();

  // Sends the text (at most 255 characters) to the destination. 0; the send result is
  // not looked at.
  int UdpBroadcastText(std::string_view text);
  int LocalPort() const;

  // One datagram as the reply thread receives it (at most 256 bytes), from sourceIp
  // (host order): 02, the MAC address, two spare bytes, the TCP port big-endian. A
  // device is taken once per discovery; anything else, or an answer outside a
  // discovery, is passed over.
  void Answer(const uint8_t* bytes, std::size_t len, uint32_t sourceIp);

 private:
  void BroadcastLoop(std::stop_token stop);
  void ReplyLoop(std::stop_token stop);
  void Show(const DiscoveredDevice& device, bool first);

  LogSink* log_;
  ControlSink* controls_;
  Options options_;
  mutable std::mutex m_;  // the discovery's state
  std::condition_variable_any begun_;  // a discovery began (under m_)
  bool active_ = false;
  int sends_ = 0;
  std::vector<DiscoveredDevice> devices_;
  int sock_ = -1;
  WakeEvent wake_;
  Worker broadcaster_, receiver_;
};

// The discovery of the program.
Discovery& AppDiscovery();

}  // namespace vesko
