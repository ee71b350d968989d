// The network link: a TCP client of the sensor's debug port (command frames and
// replies) and data port (the measurement stream). Three threads run while it is up:
// the connection thread, which connects each port in use and reconnects it whenever it
// is down; the debug-port receiver, which cuts frames out of the stream and dispatches
// them (or feeds the update ring while the network update tap is on); and the data-port
// receiver, which stores every received chunk in the raw chunk ring for the scan thread
// and, while capture is on, cuts the scan frames out of every chunk for the recording.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "link/Fd.h"
#include "link/LinkState.h"
#include "platform/LogSink.h"
#include "platform/Worker.h"
#include "protocol/FrameAssembler.h"
#include "protocol/Rings.h"
#include "protocol/StreamCapture.h"

namespace vesko {

// The link's log lines.
inline constexpr const char* kNetSocketFailedText = "\n客户端模式，创建套接字失败！\n";
inline constexpr const char* kNetNonBlockFailedText = "调试端口设置阻塞方式失败,请重新初始化:%d\n";
inline constexpr const char* kNetDebugConnectedText = "\n调试端口，连接服务器成功\n";
inline constexpr const char* kNetDataConnectedText = "\n数据端口，连接服务器成功\n";
inline constexpr const char* kNetDebugRetryText = "\n调试端口，重连时间：%s\n";
inline constexpr const char* kNetDataRetryText = "\n数据端口%d，重连时间：%s\n";
inline constexpr const char* kNetDeviceIpText = "\n设备配置IP为 %d.%d.%d.%d\n";
inline constexpr const char* kNetDebugExitText = "\n调试端口，数据接收线程退出成功\n";
inline constexpr const char* kNetDataExitText = "\n数据端口，数据接收线程退出成功\n";
inline constexpr const char* kNetDebugRecvFailedText = "调试端口，接受客户端数据失败。。。\n";
inline constexpr const char* kNetDebugClosedText = "调试端口，系统消息: 客户端主动退出。。。\n";
inline constexpr const char* kNetDataClosedText = "数据端系统消息: 客户端主动退出。。。\n";
inline constexpr const char* kNetDebugRecreateFailedText = "客户端模式，重新创建套接字失败，请重新初始化！";
inline constexpr const char* kNetDataRecreateFailedText = "数据端，客户端模式，重新创建套接字失败，请重新初始化！";

struct NetConfig {
  std::string deviceIp = "192.168.0.111";  // dotted form
  int debugPort = 4002;
  int dataPort = 4001;
  bool useDebugPort = true;
  bool useDataPort = true;
};

// Results of NetLink::Connect.
enum NetConnectResult : int {
  kNetStarted = 0,
  kNetSocketFailed = -1,         // "\n客户端模式，创建套接字失败！\n" logged, no thread started
  kNetConnectThreadFailed = -2,  // the console shows "网络监听连接线程启动失败！"
  kNetDebugThreadFailed = -3,    // "调试端口网络数据接收线程启动失败！"
  kNetDataThreadFailed = -4,     // "数据端口网络数据接收线程启动失败！"
  kNetBadConfig = -5,            // no device address (0.x.x.x) or a port outside 1..65535
};

// An address a connection may go to: anything but 0.x.x.x ("this host" on this
// network; 0.0.0.0 reaches this machine). Host order.
bool IsDeviceAddress(uint32_t address);

class NetLink {
 public:
  struct Options {
    std::chrono::microseconds connectWait{2'000'500};  // per attempt; a refused attempt waits it out too
    std::chrono::milliseconds upPause{200};            // a port that is up, while another is down
    std::chrono::milliseconds cyclePause{20};          // after each connection cycle
    // The receivers block on their socket and the link's wake-up; a receiver without a
    // connection waits for the connection thread to make one. The debug receiver's wait
    // is timed only while a frame is open (staleCycles of them drop it); what reaches
    // the data receiver within recvPause of a receive waits for the pause's end, so
    // that what follows a first segment comes in one chunk.
    std::chrono::milliseconds debugWait{100};
    std::chrono::milliseconds recvPause{5};
    // How long a send waits for the socket to take a whole frame (and for another
    // sender's frame to go first): on a worker thread, and on the window's thread.
    std::chrono::milliseconds sendWait{2000};
    std::chrono::milliseconds windowSendWait{200};
    int staleCycles = 5;
    // What the data-port reconnect line and the address line show: the port edit (1417)
    // and the address control (1415, host order) as they read now. Empty: the values
    // the link was connected with.
    std::function<int()> readDataPortEdit;
    std::function<uint32_t()> readDeviceIpControl;
  };
  struct Deps {
    FrameHandler dispatch;                  // empty: the main dispatcher
    LogSink* log = nullptr;                 // null: AppLog()
    RawChunkRing* chunks = nullptr;         // null: g_RawChunkRing
    std::atomic<int>* updateTap = nullptr;  // null: g_bUpdateNetRx
    UpdateByteRing* updateRing = nullptr;   // null: g_UpdateByteRing
    // The recording's cut of the data-port stream: every chunk, while captureOn is 1
    // (null: g_bSaveWave), and the frames cut from them go to record (empty: the main
    // dispatcher's recording).
    FrameHandler record;
    std::atomic<int>* captureOn = nullptr;
  };

  NetLink() : NetLink(Deps{}, Options{}) {}
  NetLink(Deps deps, Options options);
  ~NetLink();
  NetLink(const NetLink&) = delete;
  NetLink& operator=(const NetLink&) = delete;

  // Creates a socket for each port in use and starts the three threads; a link that is
  // up is disconnected first. The connection is made afterwards by the connection thread.
  // A thread that cannot be made stops the ones already started (nothing stays running).
  // kNetBadConfig, with nothing started, for an address or port no connection can use.
  int Connect(const NetConfig& config);
  // Stops the three threads and joins them; each receiver closes its connection and logs
  // its exit line if it had one. Every socket is closed.
  void Disconnect();
  void Shutdown() { Disconnect(); }
  bool Running() const;

  // Sends the whole buffer on the connected debug (data) socket, one frame after the
  // other. 0 sent; -103 not connected, closed by the sensor, or not taken within the
  // bound (windowSendWait on the window's thread, else sendWait): a sensor that stops
  // reading fails the send, it never freezes the window; -2000 too long (over 12,800
  // bytes) or another socket error. Never raises SIGPIPE. The receivers and the
  // connection thread never wait for a send.
  int SendDebug(const uint8_t* data, std::size_t len);
  int SendData(const uint8_t* data, std::size_t len);
  bool DebugConnected() const;
  bool DataConnected() const;

 private:
  struct Port {
    bool isData = false;
    bool used = false;
    int number = 0;
    mutable std::mutex m;  // guards both sockets; held only for a moment
    std::condition_variable_any changed;  // a connection was made (under m)
    LineLock sending;  // one frame at a time on the socket
    int connecting = -1;
    int connected = -1;
    uint64_t connection = 0;  // counts the connections made: each starts a new stream
  };
  int NewSocket(const Port& port) const;
  bool Attempt(Port& port, std::stop_token stop);
  void ConnectLoop(std::stop_token stop);
  // A receiver's start of a cycle: the connected socket, or -1 after waiting for a
  // connection. On a stop the connection is closed with the exit line and *end is set.
  // *connection tells which connection the socket belongs to.
  int CycleSocket(Port& port, std::stop_token stop, bool* end, uint64_t* connection);
  void DebugLoop(std::stop_token stop);
  void DataLoop(std::stop_token stop);
  // The sensor closed the connection (or reset it): close, and prepare a new socket.
  void Closed(Port& port);
  int Send(Port& port, const uint8_t* data, std::size_t len);
  void Log(std::string text);
  void StopThreads();
  void CloseAll();

  Deps d_;
  Options options_;
  NetConfig config_;
  Port debug_, data_;
  int reconnectCount_ = 0;  // the connection thread's failed-connect counter
  FrameAssembler assembler_;
  StreamCapture capture_;  // the data receiver's
  WakeEvent wake_;
  // A receiver closed its connection: with every port up the connection thread sleeps
  // on this until one goes down (or the link stops).
  std::mutex downMutex_;
  std::condition_variable_any portDown_;
  std::mutex controlMutex_;
  Worker connectThread_, debugThread_, dataThread_;
};

// The network link of the program.
NetLink& AppNetLink();
int NetSendDebug(const uint8_t* data, uint32_t len);
int NetSendData(const uint8_t* data, uint32_t len);

}  // namespace vesko
