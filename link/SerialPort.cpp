#include "link/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stop_token>
#include <system_error>
#include <thread>

#include "link/Fd.h"
#include "link/SerialLine.h"
#include "protocol/FrameCodec.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/Shared.h"

namespace vesko {

namespace {
constexpr std::size_t kMaxPortName = 255;
constexpr int kResends = 3;

SerialPort::Deps Defaults(SerialPort::Deps d) {
  if (!d.dispatch) d.dispatch = MainDispatchHandler();
  if (!d.listenFlag) d.listenFlag = &g_bSerialListen;
  if (!d.baud) d.baud = &g_nSerialBaud;
  if (!d.updateTap) d.updateTap = &g_bUpdateSerialRx;
  if (!d.updateRing) d.updateRing = &g_UpdateByteRing;
  if (!d.dataProtocol) d.dataProtocol = &g_nDataProtocol;
  return d;
}

// A path with a ".." among its parts.
bool ClimbsOut(std::string_view path) {
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (path.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

int OpenErrorResult(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EBUSY:
      return kSendDeviceBusy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return kSendOpenFailed;
    default:
      return kSendTooLong;
  }
}
// Closes a line this program made exclusive. The mode is given up first: it belongs to
// the line, not to the descriptor, and a line that outlives the close (a
// pseudo-terminal's) would refuse every later open by a user without administrator rights.
void CloseLine(int& fd) {
  if (fd >= 0) ::ioctl(fd, TIOCNXCL);
  CloseFd(fd);
}
}  // namespace

SerialPort::SerialPort(Deps deps, Options options)
    : d_(Defaults(std::move(deps))),
      options_(options),
      assembler_([&] {
        AssemblerRules r = SerialPortRules();
        r.staleTicks = options.stalePasses;
        return r;
      }(), d_.dispatch, d_.dataProtocol),
      rxBuf_(new uint8_t[kFrameBufSize]) {}

SerialPort::~SerialPort() { Close(); }

int SerialPort::Open(std::string_view name) {
  std::lock_guard control(controlMutex_);
  if (name.empty() || name.size() > kMaxPortName || name.find('\0') != std::string_view::npos) return kSendOpenFailed;
  // A bare name lives under /dev, in a folder of it too (usb/ttyUSB5, as the port list
  // names such a node); it may not climb out of it.
  if (name.front() != '/' && ClimbsOut(name)) return kSendOpenFailed;
  const std::string path = name.front() == '/' ? std::string(name) : "/dev/" + std::string(name);

  if (IsOpen()) {
    d_.listenFlag->store(0);
    listener_.StopAndJoin();
    CloseLocked();
    std::this_thread::sleep_for(options_.reopenPause);
  }

  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenErrorResult(errno);
  // Held by another program that locks it, as this one does: in use.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    CloseFd(fd);
    return err == EWOULDBLOCK ? kSendDeviceBusy : kSendTooLong;
  }
  ::ioctl(fd, TIOCEXCL);  // and no other program may open it while it is ours
  FlushSerialLine(fd);
  if (ConfigureSerialLine(fd, d_.baud->load()) != 0) {
    CloseLine(fd);
    return kSendTooLong;
  }
  FlushSerialLine(fd);
  {
    std::lock_guard lock(fdMutex_);
    fd_ = fd;
  }
  ++opened_;
  listenFd_.store(fd);
  listenWake_.Signal();  // a listener waiting for a port reads this one
  return kSerialOpened;
}

int SerialPort::Setup() { return SetBaud(d_.baud->load()); }

int SerialPort::SetBaud(int baud) {
  std::lock_guard control(controlMutex_);
  d_.baud->store(baud);
  int fd;
  {
    std::lock_guard lock(fdMutex_);
    fd = fd_;
  }
  if (fd < 0) return kSendTooLong;
  if (ConfigureSerialLine(fd, baud) != 0) {
    d_.listenFlag->store(0);
    listener_.StopAndJoin();
    CloseLocked();
    return kSendTooLong;
  }
  FlushSerialLine(fd);
  return kSerialOpened;
}

int SerialPort::Write(const uint8_t* data, std::size_t len) {
  using Clock = std::chrono::steady_clock;
  const bool window = OnWindowThread();
  const Clock::time_point deadline = window ? Clock::now() + options_.windowWriteWait : Clock::time_point::max();
  std::unique_lock line(writeMutex_, std::defer_lock);
  if (window) {
    if (!line.try_lock_until(deadline)) return kSendNotOpen;  // a long transfer holds the line
  } else {
    line.lock();
  }
  int fd;
  {
    std::lock_guard lock(fdMutex_);
    fd = fd_;
  }
  if (fd < 0) return kSendNotOpen;
  std::chrono::milliseconds wait = options_.writeWait;
  if (wait.count() <= 0) {
    const int baud = std::max(d_.baud->load(), 1);
    wait = std::max(std::chrono::milliseconds(100), std::chrono::milliseconds(2 * 10'000 * int64_t(len) / baud));
  }
  std::size_t done = 0;
  for (int attempt = 0; attempt <= kResends && done < len; ++attempt) {
    if (attempt > 0) {
      auto timeout = wait;
      if (window)
        timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
      // Woken at once when the port is being closed.
      if (timeout.count() <= 0 || !(PollFd(fd, POLLOUT, int(timeout.count()), &closing_) & POLLOUT)) continue;
    }
    for (;;) {  // one write of the rest
      const ssize_t n = ::write(fd, data + done, len - done);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) done += std::size_t(n);
      break;
    }
  }
  return done == len ? kSendOk : kSendNotOpen;
}

void SerialPort::CloseLocked() {
  listenFd_.store(-1);
  // A writer waiting for the line gives up at once; then nobody uses the descriptor.
  closing_.Signal();
  std::lock_guard line(writeMutex_);
  {
    std::lock_guard lock(fdMutex_);
    CloseLine(fd_);
  }
  closing_.Clear();
}

int SerialPort::Close() {
  std::lock_guard control(controlMutex_);
  d_.listenFlag->store(0);
  listener_.StopAndJoin();
  CloseLocked();
  return kSendOk;
}

bool SerialPort::IsOpen() const {
  std::lock_guard lock(fdMutex_);
  return fd_ >= 0;
}

bool SerialPort::StartListener() {
  std::lock_guard control(controlMutex_);
  // A listener that was ended (EndListening) may still be on its way out: it is joined
  // first, so that a new one starts rather than that one counting as running.
  if (d_.listenFlag->load() == 0) listener_.StopAndJoin();
  d_.listenFlag->store(1);
  if (listener_.Running()) return true;
  try {
    listener_.Start([this](std::stop_token stop) {
      NameThisThread("serial-listen");
      std::stop_callback wakeOnStop(stop, [this] { listenWake_.Signal(); });
      bool busy = false;  // the last pass read bytes or left a frame open
      while (d_.listenFlag->load() != 0 && !stop.stop_requested()) {
        if (busy) {
          if (!SleepFor(stop, options_.pollInterval)) break;
        } else {
          // Quiet: sleep until bytes come. The wake is cleared before the flag and the
          // port are looked at, so an open or a stop after that look still wakes us.
          listenWake_.Clear();
          if (d_.listenFlag->load() == 0 || stop.stop_requested()) break;
          const short ready = PollFd(listenFd_.load(), POLLIN, -1, &listenWake_);
          if (ready == 0) continue;  // woken: look at the flag and the port again
          // A hung-up or failed line (an adapter pulled out) reports itself at once, and
          // readable too, again and again: read it at the pace of the passes rather
          // than spinning.
          const bool failed = (ready & (POLLHUP | POLLERR | POLLNVAL)) != 0;
          if ((failed || !(ready & POLLIN)) && !SleepFor(stop, options_.pollInterval)) break;
        }
        busy = Poll();
      }
      (d_.log ? *d_.log : AppLog()).Write(LogTarget::Main, kSerialListenExitText);
    });
  } catch (const std::system_error&) {
    d_.listenFlag->store(0);
    return false;
  }
  return true;
}

void SerialPort::StopListener() {
  std::lock_guard control(controlMutex_);
  d_.listenFlag->store(0);
  listener_.StopAndJoin();
}

void SerialPort::EndListening() {
  d_.listenFlag->store(0);
  listenWake_.Signal();
}

bool SerialPort::Poll() {
  const int fd = listenFd_.load();
  if (fd < 0) return false;
  if (const uint64_t opened = opened_.load(); opened != polled_) {
    // The port was opened again: a frame the last opening left half received ends here.
    assembler_.Clear();
    polled_ = opened;
  }
  assembler_.Tick();
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0) return assembler_.State() == FrameAssembler::kOpen;
  // A backlog larger than one buffer is read in pieces, all within this pass.
  uint8_t* const buf = rxBuf_.get();
  std::size_t left = std::size_t(waiting);
  while (left > 0) {
    const ssize_t n = ::read(fd, buf, std::min(left, kFrameBufSize));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!d_.updateRing->PutWhileOn(*d_.updateTap, buf, std::size_t(n))) assembler_.Feed(buf, std::size_t(n));
    left -= std::min(left, std::size_t(n));
  }
  return true;
}

SerialPort& AppSerialPort() {
  MainDispatcher();  // built first, so it outlives the listener at exit
  static SerialPort port;
  return port;
}

int OpenSerialPort(const char* name) { return AppSerialPort().Open(name ? name : ""); }
int SetupSerialPort() { return AppSerialPort().Setup(); }
int SetSerialBaud(int baud) { return AppSerialPort().SetBaud(baud); }
int WriteSerialPort(const uint8_t* data, std::size_t len) { return AppSerialPort().Write(data, len); }
int CloseSerialPort() { return AppSerialPort().Close(); }
void EndSerialListening() { AppSerialPort().EndListening(); }

}  // namespace vesko
