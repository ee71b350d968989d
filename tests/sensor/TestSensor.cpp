/*
 * Runs a fake sensor on one worker thread. Loop polls a wake eventfd, two loopback TCP listeners,
 * a UDP discovery socket and the debug, data and pseudo-terminal connections, then cuts incoming
 * bytes into frames and telegrams and answers them from tables keyed by command and sub-command.
 * Setup calls hand their work to that thread through Run, so while the worker runs, sockets and
 * buffers are touched only there. Tables, received data, counters and up flags are shared with
 * test threads under m_, and changes are announced on cv_.
 */
#include "tests/sensor/TestSensor.h"

#include "tests/sensor/CommAnswers.h"
#include "tests/sensor/ParamAnswers.h"
#include "tests/sensor/WirelessAnswers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vesko::sensor {

namespace {

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  return a;
}

int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

template <typename Pred>
bool WaitUntil(std::mutex& m, std::condition_variable& cv, std::chrono::milliseconds timeout, Pred pred) {
  std::unique_lock lock(m);
  return cv.wait_for(lock, timeout, pred);
}

}  // namespace

// The socket is bound but never listens, so connections to port_ are refused; port_ is 0 when the
// socket or the bind fails.
RefusingPort::RefusingPort() {
  // No SO_REUSEADDR: a listener that asks for it still cannot share the port with us.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = Loopback(0);
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) Close(fd_);
  port_ = fd_ >= 0 ? BoundPort(fd_) : 0;
}

RefusingPort::~RefusingPort() { Close(fd_); }

// The worker starts last, once the default answers are installed.
TestSensor::TestSensor() {
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The canned answers every sensor gives; tests and later features add rows.
  SetReply(0xA2, 0x10, {'V', '1', '.', '0', '.', '3', 0, 0});
  InstallCommAnswers(*this);
  InstallParamAnswers(*this);
  InstallWirelessAnswers(*this);
  worker_.Start([this](std::stop_token stop) { Loop(stop); });
}

TestSensor::~TestSensor() {
  Stop();
  Close(wake_);
}

void TestSensor::Stop() {
  if (!worker_.Joinable()) return;
  worker_.RequestStop();
  const uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wake_, &one, sizeof one);
  worker_.Join();
  // Descriptors are closed only after Join, so the worker never uses one while it is being closed.
  for (Conn* c : {&debug_, &data_, &pty_}) CloseConn(*c);
  Close(listenDebug_);
  Close(listenData_);
  Close(udp_);
  Close(ptySlave_);
}

// Runs work on the worker, which executes its queue outside m_, so work may lock m_. The caller
// waits until done is set, or until the worker is no longer running.
void TestSensor::Run(std::function<void()> work) {
  bool done = false;
  {
    std::lock_guard lock(m_);
    work_.push_back([&] {
      work();
      std::lock_guard l(m_);
      done = true;
      cv_.notify_all();
    });
  }
  const uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wake_, &one, sizeof one);
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return done || !worker_.Running(); });
}

// Port 0 becomes the kernel's choice and is written back, so RestoreLink rebinds the same numbers;
// SO_REUSEADDR allows rebinding while old connections still linger.
bool TestSensor::Listen(int& fd, int& port) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in a = Loopback(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
    Close(fd);
    return false;
  }
  port = BoundPort(fd);
  return true;
}

bool TestSensor::StartTcp(int debugPort, int dataPort) {
  bool ok = false;
  Run([&] {
    debugPort_ = debugPort;
    dataPort_ = dataPort;
    // Short-circuits: if the debug listener fails, the data listener is not tried; both ports are
    // stored either way.
    ok = Listen(listenDebug_, debugPort_) && Listen(listenData_, dataPort_);
  });
  return ok;
}

bool TestSensor::RestoreLink() { return StartTcp(debugPort_, dataPort_); }

void TestSensor::DropLink() {
  Run([&] {
    // Listeners first: closing a connection first would let the host connect again
    // in between, into a listener that then goes and resets it (a second close).
    Close(listenDebug_);
    Close(listenData_);
    CloseConn(debug_);
    CloseConn(data_);
    std::lock_guard lock(m_);
    debugUp_ = dataUp_ = false;
  });
}

// Listeners stay open, so the host may reconnect; without reset this is an ordinary close.
void TestSensor::EndConnections(bool reset) {
  Run([&] {
    for (Conn* c : {&debug_, &data_}) {
      if (reset && c->fd >= 0) {
        const linger now{1, 0};  // closing with no linger sends RST
        ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
      }
      CloseConn(*c);
    }
    std::lock_guard lock(m_);
    debugUp_ = dataUp_ = false;
  });
}

void TestSensor::HangUpPty() {
  Run([&] {
    CloseConn(pty_);
    Close(ptySlave_);
  });
}

// Raw mode on the slave passes bytes unchanged, with no echo or line editing; ptyPath_ is the
// slave's name, which the host opens.
bool TestSensor::StartPty() {
  bool ok = false;
  Run([&] {
    CloseConn(pty_);  // a pseudo-terminal made before is let go
    Close(ptySlave_);
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    NonBlocking(master);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    pty_.fd = master;
    ptySlave_ = slave;  // kept open so the master never sees a hang-up between opens
    ptyPath_ = name;
    ok = true;
  });
  return ok;
}

int TestSensor::StartDiscoveryResponder(std::vector<std::array<uint8_t, 6>> macs, uint16_t tcpPort) {
  int port = 0;
  Run([&] {
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    if (udp_ < 0 || ::bind(udp_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      Close(udp_);
      return;
    }
    macs_ = std::move(macs);
    macPort_ = tcpPort;
    port = BoundPort(udp_);
  });
  return port;
}

void TestSensor::SetAnswer(uint8_t cmd, uint8_t sub, Answer answer) {
  std::lock_guard lock(m_);
  answers_[{cmd, sub}] = std::move(answer);
}

void TestSensor::SetReply(uint8_t cmd, uint8_t sub, Bytes payload) {
  // The reply command is the request's plus 0x10 with the same sub-command, e.g. 0xC4 / 3 is
  // answered by 0xD4 / 3; the payload is captured by value.
  SetAnswer(cmd, sub, [cmd, sub, payload](const Bytes&) { return std::vector<Bytes>{Frame(uint8_t(cmd + 0x10), sub, payload)}; });
}

void TestSensor::SetByteFilter(ByteFilter filter) {
  std::lock_guard lock(m_);
  filter_ = std::move(filter);
}

void TestSensor::SetTelegramAnswer(Bytes request, Answer answer) {
  std::lock_guard lock(m_);
  // Entries are appended, and TakeTelegram takes the first match, so of two equal requests the
  // first wins.
  telegramAnswers_.emplace_back(std::move(request), std::move(answer));
}

std::vector<Bytes> TestSensor::Telegrams() const {
  std::lock_guard lock(m_);
  return telegrams_;
}

std::vector<Bytes> TestSensor::Received() const {
  std::lock_guard lock(m_);
  return frames_;
}

Bytes TestSensor::ReceivedBytes(Channel channel) const {
  std::lock_guard lock(m_);
  auto it = bytes_.find(channel);
  return it == bytes_.end() ? Bytes{} : it->second;
}

bool TestSensor::WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil(m_, cv_, timeout, [&] { return frames_.size() >= count; });
}

bool TestSensor::WaitForBytes(Channel channel, std::size_t count, std::chrono::milliseconds timeout) const {
  return WaitUntil(m_, cv_, timeout, [&] {
    auto it = bytes_.find(channel);
    return it != bytes_.end() && it->second.size() >= count;
  });
}

bool TestSensor::WaitForConnections(bool debug, bool data, std::chrono::milliseconds timeout) const {
  return WaitUntil(m_, cv_, timeout, [&] { return (!debug || debugUp_) && (!data || dataUp_); });
}

int TestSensor::Accepted(Channel channel) const {
  std::lock_guard lock(m_);
  auto it = accepted_.find(channel);
  return it == accepted_.end() ? 0 : it->second;
}

uint64_t TestSensor::Streamed() const {
  std::lock_guard lock(m_);
  return streamed_;
}

TestSensor::Conn* TestSensor::ConnOf(Channel channel) {
  return channel == Channel::Debug ? &debug_ : channel == Channel::Data ? &data_ : &pty_;
}

void TestSensor::Send(Channel channel, const Bytes& bytes) {
  Run([&] {
    Conn* c = ConnOf(channel);
    if (c->fd < 0) return;
    // New bytes go after any pending output, keeping order; with no connection they are dropped.
    c->out.insert(c->out.end(), bytes.begin(), bytes.end());
    Flush(*c);
  });
}

void TestSensor::PauseReading(Channel channel, bool paused) {
  Run([&] {
    Conn* c = ConnOf(channel);
    // A paused connection is polled without POLLIN, so its bytes wait in the kernel.
    c->paused = paused;
    // A small receive buffer: the window closes soon and stays closed, so the host's
    // socket fills and stays full.
    if (paused && c->fd >= 0 && c != &pty_) {
      const int small = 4096;
      ::setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
  });
}

void TestSensor::Stream(Channel channel, StreamKind kind, double perSecond, int points, ScanMotion motion) {
  Run([&] {
    streamChannel_ = channel;
    streamKind_ = kind;
    // E.g. 20 per second gives 50,000,000 ns; a rate of 0 or below leaves the period 0, which
    // stops streaming.
    streamPeriod_ = perSecond > 0 ? std::chrono::nanoseconds(int64_t(1e9 / perSecond)) : std::chrono::nanoseconds(0);
    nextScan_ = std::chrono::steady_clock::now();
    scanDistances_ = SampleDistances(std::size_t(std::max(points, 0)));
    scanMotion_ = motion;
    // A fresh room with the default seed, so every Stream call restarts the same noise sequence.
    room_ = MovingRoom(motion.noise);
    scanIndex_ = 0;
    MakeScan();
  });
}

void TestSensor::NumberScans(bool on) {
  Run([&] { scanNumbered_ = on; });
}

// Builds the next scan into scan_. With 541 points the own step code is 0 (0.5 x 540 = 270
// degrees) and sickStep is 2700000 / 540 = 5000, i.e. 0.5 degree in ten-thousandths.
void TestSensor::MakeScan() {
  auto& dist = scanDistances_;
  const std::size_t points = dist.size();
  const uint16_t ownStep = OwnStepCodeFor(points);
  const uint16_t sickStep = uint16_t(2700000 / std::max(int(points) - 1, 1));  // 270 degrees
  if (scanMotion_.moving && points > 0) {
    // E.g. index 3 at a 50 ms period is 0.15 s into the sway; SICK distances come in millimetres
    // (unit 10).
    const double seconds = double(scanIndex_) * double(streamPeriod_.count()) / 1e9;
    const double ownSteps[] = {0.5, 0.33, 0.25, 0.125};
    dist = streamKind_ == StreamKind::Own ? room_.Scan(points, -45, ownSteps[ownStep], seconds)
                                          : room_.Scan(points, -45, sickStep / 10000.0, seconds, 10);
  }
  ++scanIndex_;
  // The number is the count streamed so far, cut to 16 bits, and only own frames carry it, in the
  // spare field.
  const uint16_t number = scanNumbered_ ? uint16_t(Streamed()) : 0;
  scan_ = streamKind_ == StreamKind::Own          ? OwnScanFrame(-4500, ownStep, dist, 1, {}, number)
          : streamKind_ == StreamKind::SickBinary ? SickBinaryTelegram(-450000, sickStep, dist)
                                                  : SickTextTelegram(uint32_t(-450000), sickStep, dist);
}

void TestSensor::CloseConn(Conn& c) {
  Close(c.fd);
  c.out.clear();
  c.in.clear();
}

void TestSensor::Flush(Conn& c) {
  while (!c.out.empty() && c.fd >= 0) {
    // The pseudo-terminal needs write, since send works only on sockets; MSG_NOSIGNAL turns a
    // closed peer into an error instead of SIGPIPE.
    const ssize_t n = c.fd == pty_.fd ? ::write(c.fd, c.out.data(), c.out.size())
                                      : ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // full: POLLOUT brings the rest
    c.out.erase(c.out.begin(), c.out.begin() + n);
  }
}

void TestSensor::Accept(int listenFd, Conn& c, Channel channel) {
  const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  CloseConn(c);  // the newest connection wins
  c.fd = fd;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::lock_guard lock(m_);
  ++accepted_[channel];
  (channel == Channel::Debug ? debugUp_ : dataUp_) = true;
  cv_.notify_all();
}

void TestSensor::Read(Conn& c, Channel channel) {
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EIO)) return;  // EIO: no pty slave open
    if (n <= 0) {  // the host closed
      CloseConn(c);
      std::lock_guard lock(m_);
      (channel == Channel::Debug ? debugUp_ : dataUp_) = false;
      cv_.notify_all();
      return;
    }
    // Bytes are logged per channel before cutting, so ReceivedBytes also holds bytes that form no
    // frame.
    c.in.insert(c.in.end(), buf, buf + n);
    {
      std::lock_guard lock(m_);
      Bytes& all = bytes_[channel];
      all.insert(all.end(), buf, buf + n);
      cv_.notify_all();
    }
    CutFrames(c, channel);
  }
}

// Frames are found by head, length field and tail; other bytes are skipped.
void TestSensor::CutFrames(Conn& c, Channel channel) {
  // The filter is copied under m_ and called without it. It returns the bytes it took (positive),
  // a wait for more (negative) or no claim (0); any reply it fills is sent even when it waits.
  std::size_t at = 0;
  ByteFilter filter;
  {
    std::lock_guard lock(m_);
    filter = filter_;
  }
  while (at < c.in.size()) {
    if (filter) {
      Bytes reply;
      const long taken = filter(channel, &c.in[at], c.in.size() - at, reply);
      if (!reply.empty()) {
        c.out.insert(c.out.end(), reply.begin(), reply.end());
        Flush(c);
      }
      if (taken < 0) break;
      if (taken > 0) {
        at += std::size_t(taken);
        continue;
      }
    }
    if (c.in.size() - at < kMinFrameLen) break;
    const long telegram = TakeTelegram(c, channel, at);
    if (telegram < 0) break;
    if (telegram > 0) {
      at += std::size_t(telegram);
      continue;
    }
    // If this is not a frame head, one byte is skipped to resynchronise; an impossible length or a
    // wrong tail is handled the same way.
    if (std::memcmp(&c.in[at], kHead88, 4) != 0) {
      ++at;
      continue;
    }
    // The big-endian length at offset 6 covers the whole frame, e.g. 20 means 20 bytes from at,
    // with the tail at at + 16.
    const uint32_t len = ReadBe32(&c.in[at + 6]);
    if (len < kMinFrameLen || len > kFrameBufSize) {
      ++at;
      continue;
    }
    if (c.in.size() - at < len) break;
    if (std::memcmp(&c.in[at + len - 4], kTail88, 4) != 0) {
      ++at;
      continue;
    }
    Bytes frame(c.in.begin() + at, c.in.begin() + at + len);
    at += len;
    Answer answer;
    {
      std::lock_guard lock(m_);
      frames_.push_back(frame);
      cv_.notify_all();
      // Bytes 4 and 5 are the command and sub-command that key the answer, which is copied and run
      // outside m_.
      auto it = answers_.find({frame[4], frame[5]});
      if (it != answers_.end()) answer = it->second;
    }
    if (answer) {
      for (const Bytes& reply : answer(frame)) c.out.insert(c.out.end(), reply.begin(), reply.end());
      Flush(c);
    }
  }
  // Only consumed bytes are dropped; an incomplete frame stays for the next read.
  c.in.erase(c.in.begin(), c.in.begin() + at);
}

// Returns -1 when the buffered bytes are a strict prefix of a known request, so more must arrive;
// 0 when none matches; otherwise the request's length, which is consumed.
long TestSensor::TakeTelegram(Conn& c, Channel channel, std::size_t at) {
  const std::size_t left = c.in.size() - at;
  Answer answer;
  Bytes request;
  {
    std::lock_guard lock(m_);
    for (const auto& [bytes, a] : telegramAnswers_) {
      const std::size_t n = std::min(left, bytes.size());
      if (std::memcmp(&c.in[at], bytes.data(), n) != 0) continue;
      if (n < bytes.size()) return -1;
      request = bytes;
      answer = a;
      telegrams_.push_back(bytes);
      cv_.notify_all();
      break;
    }
  }
  if (request.empty()) return 0;
  // A telegram arriving on the debug connection is answered on the data connection; while that one
  // is closed the answer is not run.
  Conn& out = channel == Channel::Debug ? data_ : c;
  if (answer && out.fd >= 0) {
    for (const Bytes& reply : answer(request)) out.out.insert(out.out.end(), reply.begin(), reply.end());
    Flush(out);
  }
  return long(request.size());
}

void TestSensor::StreamTick(std::chrono::steady_clock::time_point now) {
  if (streamPeriod_.count() == 0 || now < nextScan_) return;
  nextScan_ += streamPeriod_;
  // E.g. at a 50 ms period and 200 ms late, the next scan is set 50 ms from now instead of four
  // going out at once.
  if (nextScan_ < now) nextScan_ = now + streamPeriod_;  // fell behind: no burst
  Conn* c = ConnOf(streamChannel_);
  // While more than 1 MiB waits unsent, as when the host stops reading, the scan is skipped and
  // not counted.
  if (c->fd < 0 || c->out.size() > (1u << 20)) return;
  // Numbered scans are rebuilt just before sending so the spare field has the current count;
  // moving scans are prepared right after, for the next tick.
  if (scanNumbered_) MakeScan();
  c->out.insert(c->out.end(), scan_.begin(), scan_.end());
  Flush(*c);
  if (scanMotion_.moving) MakeScan();
  std::lock_guard lock(m_);
  ++streamed_;
}

void TestSensor::AnswerDiscovery() {
  uint8_t buf[256];
  sockaddr_in from{};
  socklen_t n = sizeof from;
  const ssize_t r = ::recvfrom(udp_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
  // Only an 8-byte IPANDMAC request is answered: one 11-byte reply per MAC, with 0x02 in byte 0,
  // the MAC in bytes 1 to 6, zeros in 7 and 8 and the TCP port big-endian in 9 and 10, each sent
  // back to the asking address.
  if (r != 8 || std::memcmp(buf, "IPANDMAC", 8) != 0) return;
  for (const auto& mac : macs_) {
    uint8_t answer[11] = {0x02};
    std::memcpy(answer + 1, mac.data(), 6);
    answer[9] = uint8_t(macPort_ >> 8);
    answer[10] = uint8_t(macPort_);
    ::sendto(udp_, answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&from), n);
  }
}

void TestSensor::Loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(m_);
      work.swap(work_);
    }
    for (auto& w : work) w();

    // Slots are fixed: 0 is the wake, 1 and 2 the listeners, 3 UDP, 4 to 6 the connections. Closed
    // descriptors stay in as -1, which poll ignores, so indices never shift.
    std::vector<pollfd> fds = {{wake_, POLLIN, 0}};
    auto add = [&](int fd, short events) { fds.push_back({fd, events, 0}); };
    add(listenDebug_, POLLIN);
    add(listenData_, POLLIN);
    add(udp_, POLLIN);
    for (Conn* c : {&debug_, &data_, &pty_})
      add(c->fd, short((c->paused ? 0 : POLLIN) | (c->out.empty() ? 0 : POLLOUT)));
    int timeout = 50;
    if (streamPeriod_.count() > 0) {
      // Rounded up: rounded down, the last millisecond before a scan would be spent
      // polling with no wait at all, over and over.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextScan_ - std::chrono::steady_clock::now());
      timeout = int(std::clamp<int64_t>(left.count(), 0, 50));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] auto r = ::read(wake_, &v, sizeof v);
    }
    if (fds[1].revents & POLLIN) Accept(listenDebug_, debug_, Channel::Debug);
    if (fds[2].revents & POLLIN) Accept(listenData_, data_, Channel::Data);
    if (fds[3].revents & POLLIN) AnswerDiscovery();
    const Channel channels[] = {Channel::Debug, Channel::Data, Channel::Serial};
    for (int i = 0; i < 3; ++i) {
      Conn* c = ConnOf(channels[i]);
      const short ev = fds[4 + i].revents;
      // An Accept earlier in this pass may have replaced the connection, so events recorded for
      // the old descriptor are dropped.
      if (c->fd < 0 || ev == 0 || fds[4 + i].fd != c->fd) continue;
      if (ev & POLLOUT) Flush(*c);
      // Hang-up and error are read even while paused, so a close by the host is still noticed.
      if ((ev & (POLLHUP | POLLERR)) || ((ev & POLLIN) && !c->paused)) Read(*c, channels[i]);
    }
    StreamTick(std::chrono::steady_clock::now());
  }
  std::lock_guard lock(m_);
  // Wakes Run callers and other waiters so they check their conditions again once the loop has
  // ended.
  cv_.notify_all();
}

}  // namespace vesko::sensor
