#include "zones/ui/DealSecDlg.h"

#include <QLabel>
#include <QWidget>

#include "link/SendPath.h"
#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "platform/ui/Gui.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/FactoryZoneReplies.h"
#include "zones/ZoneDialogTemplate.h"
#include "zones/ui/ZoneCanvas.h"

namespace vesko {

using namespace zones;

CDealSecDlg* g_pDealSecDlg = nullptr;

namespace {

constexpr int kEditorTimer = 0;
constexpr int kEditorTimerMs = 100;

}  // namespace

class CDealSecDlg::Controls : public ZoneControls {
 public:
  explicit Controls(Dialog& d) : d_(d) {}
  std::string Text(int id) const override { return d_.Text(id); }
  int Selected(int id) const override { return d_.Selected(id); }
  void SetText(int id, const std::string& text) override {
    // The log pane ("清空") is emptied after the replies logged into it before, as the
    // other dialogs' panes are: one still on its way to the window would come after it.
    if (d_.LogPane(id)) return ClearLogPane(d_.Id(), id, text);
    d_.SetText(id, text);
  }
  void Select(int id, int index) override { d_.Select(id, index); }
  void Enable(int id, bool enabled) override { d_.Enable(id, enabled); }
  void Show(int id, bool visible) override { d_.Show(id, visible); }
  void Focus(int id) override {
    if (QWidget* w = d_.Control(id)) w->setFocus();
  }
  int Position(int id) const override { return d_.Position(id); }

 private:
  Dialog& d_;
};

class CDealSecDlg::Notifier : public ZoneNotifier {
 public:
  explicit Notifier(CDealSecDlg& d) : d_(d) {}
  void MessageBox(const std::string& text) override { AppUi().MessageBox(text); }
  void Log(const std::string& text) override { d_.AppendLog(text); }

 private:
  CDealSecDlg& d_;
};

CDealSecDlg::CDealSecDlg()
    : Dialog(ZoneDialogTemplate()),
      canvas_(new ZoneCanvas(this)),
      controls_(std::make_unique<Controls>(*this)),
      notifier_(std::make_unique<Notifier>(*this)) {
  editor_ = std::make_unique<ZoneEditor>(ZoneState(), *canvas_, *notifier_, *controls_,
                                         [](const std::vector<uint8_t>& frame) {
                                           return SendFrame(frame.data(), uint32_t(frame.size()));
                                         });
  canvas_->lower();
  ZoneEditor& e = *editor_;
  using P = Pointer;
  OnPointer(P::Move, [this, &e](int x, int y, int) { Act([&] { e.OnMouseMove(x, y); }); });
  OnPointer(P::Wheel, [this, &e](int, int, int delta) { Act([&] { e.OnMouseWheel(delta); }); });
  OnPointer(P::LeftUp, [this, &e](int x, int y, int) { Act([&] { e.OnLButtonUp(x, y); }); });
  OnPointer(P::RightUp, [this, &e](int x, int y, int) { Act([&] { e.OnRButtonUp(x, y); }); });
  // Button presses are taken and do nothing.
  OnPointer(P::LeftDown, [](int, int, int) {});
  OnPointer(P::RightDown, [](int, int, int) {});
  const auto bind = [this](Event event, int id, void (ZoneEditor::*handler)()) {
    Map(event, id, [this, handler] { Act([&] { (editor_.get()->*handler)(); }); });
  };
  bind(Event::Clicked, ctl::kBtnSet, &ZoneEditor::OnBnClickedSet);
  bind(Event::SelChange, ctl::kComboShape, &ZoneEditor::OnSelchangeShape);
  bind(Event::Clicked, ctl::kBtnQuery, &ZoneEditor::OnBnClickedQuery);
  bind(Event::Clicked, ctl::kBtnDisable, &ZoneEditor::OnBnClickedDisable);
  bind(Event::Clicked, ctl::kBtnEnable, &ZoneEditor::OnBnClickedEnable);
  bind(Event::Clicked, ctl::kBtnClearLog, &ZoneEditor::OnBnClickedClearLog);
  bind(Event::Clicked, ctl::kBtnResetCounts, &ZoneEditor::OnBnClickedResetCounts);
  bind(Event::Clicked, ctl::kBtnUndo, &ZoneEditor::OnBnClickedUndo);
  bind(Event::Clicked, ctl::kBtnResend, &ZoneEditor::OnBnClickedResend);
  bind(Event::Clicked, ctl::kBtnClearRedraw, &ZoneEditor::OnBnClickedClearRedraw);
  bind(Event::CustomDraw, ctl::kSliderZoom, &ZoneEditor::OnCustomdrawZoomSlider);
  bind(Event::ReleasedCapture, ctl::kSliderZoom, &ZoneEditor::OnReleasedcaptureZoomSlider);
}

CDealSecDlg::~CDealSecDlg() {
  if (g_pDealSecDlg == this) g_pDealSecDlg = nullptr;
}

bool CDealSecDlg::OnInitDialog() {
  if (auto* hint = ControlAs<QLabel>(ctl::kStaticHint)) hint->setStyleSheet("color: rgb(255, 0, 0);");
  SetTimer(kEditorTimer, kEditorTimerMs);
  editor_->OnInitDialog();
  g_pDealSecDlg = this;
  replies_.clear();
  // The command-reply thread hands each zone query reply over as a copy posted here;
  // the editor is looked up when it arrives, so a reply for a closed editor is dropped.
  SetZoneReplyReceiver([](std::vector<uint8_t> frame) {
    PostToGui([frame = std::move(frame)]() mutable {
      if (auto* dlg = qobject_cast<CDealSecDlg*>(Dialog::Find(kZoneDlg))) dlg->OnZoneQueryReply(std::move(frame));
    });
  });
  editor_->OnPaint();
  return true;
}

void CDealSecDlg::OnZoneQueryReply(std::vector<uint8_t> reply) {
  replies_.push_back(std::move(reply));
  Act([] {});
}

void CDealSecDlg::Act(const std::function<void()>& action) {
  if (handling_) return action();  // the step under way takes the replies waiting after it
  handling_ = true;
  action();
  while (!replies_.empty() && IsOpen()) {
    std::vector<uint8_t> next = std::move(replies_.front());
    replies_.pop_front();
    editor_->OnZoneQueryReply(next);
  }
  handling_ = false;
}

void CDealSecDlg::AppendLog(const std::string& text) { UiLog().WriteTo(Id(), ctl::kLogPane, text); }

void CDealSecDlg::Leave() {
  if (g_pDealSecDlg == this) g_pDealSecDlg = nullptr;
  replies_.clear();
}

void CDealSecDlg::OnCancel() {
  Leave();
  EndDialog(kIdCancel);
}

void CDealSecDlg::OnClose() {
  KillTimer(kEditorTimer);
  editor_->OnClose();
  OnCancel();
}

void OpenZoneEditor() {
  // One editor at a time: asked again while one shows (its launcher reached under it),
  // that one stays. A second over it would take its place for replies and writes, and
  // on closing leave the first reaching none of its own controls.
  if (Dialog::Find(kZoneDlg)) return;
  ZoneState().bFirstPaintDone = false;
  CDealSecDlg dlg;
  dlg.DoModal();
}

}  // namespace vesko
