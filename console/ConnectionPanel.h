// The connection panel of the main window: link type, serial port open and close,
// network connect and disconnect.
//
// One link at a time: the network link and the serial port are never up together
// (the panel's note asks for it). "连接" while the serial port is open, or "打开" while
// the network link runs, is refused with a line that says which link to close first.
// Bringing up a link of the kind that is up already replaces it: the link layer closes
// and joins the old one before it starts the new one, so there is never a second set
// of link threads.
#pragma once

#include <functional>
#include <string>

#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"

namespace vesko {

// The panel's controls.
inline constexpr int kConnTypeCombo = 1172;
inline constexpr int kDeviceIpControl = 1415;
inline constexpr int kDataPortEdit = 1417;
inline constexpr int kNetConnectButton = 1173;
inline constexpr int kNetDisconnectButton = 1174;
inline constexpr int kSerialPortCombo = 1083;
inline constexpr int kBaudCombo = 1085;
inline constexpr int kSerialOpenButton = 1001;
inline constexpr int kSerialCloseButton = 1002;
inline constexpr int kUseDebugPortCheck = 1262;
inline constexpr int kUseDataPortCheck = 1263;
inline constexpr int kConnectThreadButton = 1418;

// The lines of a refused second link.
inline constexpr const char* kCloseSerialFirstText = "网络和串口连接不能同时使用，请先关闭串口\n";
inline constexpr const char* kDisconnectNetFirstText = "网络和串口连接不能同时使用，请先断开网络连接\n";
inline constexpr const char* kSerialStillOpenText = "串口仍处于打开状态，请选择“串口”后点击“关闭”\n";

// The panel's boxes for a worker the window could not start: "打开" and "连接" each
// have their own texts.
inline constexpr const char* kOpenCommandThreadFailedText = "命令处理线程启动失败！";
inline constexpr const char* kOpenScanThreadFailedText = "波形数据接收线程启动失败！";
inline constexpr const char* kConnectCommandThreadFailedText = "命令处理线程启动失败！\n\n";
inline constexpr const char* kConnectScanThreadFailedText = "波形数据接收线程启动失败！\n\n";

// Which of the window's workers could not be started.
enum class WorkerFailure { None, CommandThread, ScanThread };

// What the panel needs of the window around it.
struct PanelHooks {
  // Starts the command-reply and scan threads when they are not running, and says
  // which one could not be started (it is then not marked as running); the panel shows
  // its box and ends the program.
  std::function<WorkerFailure()> ensureWorkers = [] { return WorkerFailure::None; };
  // Empties series 0 of the chart.
  std::function<void()> clearChart = [] {};
  // Sets the window title back to the company name.
  std::function<void()> resetTitle = [] {};
  // Ends the program with exit code 0 after a link thread could not be started (its
  // message box has been shown). By default the application's event loop is left, so
  // the window's orderly shutdown runs.
  std::function<void()> endProgram;
};

class ConnectionPanel {
 public:
  ConnectionPanel(Dialog& dlg, PanelHooks hooks);
  // Adds the panel's handlers under their message-map names.
  void AddHandlers(HandlerTable& table);

  void OnSelchangeConnType();
  void OnBtnOpenSerial();
  void OnBtnCloseSerial();
  void OnBtnNetConnect();
  void OnBtnNetDisconnect();
  void OnCheckDebugPort();
  void OnCheckDataPort();
  void OnBtnStartConnectThread();

 private:
  // Starts the network link from the panel's inputs. False when refused (logged) or
  // when a thread could not be started (the program is ending).
  bool StartNetwork();
  // Starts the window's workers; false after a failure (its box shown, the program
  // ending). The texts are the box of each worker for this button.
  bool EnsureWorkers(const char* commandFailed, const char* scanFailed);
  void Fatal(const std::string& text);
  // The selected entry's text of a drop-down list; empty when none is chosen.
  std::string SelectedText(int combo) const;

  Dialog& dlg_;
  PanelHooks hooks_;
};

}  // namespace vesko
