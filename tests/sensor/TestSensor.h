// Our own test sensor: serves the debug and data ports on 127.0.0.1 (ephemeral ports)
// and a pseudo-terminal for the serial link, answers queries from a table of canned
// replies, records every frame it receives, streams scan frames (own D5 frames, SICK
// binary or text telegrams) at a chosen rate, can drop and restore its network link,
// and answers UDP discovery on 127.0.0.1.
//
// All descriptors belong to one worker thread; the methods post work to it and wait.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Worker.h"
#include "tests/sensor/ScanFrames.h"

namespace vesko::sensor {

enum class Channel { Debug, Data, Serial };
enum class StreamKind { Own, SickBinary, SickText };

// How streamed scans change from one to the next: not at all (the same scan every
// time), or as a real sensor's in a room (MovingRoom), each point off by up to +-noise cm.
struct ScanMotion {
  bool moving = false;
  int noise = 0;
};

// The frames to send back for one received frame (empty: no answer).
using Answer = std::function<std::vector<Bytes>(const Bytes& request)>;
// Looks at the received bytes that are not cut into frames yet, before the frame cutter
// does: returns how many of them it takes for itself (bytes to answer go into reply),
// 0 to leave them to the cutter, or -1 to wait for more bytes. Runs on the sensor's
// worker thread.
using ByteFilter = std::function<long(Channel channel, const uint8_t* bytes, std::size_t n, Bytes& reply)>;

// A port on 127.0.0.1 that refuses every connection for as long as this lives: a socket
// bound to it that never listens. Holding it, rather than freeing a port and hoping,
// keeps any other socket on the machine (another test's sensor) from taking the port
// while a link still dials it.
class RefusingPort {
 public:
  RefusingPort();  // an ephemeral port
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class TestSensor {
 public:
  TestSensor();
  ~TestSensor();
  TestSensor(const TestSensor&) = delete;
  TestSensor& operator=(const TestSensor&) = delete;

  // Listens on 127.0.0.1: the given ports, or ephemeral ones for 0. False on failure.
  bool StartTcp(int debugPort = 0, int dataPort = 0);
  int DebugPort() const { return debugPort_; }
  int DataPort() const { return dataPort_; }
  // Opens a pseudo-terminal pair; the program opens PtyPath() as its serial port.
  bool StartPty();
  std::string PtyPath() const { return ptyPath_; }
  // Answers "IPANDMAC" on 127.0.0.1 with one datagram per MAC (02, MAC, 2 spare bytes,
  // the TCP port big-endian). Returns the UDP port, or 0.
  int StartDiscoveryResponder(std::vector<std::array<uint8_t, 6>> macs, uint16_t tcpPort);

  // The answer table: keyed by command and sub-command of the request.
  void SetAnswer(uint8_t cmd, uint8_t sub, Answer answer);
  // Replies with command + 0x10, the same sub-command and the payload.
  void SetReply(uint8_t cmd, uint8_t sub, Bytes payload);
  // Bytes outside frames (a firmware transfer); null removes it.
  void SetByteFilter(ByteFilter filter);
  // Returns once the worker has finished what it was doing: an answer or filter that was
  // replaced before is no longer running (so what it refers to may go).
  void Settle() { Run([] {}); }

  // Requests that are no frames of ours (the SICK-family scan-data requests): when the
  // exact bytes arrive they are taken out of the stream, kept (Telegrams) and answered;
  // the answer to a request on the debug port goes out on the data port.
  void SetTelegramAnswer(Bytes request, Answer answer);
  std::vector<Bytes> Telegrams() const;

  // Every frame received (debug port and serial), in order, exactly as received.
  std::vector<Bytes> Received() const;
  // Every byte received on a channel, frames or not.
  Bytes ReceivedBytes(Channel channel) const;
  bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForBytes(Channel channel, std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until the host holds a connection on each port asked for.
  bool WaitForConnections(bool debug, bool data, std::chrono::milliseconds timeout) const;
  int Accepted(Channel channel) const;

  // Sends raw bytes (frames, telegrams or anything) on a channel.
  void Send(Channel channel, const Bytes& bytes);
  // A sensor that stops reading a channel (it still sends): what the host writes piles
  // up until its socket or line is full. false reads again.
  void PauseReading(Channel channel, bool paused);
  // Streams scans on a channel (the data port normally) at the rate; 0 stops. Own frames
  // take the step that spreads the points over 270 degrees nearest; every scan is the
  // same unless the motion says otherwise.
  void Stream(Channel channel, StreamKind kind, double perSecond, int points = 541, ScanMotion motion = {});
  uint64_t Streamed() const;
  // Own scan frames streamed from now on carry their number (the count of scans streamed
  // before them, modulo 65536) big-endian in bytes 10 and 11, a field the console does
  // not read: a recording then shows which scans it holds.
  void NumberScans(bool on);
  // Stops listening and closes the client connections, in that order: a host that
  // dials again the moment its connection closes is refused, never taken by a listener
  // about to go. Restore listens again on the same ports.
  void DropLink();
  bool RestoreLink();
  // Ends the client connections and goes on listening, so the host may connect again at
  // once: closed in order (FIN), or reset (RST) when `reset`.
  void EndConnections(bool reset);
  // The pseudo-terminal's sensor side goes away (both ends the sensor holds are closed),
  // as an adapter pulled out: the host's side is hung up. StartPty makes a new one.
  void HangUpPty();
  void Stop();

 private:
  struct Conn {
    int fd = -1;
    Bytes out;  // waiting for the descriptor to take it
    Bytes in;   // not yet cut into frames
    bool paused = false;  // not read
  };
  void Run(std::function<void()> work);  // on the worker, waited for
  void Loop(std::stop_token stop);
  bool Listen(int& fd, int& port);
  void Accept(int listenFd, Conn& conn, Channel channel);
  void Read(Conn& conn, Channel channel);
  void Flush(Conn& conn);
  void CloseConn(Conn& conn);
  void CutFrames(Conn& conn, Channel channel);
  // A telegram request at `at`: its length once whole, 0 for none, -1 while only its
  // start has arrived. Answers a whole one.
  long TakeTelegram(Conn& conn, Channel channel, std::size_t at);
  void StreamTick(std::chrono::steady_clock::time_point now);
  void MakeScan();  // scan_ from the stream's kind and distances (the next ones when moving)
  void AnswerDiscovery();
  Conn* ConnOf(Channel channel);

  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::deque<std::function<void()>> work_;
  std::map<std::pair<int, int>, Answer> answers_;
  ByteFilter filter_;
  std::vector<std::pair<Bytes, Answer>> telegramAnswers_;
  std::vector<Bytes> telegrams_;
  std::vector<Bytes> frames_;
  std::map<Channel, Bytes> bytes_;
  std::map<Channel, int> accepted_;
  bool debugUp_ = false, dataUp_ = false;
  uint64_t streamed_ = 0;

  // Worker-thread state.
  int wake_ = -1;
  int listenDebug_ = -1, listenData_ = -1, udp_ = -1, ptySlave_ = -1;
  int debugPort_ = 0, dataPort_ = 0;
  std::string ptyPath_;
  Conn debug_, data_, pty_;
  std::vector<std::array<uint8_t, 6>> macs_;
  uint16_t macPort_ = 0;
  Channel streamChannel_ = Channel::Data;
  StreamKind streamKind_ = StreamKind::Own;
  std::chrono::nanoseconds streamPeriod_{0};
  std::chrono::steady_clock::time_point nextScan_;
  Bytes scan_;
  std::vector<uint16_t> scanDistances_;
  ScanMotion scanMotion_;
  MovingRoom room_{0};
  uint64_t scanIndex_ = 0;  // of the next scan made
  bool scanNumbered_ = false;
  Worker worker_;
};

}  // namespace vesko::sensor
