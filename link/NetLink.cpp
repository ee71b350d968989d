#include "link/NetLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "protocol/FrameCodec.h"
#include "protocol/ReplyContext.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {

NetLink::Deps Defaults(NetLink::Deps d) {
  if (!d.dispatch) d.dispatch = MainDispatchHandler();
  if (!d.chunks) d.chunks = &g_RawChunkRing;
  if (!d.updateTap) d.updateTap = &g_bUpdateNetRx;
  if (!d.updateRing) d.updateRing = &g_UpdateByteRing;
  return d;
}

// A connection that is gone, as a receive or a send reports it.
bool ConnectionLost(int err) {
  return err == ECONNRESET || err == ETIMEDOUT || err == EPIPE || err == ENOTCONN || err == EHOSTUNREACH ||
         err == ENETUNREACH || err == ECONNABORTED;
}

bool Retry(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

void Shut(int& fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  CloseFd(fd);
}

}  // namespace

NetLink::NetLink(Deps deps, Options options)
    : d_(Defaults(std::move(deps))),
      options_(std::move(options)),
      assembler_([&] {
        AssemblerRules r = DebugPortRules();
        r.staleTicks = options_.staleCycles;
        return r;
      }(), d_.dispatch),
      capture_(d_.record, d_.captureOn) {
  data_.isData = true;
}

NetLink::~NetLink() { Disconnect(); }

void NetLink::Log(std::string text) { (d_.log ? *d_.log : AppLog()).Write(LogTarget::Main, std::move(text)); }

int NetLink::NewSocket(const Port& port) const {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s >= 0 && port.isData) {
    const int rcvbuf = 0x8000, on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return s;
}

bool NetLink::Running() const {
  return connectThread_.Running() || debugThread_.Running() || dataThread_.Running();
}

bool IsDeviceAddress(uint32_t address) { return (address >> 24) != 0; }

int NetLink::Connect(const NetConfig& config) {
  Disconnect();
  in_addr ip{};
  const bool portsOk = [&] {
    for (int port : {config.debugPort, config.dataPort})
      if (port < 1 || port > 65535) return false;
    return true;
  }();
  if (!portsOk || ::inet_pton(AF_INET, config.deviceIp.c_str(), &ip) != 1 || !IsDeviceAddress(ntohl(ip.s_addr)))
    return kNetBadConfig;
  std::lock_guard control(controlMutex_);
  config_ = config;
  for (Port* p : {&debug_, &data_}) {
    p->used = p->isData ? config.useDataPort : config.useDebugPort;
    p->number = (p->isData ? config.dataPort : config.debugPort) & 0xFFFF;
    if (!p->used) continue;
    const int s = NewSocket(*p);
    if (s < 0) {
      Log(kNetSocketFailedText);
      CloseAll();
      return kNetSocketFailed;
    }
    std::lock_guard lock(p->m);
    p->connecting = s;
  }
  wake_.Clear();
  reconnectCount_ = 0;
  const std::pair<Worker*, void (NetLink::*)(std::stop_token)> threads[] = {
      {&connectThread_, &NetLink::ConnectLoop}, {&debugThread_, &NetLink::DebugLoop}, {&dataThread_, &NetLink::DataLoop}};
  const int failures[] = {kNetConnectThreadFailed, kNetDebugThreadFailed, kNetDataThreadFailed};
  for (int i = 0; i < 3; ++i) {
    bool started = false;
    try {
      started = threads[i].first->Start([this, loop = threads[i].second](std::stop_token st) { (this->*loop)(st); });
    } catch (const std::system_error&) {
    }
    if (!started) {
      StopThreads();
      CloseAll();
      return failures[i];
    }
  }
  return kNetStarted;
}

void NetLink::Disconnect() {
  std::lock_guard control(controlMutex_);
  StopThreads();
  CloseAll();
}

void NetLink::StopThreads() {
  // Every thread is asked at once, then woken; the connection thread is joined first,
  // so no connection appears behind the receivers' backs.
  for (Worker* w : {&connectThread_, &debugThread_, &dataThread_}) w->RequestStop();
  wake_.Signal();
  for (Worker* w : {&connectThread_, &debugThread_, &dataThread_}) w->Join();
}

void NetLink::CloseAll() {
  for (Port* p : {&debug_, &data_}) {
    std::lock_guard lock(p->m);
    CloseFd(p->connecting);
    Shut(p->connected);
  }
}

bool NetLink::DebugConnected() const {
  std::lock_guard lock(debug_.m);
  return debug_.connected >= 0;
}

bool NetLink::DataConnected() const {
  std::lock_guard lock(data_.m);
  return data_.connected >= 0;
}

bool NetLink::Attempt(Port& port, std::stop_token stop) {
  int s;
  {
    std::lock_guard lock(port.m);
    s = port.connecting;
    port.connecting = -1;
  }
  if (s < 0) return true;  // its socket could not be made again: this port stays down
  const auto started = std::chrono::steady_clock::now();
  if (::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK) != 0) {
    const int err = errno;
    CloseFd(s);
    Log(Format(kNetNonBlockFailedText, err));
    return false;  // the connection thread ends
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port.number));
  bool ok = false;
  if (::inet_pton(AF_INET, config_.deviceIp.c_str(), &addr.sin_addr) == 1) {
    const int waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(options_.connectWait).count());
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS && (PollFd(s, POLLOUT, waitMs, &wake_) & POLLOUT)) {
      // Writable also means refused: the socket's error tells which.
      int err = 0;
      socklen_t n = sizeof err;
      ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &n) == 0 && err == 0;
    }
  }
  if (stop.stop_requested()) {
    CloseFd(s);
    return false;
  }
  if (ok) {
    Log(port.isData ? kNetDataConnectedText : kNetDebugConnectedText);
    reconnectCount_ = 0;
    {
      std::lock_guard lock(port.m);
      port.connected = s;
      ++port.connection;
    }
    port.changed.notify_all();
    return true;
  }
  // A failed socket is not connected again: the next attempt gets a new one.
  CloseFd(s);
  const int fresh = NewSocket(port);
  if (fresh < 0) {
    Log(port.isData ? kNetDataRecreateFailedText : kNetDebugRecreateFailedText);
  } else {
    std::lock_guard lock(port.m);
    port.connecting = fresh;
  }
  if (!port.isData) {
    Log(Format(kNetDebugRetryText, LocalTimeText().c_str()));
    if (++reconnectCount_ >= 2) reconnectCount_ = 0;
  } else {
    const int shown = options_.readDataPortEdit ? options_.readDataPortEdit() : config_.dataPort;
    Log(Format(kNetDataRetryText, shown, LocalTimeText().c_str()));
    if (reconnectCount_ >= 1) {
      reconnectCount_ = 0;
      uint32_t ip = 0;
      if (options_.readDeviceIpControl) {
        ip = options_.readDeviceIpControl();
      } else {
        in_addr a{};
        if (::inet_pton(AF_INET, config_.deviceIp.c_str(), &a) == 1) ip = ntohl(a.s_addr);
      }
      Log(Format(kNetDeviceIpText, int(ip >> 24), int((ip >> 16) & 255), int((ip >> 8) & 255), int(ip & 255)));
    }
  }
  // A refused attempt returns at once; the next one still waits its turn, as an
  // unanswered one does.
  const auto spent = std::chrono::steady_clock::now() - started;
  if (spent < options_.connectWait)
    SleepFor(stop, std::chrono::duration_cast<std::chrono::microseconds>(options_.connectWait - spent));
  return !stop.stop_requested();
}

void NetLink::ConnectLoop(std::stop_token stop) {
  NameThisThread("net-connect");
  auto isDown = [](Port& p) {
    std::lock_guard lock(p.m);
    return p.used && p.connected < 0;
  };
  while (!stop.stop_requested()) {
    {
      // Both up: nothing to do until a receiver reports its connection closed.
      std::unique_lock lock(downMutex_);
      if (!portDown_.wait(lock, stop, [&] { return isDown(debug_) || isDown(data_); })) return;
    }
    for (Port* p : {&debug_, &data_}) {
      if (!p->used || stop.stop_requested()) continue;
      if (!isDown(*p)) {
        // The other port is down: this one's turn is a pause, cut short if it goes down too.
        std::unique_lock lock(downMutex_);
        portDown_.wait_for(lock, stop, options_.upPause, [&] { return isDown(*p); });
      } else if (!Attempt(*p, stop)) {
        return;
      }
    }
    SleepFor(stop, options_.cyclePause);
  }
}

void NetLink::Closed(Port& port) {
  Log(port.isData ? kNetDataClosedText : kNetDebugClosedText);
  const int fresh = NewSocket(port);
  {
    std::lock_guard lock(port.m);
    Shut(port.connected);
    if (fresh < 0) {
      Log(port.isData ? kNetDataRecreateFailedText : kNetDebugRecreateFailedText);
    } else {
      CloseFd(port.connecting);
      port.connecting = fresh;
    }
  }
  // Taken and let go so the connection thread is either before its look (and sees the
  // port down) or already waiting (and is woken).
  { std::lock_guard lock(downMutex_); }
  portDown_.notify_all();
}

int NetLink::CycleSocket(Port& port, std::stop_token stop, bool* end, uint64_t* connection) {
  int s;
  {
    std::unique_lock lock(port.m);
    s = port.connected;
    *connection = port.connection;
    if (s < 0) {
      if (stop.stop_requested()) {
        *end = true;  // not connected: no exit line
      } else {
        // Until the connection thread connects the port, or the link stops.
        port.changed.wait(lock, stop, [&] { return port.connected >= 0; });
      }
      return -1;
    }
  }
  if (stop.stop_requested()) {
    Log(port.isData ? kNetDataExitText : kNetDebugExitText);
    std::lock_guard lock(port.m);
    Shut(port.connected);
    *end = true;
    return -1;
  }
  return s;
}

void NetLink::DebugLoop(std::stop_token stop) {
  NameThisThread("net-debug");
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kFrameBufSize]);
  uint64_t seen = 0;  // the connection read last
  for (bool end = false; !end;) {
    uint64_t connection = 0;
    const int s = CycleSocket(debug_, stop, &end, &connection);
    if (s < 0) continue;
    if (connection != seen) {
      // A new connection: a frame the last one left half received is not continued,
      // here nor by whoever reads the update tap's bytes.
      assembler_.Clear();
      d_.updateRing->MarkBreak();
      seen = connection;
    }
    // Blocks until the sensor sends or the link stops; while a frame is open the wait
    // is timed, so a frame that stops arriving goes stale.
    const bool open = assembler_.State() == FrameAssembler::kOpen;
    const short ready = PollFd(s, POLLIN, open ? int(options_.debugWait.count()) : -1, &wake_);
    assembler_.Tick();
    if (ready == 0) continue;  // timed out or woken: the next cycle looks at the stop
    const ssize_t n = ::recv(s, buf.get(), kFrameBufSize, MSG_DONTWAIT);
    if (n > 0) {
      if (!d_.updateRing->PutWhileOn(*d_.updateTap, buf.get(), std::size_t(n)))
        assembler_.Feed(buf.get(), std::size_t(n));
    } else if (n == 0 || ConnectionLost(errno)) {
      Closed(debug_);
      continue;
    } else if (!Retry(errno)) {
      Log(kNetDebugRecvFailedText);
    }
  }
}

void NetLink::DataLoop(std::stop_token stop) {
  NameThisThread("net-data");
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kFrameBufSize]);
  uint64_t seen = 0;  // the connection read last
  // What follows a receive within recvPause waits for the pause's end, so that it comes
  // whole in the next chunk. The pause is kept only when something does follow: a scan
  // that came in one segment costs no wake-up for a pause of its own.
  auto pauseEnd = std::chrono::steady_clock::time_point::min();
  for (bool end = false; !end;) {
    uint64_t connection = 0;
    const int s = CycleSocket(data_, stop, &end, &connection);
    if (s < 0) continue;
    if (connection != seen) {
      d_.chunks->MarkBreak();  // the scan thread starts its assembler afresh
      capture_.Break();        // and so does the recording's
      seen = connection;
      pauseEnd = std::chrono::steady_clock::time_point::min();
    }
    // Blocks until the sensor sends or the link stops.
    if (PollFd(s, POLLIN, -1, &wake_) == 0) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now < pauseEnd && !SleepFor(stop, std::chrono::ceil<std::chrono::microseconds>(pauseEnd - now)))
      continue;  // stopping: the next cycle ends the loop
    // At most one byte less than a slot: a full slot's receive is never thrown away.
    const ssize_t n = ::recv(s, buf.get(), kFrameBufSize - 1, MSG_DONTWAIT);
    if (n > 0) {
      d_.chunks->Put(buf.get(), std::size_t(n));
      pauseEnd = std::chrono::steady_clock::now() + options_.recvPause;
      // The display takes only the newest chunk; the recording takes them all.
      capture_.Chunk(buf.get(), std::size_t(n));
    } else if (n == 0 || ConnectionLost(errno)) {
      Closed(data_);
    }
  }
}

int NetLink::Send(Port& port, const uint8_t* data, std::size_t len) {
  if (len > kFrameBufSize) return kSendTooLong;
  const auto deadline =
      std::chrono::steady_clock::now() + (OnWindowThread() ? options_.windowSendWait : options_.sendWait);
  std::unique_lock line(port.sending, std::defer_lock);
  if (!line.try_lock_until(deadline)) return kSendNotOpen;  // another frame still waits for the sensor
  // A descriptor of its own: the socket may be closed by a receiver meanwhile (the send
  // then fails), and nobody waits for this send to take the socket lock.
  int s;
  {
    std::lock_guard lock(port.m);
    if (port.connected < 0) return kSendNotOpen;
    s = ::fcntl(port.connected, F_DUPFD_CLOEXEC, 0);
  }
  if (s < 0) return kSendTooLong;
  int result = kSendOk;
  for (std::size_t done = 0; done < len;) {
    const ssize_t n = ::send(s, data + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left > 0 && (PollFd(s, POLLOUT, int(left), &wake_) & (POLLOUT | POLLERR | POLLHUP))) continue;
      result = kSendNotOpen;  // the sensor does not take it: a send failure, not a wait
    } else {
      result = ConnectionLost(err) || err == ESHUTDOWN || err == ENOTSOCK || err == EBADF ? kSendNotOpen : kSendTooLong;
    }
    break;
  }
  CloseFd(s);
  return result;
}

int NetLink::SendDebug(const uint8_t* data, std::size_t len) { return Send(debug_, data, len); }
int NetLink::SendData(const uint8_t* data, std::size_t len) { return Send(data_, data, len); }

NetLink& AppNetLink() {
  MainDispatcher();  // built first, so it outlives the receivers at exit
  static NetLink link;
  return link;
}

int NetSendDebug(const uint8_t* data, uint32_t len) { return AppNetLink().SendDebug(data, len); }
int NetSendData(const uint8_t* data, uint32_t len) { return AppNetLink().SendData(data, len); }

}  // namespace vesko
