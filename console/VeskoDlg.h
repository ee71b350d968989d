// The main dialog: the program's one window. Its start-up sets every default of the
// console and starts the workers; its message map binds every control event to a
// handler by name (its own, the connection panel's, the command buttons'); the chart
// shows the scans the scan thread hands over; and it has one orderly way out.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConnectionPanel.h"
#include "console/MainMessageMap.h"
#include "console/Playback.h"
#include "console/ScanPlot.h"
#include "dialogs/wireless/ui/DealWireConfigDlg.h"
#include "files/WaveCapture.h"
#include "link/PortList.h"
#include "platform/ControlReader.h"
#include "platform/Event.h"
#include "platform/HandlerTable.h"
#include "platform/ui/Dialog.h"
#include "protocol/CommandThread.h"
#include "protocol/ReplyContext.h"
#include "protocol/ScanRecord.h"

class QContextMenuEvent;

namespace vesko {

class CAccuracyCalibrateDlg;
class CDealWireConfig;
class ChartWidget;
class CLaserParamDealDlg;
class Discovery;
class ScanThread;

// The number "ALARMING" is registered as; 0 until the main dialog has started, and no
// dialog handles 0.
extern std::atomic<unsigned> g_uMsgAlarming;

// The events of the factory test and the firmware update, made by the main dialog's
// start-up (manual reset, set) and kept for the life of the process.
extern std::shared_ptr<ManualResetEvent> g_hEvtFactoryTest;
extern std::shared_ptr<ManualResetEvent> g_hEvtUpdateSoft;
extern std::shared_ptr<ManualResetEvent> g_hEvtStrobeUpdateState;
extern std::shared_ptr<ManualResetEvent> g_hEvtUpdateSuccess;

// The laser-head test record's storing controls (hidden and disabled in the window).
extern std::atomic<int> g_nExcelRefDistance;  // reference distance of the rows
extern std::atomic<int> g_byExcelState;       // 1 storing, 2 stopped
extern std::atomic<int> g_bExcelSaveClear;    // save the workbook and start a new one
extern std::atomic<int> g_bExcelRecRun;       // the record writer may run

// The device address and ports of the network link at start: "192.168.0.111", debug
// port 4002, data port 4001. Returns 0.
int InitNetDefaults();

// Message-map handlers that belong to functions the console does not have yet (capture
// and playback, the child dialogs, the later command groups) or that the desktop does
// for us (colours, the minimised icon). Each answers with nothing until its function
// comes; a name here that another handler table supplies is bound to that one instead.
std::span<const std::string_view> PendingMainHandlers();

class CVeskoDlg : public Dialog {
 public:
  struct Options {
    std::chrono::milliseconds stopTimeout{1000};  // bound on waiting for the command-reply thread
    std::chrono::milliseconds replyPause{5};      // after each decoded reply
    std::function<void(const Reply&, ReplyContext&)> decode;  // the reply families when empty
    int portTimerMs = 500;                        // timer 1: the serial port list
    std::string sysRoot = "/sys";                 // where serial ports are looked for
    Discovery* discovery = nullptr;               // null: AppDiscovery()
    ScanThread* scanThread = nullptr;             // null: AppScanThread()
    // Ends the process after a worker could not be started.
    std::function<void(int code)> exitProcess;
    // The wireless dialog's timers and sends (tests shorten and record them).
    CDealWireConfig::Options wireDialog;
  };

  CVeskoDlg();
  explicit CVeskoDlg(Options options);
  ~CVeskoDlg() override;

  // The one way out, taken by "退出", the close box, Enter and Escape: clears the run
  // flags, wakes and joins the command-reply thread (bounded), closes every link and
  // joins its threads, joins the scan thread and the discovery threads, removes the log
  // and control sinks, and only then ends the dialog. A second call does nothing.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }
  // The main log pane's text, read from the pane (also after the dialog has ended).
  std::string LogText() const;
  void ShowAbout();
  // Command-reply threads that did not end within the bound and were left to finish on
  // their own, still running.
  static int AbandonedThreadsRunning();

  ChartWidget& Chart() { return *chart_; }
  // The child dialogs the window keeps (null until first opened).
  CAccuracyCalibrateDlg* CalibDialog() { return calibDlg_.get(); }
  CDealWireConfig* WireConfigDialog() { return wireDlg_.get(); }
  const ScanPlotter& Plotter() const { return *plotter_; }
  const ScanMailbox& Mailbox() const { return mailbox_; }
  // Scans drawn since the dialog was built.
  uint64_t ScansDrawn() const { return scansDrawn_; }
  // Runs the handler of a message-map row as the event would: a control row through
  // Send, a window row by its handler. False when nothing answers it.
  bool DispatchRow(const MessageMapEntry& row);
  // Names of the map that no handler table supplied and that are not pending: empty in
  // a complete program.
  const std::vector<std::string>& UnboundHandlers() const { return unbound_; }
  bool CommandThreadRunning() const;
  // Opens the laser-head test record of the kind radio 1300 / 1301 picks (nothing calls
  // it yet): 0 when it is open and laid out, 1 after a failure.
  int ExcelRecOpenWorkbook();
  // One row of the open test record: the reference distance of the storing controls,
  // then the values (nothing calls it yet).
  void WriteExcelRow(int16_t first, int16_t second, int16_t third, int16_t fourth);
  // The parameter dialog, built with the window and shown again by each press of 1142.
  CLaserParamDealDlg& LaserParamDlg() { return *m_dlgLaserParam; }
  // "ALARMING" messages the window has received.
  uint64_t AlarmsReceived() const { return alarms_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override { Shutdown(); }
  void OnCancel() override { Shutdown(); }
  void OnClose() override { Shutdown(); }
  void OnTimer(int id) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  class Reader;
  class Sink;

  void BindMessageMap();
  void AddOwnHandlers(HandlerTable& table);
  // Starts the command-reply thread and the scan thread when they are not running and
  // says which could not be started (its run flag is then cleared). The caller shows
  // its own box.
  WorkerFailure EnsureWorkers();
  bool StartCommandThread();
  bool StartScanThread();
  void WorkerFailed(const char* text);
  void FillSerialPortCombo();
  void UpdatePlayControls();
  void OnBtnStartCapture();
  void OnBtnStopCapture();
  void OnButtonPlayStart();
  void OnButtonPlayStop();
  void OnScanData();
  void OnClearLog();
  void OnBtnClearLog();
  void OnBtnStartStore();
  void OnBtnStopStore();
  bool DeviceConnected();
  void OnBtnCalibration();
  void OnBtnWirelessConfig();
  void OnBtnLaserParam();
  Discovery& Disc();
  ScanThread& Scans();

  Options options_;
  ChartWidget* chart_ = nullptr;  // owned by the dialog as control 1082 once placed
  bool chartPlaced_ = false;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<ScanPlotter> plotter_;
  ScanMailbox mailbox_;
  std::unique_ptr<ScanRecord> taken_;  // the record being drawn
  std::unique_ptr<Sink> sink_;
  uint64_t scansDrawn_ = 0;
  std::unique_ptr<ConnectionPanel> panel_;
  HandlerTable handlers_;
  std::vector<std::string> unbound_;
  SerialPortList ports_;
  std::string fileFilter_;
  RecordPlayer player_;  // the recordings chosen for playback
  std::unique_ptr<ReplyContext> replyContext_;
  std::unique_ptr<CommandReplyThread> commandThread_;
  std::unique_ptr<CAccuracyCalibrateDlg> calibDlg_;
  std::unique_ptr<CDealWireConfig> wireDlg_;
  std::unique_ptr<CLaserParamDealDlg> m_dlgLaserParam;
  uint64_t alarms_ = 0;
  bool shutDown_ = false;
};

}  // namespace vesko
