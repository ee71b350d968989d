// The serial port module: opens and sets up the port (raw 8N1 at g_nSerialBaud), writes
// frames with up to three re-sends of an unwritten rest, and runs the serial listener,
// which reads the port every 2 ms while bytes come in or a frame is open, cuts frames
// out of the bytes and dispatches them, or feeds every byte to the update ring while the
// serial update tap is on. While the line is quiet it sleeps, with no timer, until bytes
// arrive, a port is opened, listening is ended (EndListening) or it is stopped.
//
// Ports are named as Linux names them: "ttyUSB0", "ttyACM0", "ttyS0" (looked up under
// /dev, as is a node in a folder of it: "usb/ttyUSB5"), or an absolute path such as a
// pseudo-terminal "/dev/pts/3".
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "link/Fd.h"
#include "link/LinkState.h"
#include "platform/LogSink.h"
#include "platform/Worker.h"
#include "protocol/FrameAssembler.h"

namespace vesko {

inline constexpr const char* kSerialListenExitText = "串口监听线程退出成功\n";

// Open results besides the send results of FrameCodec.h.
inline constexpr int kSerialOpened = 1;

class SerialPort {
 public:
  struct Options {
    std::chrono::microseconds pollInterval{std::chrono::milliseconds(2)};
    std::chrono::milliseconds reopenPause{200};  // after closing the previous port
    // Wait for the line to take more bytes before each re-send; 0: the time the rest
    // takes at the baud rate, doubled, and at least 100 ms.
    std::chrono::milliseconds writeWait{0};
    // All a write on the window's thread may take, waiting for another writer included:
    // a click never freezes the window behind a long transfer.
    std::chrono::milliseconds windowWriteWait{200};
    int stalePasses = 500;
  };
  struct Deps {
    FrameHandler dispatch;                   // empty: the main dispatcher
    LogSink* log = nullptr;                  // null: AppLog()
    std::atomic<int>* listenFlag = nullptr;  // null: g_bSerialListen
    std::atomic<int>* baud = nullptr;        // null: g_nSerialBaud
    std::atomic<int>* updateTap = nullptr;   // null: g_bUpdateSerialRx
    UpdateByteRing* updateRing = nullptr;    // null: g_UpdateByteRing
    std::atomic<int>* dataProtocol = nullptr;  // null: g_nDataProtocol
  };

  SerialPort() : SerialPort(Deps{}, Options{}) {}
  SerialPort(Deps deps, Options options);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port: a port already open is closed first (its listener joined) and
  // reopenPause waited. 1 opened; -101 in use (held by another program, or access
  // denied); -102 no such port; -2000 any other failure (also the set-up).
  int Open(std::string_view name);
  // Applies g_nSerialBaud (8N1, raw) to the open port. 1 applied; -2000 failed, and the
  // port is closed.
  int Setup();
  // The same with the given rate (which is stored in g_nSerialBaud).
  int SetBaud(int baud);
  // Writes all bytes, re-sending an unwritten rest up to three times. One writer at a
  // time; on the window's thread the whole write (the wait for another writer
  // included) is bounded by windowWriteWait. Close wakes a waiting writer. 0 written;
  // -103 no port open, closed meanwhile, or still incomplete.
  int Write(const uint8_t* data, std::size_t len);
  // Stops the listener (joined), then closes the port. 0; a port never opened counts
  // as closed.
  int Close();
  bool IsOpen() const;

  // Sets the listen flag and starts the listener unless it runs (one that was ended and
  // is still on its way out is joined, and a new one started). False when the thread
  // could not be started.
  bool StartListener();
  // Clears the listen flag and joins the listener.
  void StopListener();
  // Clears the listen flag and wakes a quiet listener, which then ends on its own; nothing
  // waits for it. A flag cleared without this is seen at the listener's next wake.
  void EndListening();
  bool ListenerRunning() const { return listener_.Running(); }
  // One receive pass of the listener (tests drive it directly). True when it read bytes
  // or a frame is open: the next pass comes after pollInterval rather than on bytes.
  bool Poll();

  // Everything stopped and closed: the main dialog calls this at exit.
  void Shutdown() { Close(); }

 private:
  void CloseLocked();

  Deps d_;
  Options options_;
  FrameAssembler assembler_;
  std::unique_ptr<uint8_t[]> rxBuf_;  // the listener's pass buffer
  mutable std::mutex controlMutex_;  // Open, Close, listener start and stop
  mutable std::mutex fdMutex_;       // fd_; held only for a moment
  LineLock writeMutex_;              // one writer at a time; a closing takes it too
  WakeEvent closing_;                // wakes a writer waiting for the line
  WakeEvent listenWake_;             // wakes a quiet listener: a port opened, an end, a stop
  int fd_ = -1;
  std::atomic<int> listenFd_{-1};  // what the listener reads
  std::atomic<uint64_t> opened_{0};  // counts the opens: each starts a new stream
  uint64_t polled_ = 0;              // the open the listener's assembler has seen
  Worker listener_;
};

// The serial port of the program.
SerialPort& AppSerialPort();

// The operations under the names the console uses, on AppSerialPort().
int OpenSerialPort(const char* name);
int SetupSerialPort();
int SetSerialBaud(int baud);
int WriteSerialPort(const uint8_t* data, std::size_t len);
int CloseSerialPort();
// The app's port: EndListening.
void EndSerialListening();

}  // namespace vesko
