#include "console/VeskoDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "console/AboutDlg.h"
#include "platform/Controls.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/Shared.h"

namespace vesko {

std::atomic<unsigned> g_uMsgAlarming{0};

namespace {
constexpr int kBtnExit = 1004;
constexpr int kBtnClearLog = 1041;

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
}  // namespace

int CVeskoDlg::AbandonedThreadsRunning() {
  int n = 0;
  for (const Abandoned& a : AbandonedThreads()) n += a.thread->Running() ? 1 : 0;
  return n;
}

DialogTemplate MinimalMainTemplate() {
  DialogTemplate t;
  t.id = kMainDlg;
  t.caption = "北京澜拓维科技有限公司";
  t.width = 789;
  t.height = 423;
  ControlTemplate pane{kMainLogPane, ControlKind::RichEdit, "", {}, {447, 8, 335, 217}};
  pane.readOnly = true;
  pane.multiLine = true;
  t.controls = {
      pane,
      {kBtnClearLog, ControlKind::Button, "清列表框", {}, {675, 351, 48, 19}},
      {kBtnExit, ControlKind::Button, "退出", {}, {700, 391, 60, 19}},
  };
  return t;
}

CVeskoDlg::CVeskoDlg() : CVeskoDlg(Options{}) {}

CVeskoDlg::CVeskoDlg(Options options) : Dialog(MinimalMainTemplate()), options_(std::move(options)) {
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
  MapRows<CVeskoDlg>(this, {
                               {Event::Click, kMainLogPane, &CVeskoDlg::OnClearLog},
                               {Event::DblClick, kMainLogPane, &CVeskoDlg::OnClearLog},
                               {Event::Clicked, kBtnExit, &CVeskoDlg::OnBtnExit},
                               {Event::Clicked, kBtnClearLog, &CVeskoDlg::OnBtnClearLog},
                           });
}

CVeskoDlg::~CVeskoDlg() {
  if (!shutDown_ && (IsOpen() || commandThread_)) Shutdown();
}

bool CVeskoDlg::OnInitDialog() {
  shutDown_ = false;
  QtUi().Resume();
  SetAppLog(&UiLog());
  SetAppControls(&UiControls());
  AppendLog(kLogBanner);

  replyContext_ = std::make_unique<ReplyContext>(UiLog(), UiControls());
  commandThread_ = std::make_unique<CommandReplyThread>(g_ReplyQueue, *replyContext_, g_bCmdThreadRun,
                                                        CommandReplyThread::Options{options_.replyPause, options_.decode});
  try {
    commandThread_->Start();
  } catch (const std::system_error&) {
    AppUi().MessageBox("\n命令处理线程启动失败\n");
    g_bCmdThreadRun.store(0);
    Shutdown();
    return false;
  }

  g_uMsgAlarming.store(RegisterWindowMessage("ALARMING"));
  // The temperature alarm has no visible effect.
  OnMessage(g_uMsgAlarming.load(), [](uintptr_t, intptr_t) { return intptr_t(0); });
  return true;
}

void CVeskoDlg::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  g_bWaveThreadRun.store(0);
  // A worker waiting for a message box must not keep us waiting for it.
  QtUi().Shutdown();
  if (commandThread_ && !commandThread_->StopFor(options_.stopTimeout)) {
    // Still decoding: let it finish on its own with its context; nothing it uses goes away.
    std::fputs("vesko: the command-reply thread did not end in time\n", stderr);
    AbandonedThreads().push_back(Abandoned{std::move(replyContext_), std::move(commandThread_)});
  }
  commandThread_.reset();
  replyContext_.reset();
  UiLog().Flush();  // the thread's last line
  SetAppLog(nullptr);
  SetAppControls(nullptr);
  EndDialog(kIdCancel);
}

std::string CVeskoDlg::LogText() const {
  QPlainTextEdit* pane = LogPane(kMainLogPane);
  return pane ? pane->toPlainText().toStdString() : std::string();
}

void CVeskoDlg::OnClearLog() { ClearLogPane(Id(), kMainLogPane); }

void CVeskoDlg::OnBtnClearLog() { ClearLogPane(Id(), kMainLogPane, kLogBanner); }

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
