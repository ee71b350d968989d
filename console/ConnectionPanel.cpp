#include "console/ConnectionPanel.h"

#include <QCoreApplication>
#include <array>

#include "console/VeskoDlg.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "link/NetLink.h"
#include "link/SerialPort.h"
#include "platform/LogSink.h"
#include "platform/ui/UiServices.h"

namespace vesko {

namespace {

void Log(const char* text) { AppLog().Write(LogTarget::Main, text); }

// What choosing an entry of the link-type list means.
struct LinkTypeRow {
  int type;
  bool serial;    // the serial group's buttons, else the network group's
  int baudIndex;  // selected in the baud list; -1 leaves it
};
constexpr std::array<LinkTypeRow, 3> kLinkTypes = {{
    {kConnNetwork, false, -1},
    {kConnSerial, true, 4},    // 115200
    {kConnWireless, true, 6},  // 1382400
}};

}  // namespace

ConnectionPanel::ConnectionPanel(Dialog& dlg, PanelHooks hooks) : dlg_(dlg), hooks_(std::move(hooks)) {
  if (!hooks_.endProgram) hooks_.endProgram = [] { QCoreApplication::exit(0); };
}

void ConnectionPanel::AddHandlers(HandlerTable& table) {
  const std::array<std::pair<const char*, void (ConnectionPanel::*)()>, 8> handlers = {{
      {"OnSelchangeConnType", &ConnectionPanel::OnSelchangeConnType},
      {"OnBtnOpenSerial", &ConnectionPanel::OnBtnOpenSerial},
      {"OnBtnCloseSerial", &ConnectionPanel::OnBtnCloseSerial},
      {"OnBtnNetConnect", &ConnectionPanel::OnBtnNetConnect},
      {"OnBtnNetDisconnect", &ConnectionPanel::OnBtnNetDisconnect},
      {"OnCheckDebugPort", &ConnectionPanel::OnCheckDebugPort},
      {"OnCheckDataPort", &ConnectionPanel::OnCheckDataPort},
      {"OnBtnStartConnectThread", &ConnectionPanel::OnBtnStartConnectThread},
  }};
  for (const auto& [name, handler] : handlers) table[name] = [this, h = handler] { (this->*h)(); };
}

std::string ConnectionPanel::SelectedText(int combo) const {
  return dlg_.Selected(combo) < 0 ? std::string() : dlg_.Text(combo);
}

void ConnectionPanel::Fatal(const std::string& text) {
  AppUi().MessageBox(text);
  hooks_.endProgram();
}

bool ConnectionPanel::EnsureWorkers(const char* commandFailed, const char* scanFailed) {
  switch (hooks_.ensureWorkers()) {
    case WorkerFailure::None:
      return true;
    case WorkerFailure::CommandThread:
      Fatal(commandFailed);
      return false;
    case WorkerFailure::ScanThread:
      Fatal(scanFailed);
      return false;
  }
  return false;
}

void ConnectionPanel::OnSelchangeConnType() {
  const int index = dlg_.Selected(kConnTypeCombo);
  if (index < 0 || index >= int(kLinkTypes.size())) return;
  const LinkTypeRow& row = kLinkTypes[std::size_t(index)];
  if (g_nConnType != row.type) {
    // The buttons follow the state of the link now chosen: "连接" stays disabled while
    // the network link runs and "打开" while the port is open, so a change of type and
    // back never offers to start a link that is up already.
    dlg_.Enable(kSerialOpenButton, row.serial && !AppSerialPort().IsOpen());
    dlg_.Enable(kSerialCloseButton, row.serial);
    dlg_.Enable(kNetConnectButton, !row.serial && !AppNetLink().Running());
    dlg_.Enable(kNetDisconnectButton, !row.serial);
    g_nConnType = row.type;
  }
  // An open port keeps the rate it was opened at, which its (disabled) list shows.
  if (row.baudIndex >= 0 && !AppSerialPort().IsOpen()) dlg_.Select(kBaudCombo, row.baudIndex);
}

void ConnectionPanel::OnBtnOpenSerial() {
  if (AppNetLink().Running()) {
    Log(kDisconnectNetFirstText);
    return;
  }
  switch (PanelOpenSerial(SelectedText(kSerialPortCombo), SelectedText(kBaudCombo))) {
    case PanelResult::Refused:
      return;
    case PanelResult::ThreadFailed:
      Fatal("串口监听理线程启动失败！");
      return;
    case PanelResult::Done:
      break;
  }
  dlg_.Enable(kSerialPortCombo, false);
  dlg_.Enable(kBaudCombo, false);
  if (!EnsureWorkers(kOpenCommandThreadFailedText, kOpenScanThreadFailedText)) return;
  hooks_.clearChart();
  dlg_.Enable(kSerialOpenButton, false);
  dlg_.Enable(kSerialCloseButton, true);
  hooks_.resetTitle();
}

void ConnectionPanel::OnBtnCloseSerial() {
  // The listener is joined before the port is closed (SerialPort::Close).
  g_bExcelRecRun = 0;
  const PanelResult r = PanelCloseSerial();
  dlg_.Enable(kSerialPortCombo, true);
  dlg_.Enable(kBaudCombo, true);
  if (r != PanelResult::Done) return;
  dlg_.Enable(kSerialCloseButton, false);
  dlg_.Enable(kSerialOpenButton, true);
}

bool ConnectionPanel::StartNetwork() {
  if (AppSerialPort().IsOpen()) {
    Log(kCloseSerialFirstText);
    return false;
  }
  // A link that runs is closed and its threads joined before the new one starts.
  const int r = PanelConnect(dlg_.IpAddress(kDeviceIpControl), dlg_.Text(kDataPortEdit),
                             dlg_.Checked(kUseDebugPortCheck), dlg_.Checked(kUseDataPortCheck));
  switch (r) {
    case kNetStarted:
      return true;
    case kNetConnectThreadFailed:
      Fatal("网络监听连接线程启动失败！");
      return false;
    case kNetDebugThreadFailed:
      Fatal("调试端口网络数据接收线程启动失败！");
      return false;
    case kNetDataThreadFailed:
      Fatal("数据端口网络数据接收线程启动失败！");
      return false;
    default:  // refused inputs or no socket: a line says why; nothing was started
      return false;
  }
}

void ConnectionPanel::OnBtnNetConnect() {
  if (!StartNetwork()) return;
  if (!EnsureWorkers(kConnectCommandThreadFailedText, kConnectScanThreadFailedText)) return;
  hooks_.clearChart();
  dlg_.Enable(kNetConnectButton, false);
  hooks_.resetTitle();
}

void ConnectionPanel::OnBtnNetDisconnect() {
  if (AppSerialPort().IsOpen()) {
    // The network link cannot be up beside the port; taking the link down here would
    // leave the open port without its listener.
    Log(kSerialStillOpenText);
    return;
  }
  // Joins the network threads (they close their sockets), so a "连接" right after it
  // starts from a clean link.
  g_bExcelRecRun = 0;
  PanelDisconnect();
  dlg_.Enable(kNetConnectButton, true);
}

void ConnectionPanel::OnCheckDebugPort() { g_bUseDebugPort = dlg_.Checked(kUseDebugPortCheck) ? 1 : 0; }

void ConnectionPanel::OnCheckDataPort() { g_bUseDataPort = dlg_.Checked(kUseDataPortCheck) ? 1 : 0; }

// The hidden "配置" button starts the network link's connection work on the panel's
// inputs; a link that runs already has its connection thread, so nothing is started
// twice.
void ConnectionPanel::OnBtnStartConnectThread() {
  if (AppNetLink().Running()) return;
  StartNetwork();
}

}  // namespace vesko
