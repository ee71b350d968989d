#include "console/VeskoDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "console/AboutDlg.h"
#include "console/ChartViews.h"
#include "console/ConnectionPanel.h"
#include "console/MainCommandButtons.h"
#include "console/MainDialogTemplate.h"
#include "dialogs/calib/ui/AccuracyCalibrateDlg.h"
#include "dialogs/factory/ui/FactoryTestDlg.h"
#include "dialogs/param/ui/LaserParamDealDlg.h"
#include "dialogs/param/ui/StatusFrames.h"
#include "dialogs/update/ui/SoftUpdateDlg.h"
#include "dialogs/wireless/ui/DealWireConfigDlg.h"
#include "files/ExcelRecord.h"
#include "link/Discovery.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/SerialPort.h"
#include "platform/Controls.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/Gui.h"
#include "platform/ui/LogView.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/ScanThread.h"
#include "protocol/Shared.h"
#include "zones/ui/DealSecDlg.h"

namespace vesko {

std::atomic<unsigned> g_uMsgAlarming{0};

std::shared_ptr<ManualResetEvent> g_hEvtFactoryTest;
std::shared_ptr<ManualResetEvent> g_hEvtUpdateSoft;
std::shared_ptr<ManualResetEvent> g_hEvtStrobeUpdateState;
std::shared_ptr<ManualResetEvent> g_hEvtUpdateSuccess;

std::atomic<int> g_nExcelRefDistance{0};
std::atomic<int> g_byExcelState{0};
std::atomic<int> g_bExcelSaveClear{0};
std::atomic<int> g_bExcelRecRun{0};

namespace {

// Controls of the window that the start-up, the storing and the playback set (the
// connection panel's own are in console/ConnectionPanel.h).
namespace ctl {
enum : int {
  kChartControl = 1082,
  kRadioReceiveOne = 1115,
  kBtnStartCapture = 1094,
  kBtnStopCapture = 1095,
  kEditRefDistance = 1118,
  kBtnStartStore = 1119,
  kBtnStopStore = 1120,
  kBtnNextPacket = 1148,
  kBtnPrevPacket = 1149,
  kRadioAutoPlay = 1150,
  kRadioManualPlay = 1151,
  kBtnPrevFile = 1152,
  kBtnNextFile = 1153,
  kBtnPlayStart = 1154,
  kBtnPlayStop = 1155,
  kEditPacketDelay = 1156,
  kEditFileDelay = 1157,
  kRadioPulseTest = 1300,
  kComboReportMode = 1350,
  kComboApdControl = 1352,
  kEditRepeat = 1364,
};
}  // namespace ctl

constexpr int kPortTimer = 1;
constexpr const char* kCompanyTitle = "北京澜拓维科技有限公司";
constexpr const char* kCommandThreadFailed = "\n命令处理线程启动失败\n";
constexpr const char* kScanThreadFailed = "\n波形数据接收线程启动失败\n";
constexpr uint32_t kDefaultDeviceIp = (192u << 24) | (168u << 16) | (0u << 8) | 111u;

// Handlers of the map whose functions are not in the console yet, or which the desktop
// does for us.
constexpr std::string_view kPending[] = {
    // Painting: the desktop draws the window, its colours and its minimised icon.
    "OnPaint", "OnQueryDragIcon", "OnCtlColor",
};

// A command-reply thread that would not end in time, with the context it uses. Kept
// reachable and never destroyed: destroying it would wait for the thread after all.
struct Abandoned {
  std::unique_ptr<ReplyContext> context;
  std::unique_ptr<CommandReplyThread> thread;
};
std::vector<Abandoned>& AbandonedThreads() {
  static auto* threads = new std::vector<Abandoned>;
  return *threads;
}

// The leading integer of a text the way the storing control reads it: blanks, a sign,
// digits; 0 without digits. Values past the int range stop at its ends.
int LeadingInt(const std::string& text) {
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

}  // namespace

std::span<const std::string_view> PendingMainHandlers() { return kPending; }

int InitNetDefaults() {
  g_szDeviceIp.Set("192.168.0.111");
  g_nDebugPort.store(std::atoi("4002"));
  g_nDataPort.store(std::atoi("4001"));
  return 0;
}

// The window's inputs as the plotting and the scan thread read them: from the control
// store, so any thread may ask.
class CVeskoDlg::Reader : public ControlReader {
 public:
  std::string Text(int id) const override { return ui::Text(kMainDlg, id); }
  int SelectedIndex(int id) const override { return ui::Selected(kMainDlg, id); }
  bool IsChecked(int id) const override { return ui::Checked(kMainDlg, id); }
  uint32_t IpAddress(int id) const override { return ui::IpAddress(kMainDlg, id); }
};

// Receives the scan thread's records: the newest goes into the mailbox, the window is
// told once until it has taken it, and the record goes back to its pool at once.
class CVeskoDlg::Sink : public ScanSink {
 public:
  Sink(ScanMailbox& mailbox, ScanRecordPool& pool) : mailbox_(mailbox), pool_(pool) {}
  void PostScan(ScanRecord* record) override {
    if (mailbox_.Put(*record)) vesko::PostMessage(kMainDlg, kWmScanData);
    pool_.Release(record);
  }

 private:
  ScanMailbox& mailbox_;
  ScanRecordPool& pool_;
};

int CVeskoDlg::AbandonedThreadsRunning() {
  int n = 0;
  for (const Abandoned& a : AbandonedThreads()) n += a.thread->Running() ? 1 : 0;
  return n;
}

CVeskoDlg::CVeskoDlg() : CVeskoDlg(Options{}) {}

CVeskoDlg::CVeskoDlg(Options options)
    : Dialog(MainDialogTemplate()),
      options_(std::move(options)),
      chart_(new ChartWidget),
      reader_(std::make_unique<Reader>()),
      plotter_(std::make_unique<ScanPlotter>(chart_->Model(), *reader_)),
      taken_(std::make_unique<ScanRecord>()),
      ports_(options_.sysRoot),
      m_dlgLaserParam(std::make_unique<CLaserParamDealDlg>(StatusFrames::App().Display(), this)) {
  if (!options_.exitProcess) options_.exitProcess = [](int code) { std::exit(code); };
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
  // The window has no owner, so running it modally blocks no other window: the wireless
  // dialog, a window of its own, takes the operator's input while this one runs. The
  // child dialogs that are modal still block this window and every other while they show.
  setWindowModality(Qt::WindowModal);
  PanelHooks hooks;
  hooks.ensureWorkers = [this] { return EnsureWorkers(); };
  hooks.clearChart = [this] { chart_->Model().Series0().Clear(); };
  hooks.resetTitle = [this] { setWindowTitle(QString::fromUtf8(kCompanyTitle)); };
  // A link thread that cannot start ends the program as a worker's failure does.
  hooks.endProgram = [this] {
    Shutdown();
    options_.exitProcess(0);
  };
  panel_ = std::make_unique<ConnectionPanel>(*this, std::move(hooks));
  BindMessageMap();
  // Scans arrive as a message; the record waits in the mailbox.
  OnMessage(kWmScanData, [this](uintptr_t, intptr_t) {
    OnScanData();
    return intptr_t(0);
  });
}

CVeskoDlg::~CVeskoDlg() {
  if (!shutDown_ && (IsOpen() || commandThread_)) Shutdown();
  if (!chartPlaced_) delete chart_;
}

Discovery& CVeskoDlg::Disc() { return options_.discovery ? *options_.discovery : AppDiscovery(); }
ScanThread& CVeskoDlg::Scans() { return options_.scanThread ? *options_.scanThread : AppScanThread(); }

void CVeskoDlg::AddOwnHandlers(HandlerTable& t) {
  // Window messages.
  t["OnSysCommand"] = [this] { ShowAbout(); };
  t["OnClose"] = [this] { OnClose(); };
  t["OnTimer"] = [this] { OnTimer(kPortTimer); };
  t["OnAlarming"] = [] {};  // the temperature alarm has no visible effect
  t["OnScanData"] = [this] { OnScanData(); };
  // Log pane.
  t["OnClearLog"] = [this] { OnClearLog(); };
  t["OnBtnClearLog"] = [this] { OnBtnClearLog(); };
  // Exit and the test-record storing.
  t["OnBtnExit"] = [this] { Shutdown(); };
  t["OnBtnStartStore"] = [this] { OnBtnStartStore(); };
  t["OnBtnStopStore"] = [this] { OnBtnStopStore(); };
  t["OnBtnSaveAndClear"] = [] { g_bExcelSaveClear.store(1); };
  // The zone editor; it does not ask for a link.
  t["OnBtnZoneEditor"] = [] { OpenZoneEditor(); };
  // Chart views.
  ChartModel& chart = chart_->Model();
  t["OnBtnClearChart"] = [&chart] {
    StatusDisplay& status = StatusFrames::App().Display();
    ClearChart(chart, AppControls(),
               StatusExtremesReset{[&status] { status.ResetPldExtremes(); }, [&status] { status.ResetApdExtremes(); }});
  };
  t["OnCheckShowY"] = [this, &chart] { ApplyShowY(chart, *reader_); };
  t["OnRadioXy"] = [&chart] { ApplyXyView(chart); };
  t["OnRadioPolar"] = [&chart] { ApplyPolarView(chart); };
  t["OnRadio3d"] = [&chart] { Apply3dView(chart); };
  // Waveform capture and recorded-file playback.
  t["OnBtnStartCapture"] = [this] { OnBtnStartCapture(); };
  t["OnBtnStopCapture"] = [this] { OnBtnStopCapture(); };
  t["OnBtnSelectPlayFiles"] = [this] { player_.OnBtnSelectPlayFiles(fileFilter_); };
  t["OnButtonNextFile"] = [this] { player_.OnButtonNextFile(); };
  t["OnButtonPrevFile"] = [this] { player_.OnButtonPrevFile(); };
  t["OnButtonNextPacket"] = [this] { player_.OnButtonNextPacket(); };
  t["OnButtonPrevPacket"] = [this] { player_.OnButtonPrevPacket(); };
  t["OnButtonPlayStart"] = [this] { OnButtonPlayStart(); };
  t["OnButtonPlayStop"] = [this] { OnButtonPlayStop(); };
  // Playback mode.
  t["OnRadioAutoPlay"] = [this] { UpdatePlayControls(); };
  t["OnRadioManualPlay"] = [this] { UpdatePlayControls(); };
  // The child dialogs.
  t["OnBtnLaserParam"] = [this] { OnBtnLaserParam(); };
  t["OnBtnCalibration"] = [this] { OnBtnCalibration(); };
  t["OnBtnWirelessConfig"] = [this] { OnBtnWirelessConfig(); };
}

void CVeskoDlg::BindMessageMap() {
  // Ours first, then the panel's and the command buttons'; the first name counts.
  AddOwnHandlers(handlers_);
  HandlerTable panel, commands, dialogs;
  panel_->AddHandlers(panel);
  CommandHooks commandHooks;
  commandHooks.discovery = &Disc();
  AddCommandHandlers(commands, *this, commandHooks);
  // A child dialog's worker that cannot be started ends the program as a worker's
  // failure does.
  AddSoftUpdateHandlers(dialogs, this, [this] {
    Shutdown();
    options_.exitProcess(0);
  });
  AddFactoryTestHandlers(dialogs, this);
  handlers_.merge(panel);
  handlers_.merge(commands);
  handlers_.merge(dialogs);
  for (std::string_view name : kPending)
    if (!handlers_.contains(name)) handlers_.emplace(std::string(name), [] {});

  for (const MessageMapEntry& row : MainMessageMap()) {
    auto it = handlers_.find(row.handler);
    if (it == handlers_.end()) {
      // Answered with nothing, and listed, so the map stays complete.
      unbound_.emplace_back(row.handler);
      it = handlers_.emplace(std::string(row.handler), [] {}).first;
    }
    Event event;
    switch (row.event) {
      case MainEvent::Click: event = Event::Click; break;
      case MainEvent::DblClick: event = Event::DblClick; break;
      case MainEvent::SelChange: event = Event::SelChange; break;
      case MainEvent::Clicked: event = Event::Clicked; break;
      default: continue;  // window messages come through Qt's own events
    }
    Map(event, row.control, it->second);
  }
}

bool CVeskoDlg::DispatchRow(const MessageMapEntry& row) {
  switch (row.event) {
    case MainEvent::Click: return Send(Event::Click, row.control);
    case MainEvent::DblClick: return Send(Event::DblClick, row.control);
    case MainEvent::SelChange: return Send(Event::SelChange, row.control);
    case MainEvent::Clicked: return Send(Event::Clicked, row.control);
    default: break;
  }
  auto it = handlers_.find(row.handler);
  if (it == handlers_.end()) return false;
  it->second();
  return true;
}

bool CVeskoDlg::OnInitDialog() {
  shutDown_ = false;
  QtUi().Resume();
  SetAppLog(&UiLog());
  SetAppControls(&UiControls());
  SetAppFileDialogs(&UiFileDialogs());
  SetPaneLimits(kMainLogPane, PaneLimits{});
  if (!chartPlaced_) {
    chartPlaced_ = SetCustomWidget(ctl::kChartControl, chart_);
    // The chart and the scan counters change with every scan, and are drawn straight into
    // the window where nothing lies over them: stacked above their siblings (none of which
    // they overlap), that is known without looking at each of them every time.
    chart_->raise();
    // The counters paint their own background, so the group box behind them is not
    // painted again each time.
    for (int id : {kScanCountReadEdit, kScanCountWriteEdit})
      if (QWidget* edit = Control(id)) {
        edit->setAutoFillBackground(true);
        edit->raise();
      }
  }
  // Whatever waited for the last showing is not drawn into this one.
  mailbox_.Take(*taken_);

  // Network link by default: the serial buttons wait for "串口".
  Select(kConnTypeCombo, 0);
  SetIpAddress(kDeviceIpControl, kDefaultDeviceIp);
  SetText(kDataPortEdit, "4001");
  Enable(kSerialOpenButton, false);
  Enable(kSerialCloseButton, false);
  Enable(kNetConnectButton, true);
  Enable(kNetDisconnectButton, true);

  // Device discovery: its socket and both threads (the broadcasts wait for a request).
  // A missing socket is logged by the discovery itself and start-up goes on; a thread
  // that cannot be made ends the program.
  if (Disc().Start() == Discovery::StartResult::ThreadFailed) {
    WorkerFailed(kCommandThreadFailed);
    return false;
  }

  setWindowTitle(QString::fromUtf8(kCompanyTitle));
  SetCheck(kCheckStatusDetails, true);
  SetCheck(kUseDebugPortCheck, true);
  g_bUseDebugPort.store(1);
  SetCheck(kUseDataPortCheck, true);
  g_bUseDataPort.store(1);

  g_hEvtFactoryTest = CreateNamedEvent(kEvtFactoryTest, true);
  g_hEvtUpdateSoft = CreateNamedEvent(kEvtUpdateSoft, true);
  g_hEvtStrobeUpdateState = CreateNamedEvent(kEvtStrobeUpdateState, true);
  g_hEvtUpdateSuccess = CreateNamedEvent(kEvtUpdateSuccess, true);

  SetCheck(kRadioPolar, true);
  ApplyPolarView(chart_->Model());

  g_bSaveWave.store(0);
  g_bNewWaveFile.store(0);
  g_nDataProtocol.store(0);

  AppendLog(kLogBanner);
  if (InitNetDefaults() != 0) return false;

  fileFilter_ = "All Files(*.*)|*.*|(*.kpt)|*.kpt||";
  g_nPlayIndex.store(-1);
  g_nPlayCount.store(0);
  g_FrameRing.Reset();

  if (!StartCommandThread()) {
    WorkerFailed(kCommandThreadFailed);
    return false;
  }
  if (!StartScanThread()) {
    WorkerFailed(kScanThreadFailed);
    return false;
  }

  SetCheck(ctl::kRadioReceiveOne, true);
  SetCheck(kCheckClearEach, true);
  SetCheck(ctl::kRadioManualPlay, true);
  Select(kBaudCombo, 4);
  Select(ctl::kComboReportMode, 1);
  Select(ctl::kComboApdControl, 1);
  UpdatePlayControls();
  SetText(ctl::kEditPacketDelay, "100");
  SetText(ctl::kEditFileDelay, "1000");
  SetCheck(ctl::kRadioPulseTest, true);
  FillSerialPortCombo();
  SetTimer(kPortTimer, options_.portTimerMs);
  SetText(ctl::kEditRepeat, "3");

  g_uMsgAlarming.store(RegisterWindowMessage("ALARMING"));
  // The temperature alarm has no visible effect; it is only counted.
  OnMessage(g_uMsgAlarming.load(), [this](uintptr_t, intptr_t) {
    ++alarms_;
    return intptr_t(0);
  });
  // Status and diagnostic frames are shown on this thread from now on.
  StatusFrames::App().Install(MainDispatcher());
  // Scan frames are recorded while capture is on.
  InstallWaveCapture(MainDispatcher());
  return true;
}

bool CVeskoDlg::StartCommandThread() {
  g_bCmdThreadRun.store(1);
  if (!replyContext_) replyContext_ = std::make_unique<ReplyContext>(UiLog(), UiControls());
  if (!commandThread_)
    commandThread_ = std::make_unique<CommandReplyThread>(
        g_ReplyQueue, *replyContext_, g_bCmdThreadRun, CommandReplyThread::Options{options_.replyPause, options_.decode});
  try {
    commandThread_->Start();
  } catch (const std::system_error&) {
    g_bCmdThreadRun.store(0);
    return false;
  }
  return true;
}

bool CVeskoDlg::StartScanThread() {
  g_bWaveThreadRun.store(1);
  ScanThread& scans = Scans();
  if (!sink_) sink_ = std::make_unique<Sink>(mailbox_, AppScanRecords());
  scans.SetSink(sink_.get());
  // Read on every scan: the ticks' cells, without the control store's lock.
  const std::atomic<bool>* dump = &ui::CheckedCell(kMainDlg, kCheckScanDump);
  const std::atomic<bool>* fast = &ui::CheckedCell(kMainDlg, kCheckFast);
  scans.SetOptionsReader([dump, fast] {
    ScanTextOptions o;
    o.dumpScans = dump->load(std::memory_order_acquire);
    o.fast = fast->load(std::memory_order_acquire);
    return o;
  });
  try {
    scans.Start();
  } catch (const std::system_error&) {
    return false;  // the scan thread has cleared its run flag
  }
  return true;
}

WorkerFailure CVeskoDlg::EnsureWorkers() {
  if (!StartCommandThread()) return WorkerFailure::CommandThread;
  if (!StartScanThread()) return WorkerFailure::ScanThread;
  return WorkerFailure::None;
}

bool CVeskoDlg::CommandThreadRunning() const { return commandThread_ && commandThread_->Running(); }

void CVeskoDlg::WorkerFailed(const char* text) {
  AppUi().MessageBox(text);
  // The workers already running are stopped before the process goes.
  Shutdown();
  options_.exitProcess(0);
}

void CVeskoDlg::FillSerialPortCombo() {
  if (ports_.FillSerialPortCombo() != SerialPortList::Fill::Rebuilt) return;
  SetEntries(kSerialPortCombo, ports_.Entries());
  Select(kSerialPortCombo, 0);
  if (auto* combo = ControlAs<QComboBox>(kSerialPortCombo)) combo->view()->setMinimumWidth(kPortListDropWidth);
}

void CVeskoDlg::OnTimer(int id) {
  if (id == kPortTimer && g_nLinkState.load() != kLinkUp) FillSerialPortCombo();
}

void CVeskoDlg::UpdatePlayControls() {
  const bool automatic = Checked(ctl::kRadioAutoPlay);
  for (int id : {ctl::kEditPacketDelay, ctl::kEditFileDelay, ctl::kBtnPlayStart, ctl::kBtnPlayStop}) Enable(id, automatic);
  for (int id : {ctl::kBtnNextPacket, ctl::kBtnPrevPacket, ctl::kBtnNextFile, ctl::kBtnPrevFile}) Enable(id, !automatic);
  if (!automatic) g_bAutoPlay.store(0);
}

void CVeskoDlg::OnBtnStartCapture() {
  if (g_bCmdThreadRun.load() == 0) {
    AppendLog("请先打开串口\n");
    return;
  }
  AppWaveCapture().Start();
  Enable(ctl::kBtnStopCapture, true);
  Enable(ctl::kBtnStartCapture, false);
}

void CVeskoDlg::OnBtnStopCapture() {
  AppWaveCapture().Stop();
  Enable(ctl::kBtnStopCapture, false);
  Enable(ctl::kBtnStartCapture, true);
}

void CVeskoDlg::OnButtonPlayStart() {
  g_bAutoPlay.store(1);
  g_bResetDisplay.store(0);
  Enable(ctl::kBtnPlayStop, true);
  Enable(ctl::kBtnPlayStart, false);
}

void CVeskoDlg::OnButtonPlayStop() {
  if (g_bAutoPlay.load() != 1) return;
  g_bAutoPlay.store(0);
  g_bResetDisplay.store(1);
  Enable(ctl::kBtnPlayStop, false);
  Enable(ctl::kBtnPlayStart, true);
}

void CVeskoDlg::OnScanData() {
  if (!mailbox_.Take(*taken_)) return;
  plotter_->OnScanData(*taken_);
  ++scansDrawn_;
}

void CVeskoDlg::OnBtnStartStore() {
  std::string text = Text(ctl::kEditRefDistance);
  if (text.size() > 128) text.resize(128);
  g_nExcelRefDistance.store(LeadingInt(text));
  g_byExcelState.store(1);
  Enable(ctl::kBtnStartStore, false);
  Enable(ctl::kBtnStopStore, true);
}

void CVeskoDlg::OnBtnStopStore() {
  g_byExcelState.store(2);
  Enable(ctl::kBtnStartStore, true);
  Enable(ctl::kBtnStopStore, false);
}

// The child dialogs open only while a device thread runs.
bool CVeskoDlg::DeviceConnected() {
  if (g_bCmdThreadRun.load() != 0) return true;
  AppUi().MessageBox("请首先连接设备\n");
  return false;
}

void CVeskoDlg::OnBtnCalibration() {
  if (!DeviceConnected()) return;
  if (!calibDlg_) calibDlg_ = std::make_unique<CAccuracyCalibrateDlg>(this);
  calibDlg_->DoModal();
}

void CVeskoDlg::OnBtnWirelessConfig() {
  if (!DeviceConnected()) return;
  // One dialog for the life of the window, shown again when it is open already.
  if (!wireDlg_) wireDlg_ = std::make_unique<CDealWireConfig>(options_.wireDialog);
  wireDlg_->Open();
  wireDlg_->activateWindow();
}

int CVeskoDlg::ExcelRecOpenWorkbook() {
  return vesko::ExcelRecOpenWorkbook(Checked(ctl::kRadioPulseTest) ? ExcelRecordKind::PulseWidth
                                                                  : ExcelRecordKind::Temperature);
}

void CVeskoDlg::WriteExcelRow(int16_t first, int16_t second, int16_t third, int16_t fourth) {
  ExcelRecWriteRow(g_nExcelRefDistance.load(), first, second, third, fourth);
}

void CVeskoDlg::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The way out may be taken from within a modal window over this one (a test stand's
  // "退出" comes while a child dialog, a message box or the playback file dialog shows):
  // each closes, top first, so that its loop ends and this window's with it; left open,
  // it would keep the program running with no main window.
  CloseModalWindowsAbove(this);
  if (m_dlgLaserParam->IsOpen()) m_dlgLaserParam->EndDialog(kIdCancel);
  KillTimer(kPortTimer);
  if (wireDlg_ && wireDlg_->IsOpen()) wireDlg_->EndDialog(kIdCancel);
  EndSerialListening();  // the listen flag cleared, and a quiet listener woken to see it
  g_bCmdThreadRun.store(0);
  g_bWaveThreadRun.store(0);
  g_bExcelRecRun.store(0);
  g_bResetDisplay.store(1);
  // A worker waiting for a message box must not keep us waiting for it.
  QtUi().Shutdown();
  // A firmware pass is cancelled with the sensor while the link is still up.
  EndSoftUpdate();
  if (commandThread_ && !commandThread_->StopFor(options_.stopTimeout)) {
    // Still decoding: let it finish on its own with its context; nothing it uses goes away.
    std::fputs("vesko: the command-reply thread did not end in time\n", stderr);
    AbandonedThreads().push_back(Abandoned{std::move(replyContext_), std::move(commandThread_)});
  }
  commandThread_.reset();
  replyContext_.reset();
  // Sockets, the serial port and their threads; the scan thread and discovery with them.
  ShutdownLinks();
  AppPreparedSockets().Close();
  Scans().Stop();
  Scans().SetSink(nullptr);
  Disc().Shutdown();
  g_FrameRing.Reset();
  // A recording still open is closed whole: the receivers have stopped.
  if (g_bSaveWave.load() == 1) AppWaveCapture().Stop();
  UiLog().Flush();  // the threads' last lines
  SetAppLog(nullptr);
  SetAppControls(nullptr);
  SetAppFileDialogs(nullptr);
  EndDialog(kIdCancel);
}

std::string CVeskoDlg::LogText() const {
  LogView* pane = LogPane(kMainLogPane);
  return pane ? pane->toPlainText().toStdString() : std::string();
}

void CVeskoDlg::OnClearLog() { ClearLogPane(Id(), kMainLogPane); }

void CVeskoDlg::OnBtnClearLog() { ClearLogPane(Id(), kMainLogPane, kLogBanner); }

void CVeskoDlg::OnBtnLaserParam() {
  if (!DeviceConnected()) return;
  m_dlgLaserParam->Open();
}

void CVeskoDlg::ShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CVeskoDlg::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  menu.addAction(QString::fromUtf8("关于 Vesko(&A)..."), this, [this] { ShowAbout(); });
  menu.exec(e->globalPos());
}

}  // namespace vesko
