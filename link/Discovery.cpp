/*
 * Runs a UDP device discovery with two worker threads that share one socket and a mutex-guarded
 * state (active_, sends_, devices_). Begin arms a discovery under the mutex and wakes both threads
 * through begun_. The broadcaster then sends the request once per period until it has sent
 * options_.broadcasts of them, and then clears active_. The receiver polls the socket one period
 * at a time and hands each datagram to Answer, which keeps each new MAC once and passes it to Show
 * for the main dialog's fields and the log. Start must run first for anything to be sent; Shutdown
 * stops, wakes and joins both threads, then closes the socket.
 */
#include "link/Discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <system_error>

#include "protocol/ReplyContext.h"

namespace vesko {

namespace {
constexpr std::size_t kAnswerMin = 11;  // 02, MAC, 2 spare bytes, port
constexpr std::size_t kAnswerMax = 256;

std::string Dotted(uint32_t ip) {
  return Format("%d.%d.%d.%d", int(ip >> 24), int((ip >> 16) & 255), int((ip >> 8) & 255), int(ip & 255));
}

std::string MacText(const DiscoveredDevice& d) {
  return Format("%02x %02x %02x %02x %02x %02x", d.mac[0], d.mac[1], d.mac[2], d.mac[3], d.mac[4], d.mac[5]);
}
}  // namespace

Discovery::Discovery(LogSink* log, ControlSink* controls, Options options)
    : log_(log), controls_(controls), options_(std::move(options)) {}

Discovery::~Discovery() { Shutdown(); }

Discovery::StartResult Discovery::Start() {
  // A second Start keeps the running socket and threads and opens nothing new.
  if (sock_ >= 0) return StartResult::Started;
  sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock_ >= 0) {
    const int on = 1;
    ::setsockopt(sock_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // sin_port stays 0, so the kernel picks a free local port, which LocalPort reads back.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Bound from the start, so answers can be received before the first broadcast.
    if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &local.sin_addr) != 1 ||
        ::bind(sock_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      CloseFd(sock_);
  }
  // Reached both when socket() fails and when the bind address does not parse or bind fails, since
  // CloseFd sets sock_ to -1.
  if (sock_ < 0) {
    (log_ ? *log_ : AppLog()).Write(LogTarget::Main, kUdpSocketFailedText);
    return StartResult::NoSocket;
  }
  // A Shutdown leaves wake_ signalled, and its eventfd count stays set until read; without this
  // reset every PollFd of the new receiver would return at once and no answer would ever be read.
  wake_.Clear();
  try {
    broadcaster_.Start([this](std::stop_token st) { BroadcastLoop(st); });
    receiver_.Start([this](std::stop_token st) { ReplyLoop(st); });
  } catch (const std::system_error&) {
    // Shutdown joins whichever thread did start and closes the socket.
    Shutdown();
    return StartResult::ThreadFailed;
  }
  return StartResult::Started;
}

void Discovery::Shutdown() {
  // Both are asked at once and woken, then joined.
  broadcaster_.RequestStop();
  receiver_.RequestStop();
  // The signal breaks the receiver out of PollFd; the condition waits take the stop token, so
  // RequestStop ends them.
  wake_.Signal();
  broadcaster_.Join();
  receiver_.Join();
  // The socket is closed only after both joins, so no thread still uses the descriptor.
  CloseFd(sock_);
}

void Discovery::Begin() {
  {
    std::lock_guard lock(m_);
    // Answers that arrived while no discovery ran are not this discovery's.
    uint8_t stale[kAnswerMax];
    // Non-blocking reads empty the queue until recv fails with nothing left.
    while (sock_ >= 0 && ::recv(sock_, stale, sizeof stale, MSG_DONTWAIT) >= 0) {
    }
    devices_.clear();
    // Resetting the count makes a Begin during a running discovery start a full series again.
    sends_ = 0;
    active_ = true;
  }
  begun_.notify_all();
}

bool Discovery::Active() const {
  std::lock_guard lock(m_);
  return active_;
}

std::vector<DiscoveredDevice> Discovery::Devices() const {
  std::lock_guard lock(m_);
  return devices_;
}

int Discovery::LocalPort() const {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (sock_ < 0 || ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

int Discovery::UdpBroadcastText(std::string_view text) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(options_.destinationPort));
  if (sock_ < 0 || ::inet_pton(AF_INET, options_.destination.c_str(), &to.sin_addr) != 1) return 0;
  ::sendto(sock_, text.data(), std::min<std::size_t>(text.size(), 255), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return 0;
}

void Discovery::BroadcastLoop(std::stop_token stop) {
  NameThisThread("discovery-send");
  // A stop during the first wait ends the thread before any broadcast.
  if (!SleepFor(stop, options_.firstWait)) return;
  do {
    {
      // Outside a discovery it sleeps until one begins (or shutdown).
      std::unique_lock lock(m_);
      if (!begun_.wait(lock, stop, [&] { return active_; })) return;
    }
    bool send = false;
    {
      std::lock_guard lock(m_);
      // active_ is checked again because the lock was released after the wait. With 20 broadcasts,
      // sends_ runs 1..20 and the 20th clears active_, so exactly 20 go out.
      if (active_) {
        send = true;
        if (++sends_ >= options_.broadcasts) {  // the last one of this discovery
          active_ = false;
          sends_ = 0;
        }
      }
    }
    // Sent outside the lock so Answer and Begin are never held up by the socket.
    if (send) UdpBroadcastText(kDiscoveryRequest);
  } while (SleepFor(stop, options_.period));
}

void Discovery::ReplyLoop(std::stop_token stop) {
  NameThisThread("discovery-recv");
  uint8_t buf[kAnswerMax];
  while (!stop.stop_requested()) {
    {
      // Outside a discovery the thread sleeps until one begins (or shutdown).
      std::unique_lock lock(m_);
      if (!begun_.wait(lock, stop, [&] { return active_; })) break;
    }
    // Answers come in the period after each broadcast; the timed wait lets the thread
    // go back to sleep once the discovery has ended.
    if (!(PollFd(sock_, POLLIN, int(options_.period.count()), &wake_) & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t n = sizeof from;
    const ssize_t r = ::recvfrom(sock_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
    // An empty datagram is skipped; the source address is turned to host order for the device
    // record.
    if (r > 0) Answer(buf, std::size_t(r), ntohl(from.sin_addr.s_addr));
  }
}

void Discovery::Answer(const uint8_t* b, std::size_t len, uint32_t sourceIp) {
  // Byte 0 must be 0x02, and 11 bytes are needed: tag, six MAC bytes, two spare, two port bytes.
  if (len < kAnswerMin || b[0] != 0x02) return;
  DiscoveredDevice d;
  std::copy(b + 1, b + 7, d.mac.begin());
  // Big-endian: bytes 0x1F 0x90 give port 8080.
  d.port = (b[9] << 8) | b[10];
  d.ip = sourceIp;
  bool first;
  {
    std::lock_guard lock(m_);
    if (!active_) return;
    // Each device once: answers to the later broadcasts are duplicates.
    if (std::any_of(devices_.begin(), devices_.end(), [&](const DiscoveredDevice& e) { return e.mac == d.mac; }))
      return;
    // Devices past the cap are passed over.
    if (devices_.size() >= options_.maxDevices) return;
    first = devices_.empty();
    devices_.push_back(d);
  }
  // Shown outside the lock, so control and log writes never hold m_.
  Show(d, first);
}

void Discovery::Show(const DiscoveredDevice& d, bool first) {
  ControlSink& c = controls_ ? *controls_ : AppControls();
  c.SetText(kMainDlg, kDiscoveredPortEdit, Format("%d", d.port));
  c.SetIpAddress(kMainDlg, kDiscoveredIpControl, d.ip);
  for (int i = 0; i < 6; ++i) c.SetText(kMainDlg, kDiscoveredMacEdit0 + i, Format("%02x", d.mac[i]));
  const std::string text =
      first ? Format("\n设备端口为: %d\n", d.port) + "设备IP为：" + Dotted(d.ip) + "\n" + "设备MAC为：" + MacText(d) + "\n"
            : "设备端口为：" + Format("%d", d.port) + "\n" + "设备IP为：" + Dotted(d.ip) + "\n" + "设备MAC为：" +
                  MacText(d) + "\n\n";
  (log_ ? *log_ : AppLog()).Write(LogTarget::Main, text);
}

Discovery& AppDiscovery() {
  // Created on first call and shared by every caller.
  static Discovery discovery;
  return discovery;
}

}  // namespace vesko
