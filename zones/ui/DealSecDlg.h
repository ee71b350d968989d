// The zone editor's window: its template, the canvas, and the routing of every event to
// the editor (zones/ZoneEditor.h), which does the work. A zone query reply handed over
// by the command-reply thread arrives here as a copy posted to the GUI thread. Replies
// and the operator's actions are handled one at a time: a message box of one runs a
// nested loop, in which a reply waits for the step under way to end.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Dialog.h"
#include "zones/ZoneEditor.h"

namespace vesko {

namespace zones {
class ZoneCanvas;
}

class CDealSecDlg : public Dialog {
  Q_OBJECT

 public:
  CDealSecDlg();
  ~CDealSecDlg() override;

  // Appends to the editor's log pane and scrolls to the end. GUI thread.
  void AppendLog(const std::string& text);
  // Takes a reply copy; replies queue while a reply or an operator's action is handled.
  void OnZoneQueryReply(std::vector<uint8_t> reply);

  zones::ZoneEditor& Editor() { return *editor_; }
  zones::ZoneCanvas& Canvas() { return *canvas_; }

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(int id) override {}

 private:
  class Controls;
  class Notifier;
  void Leave();
  // Runs one step of the editor: an operator's action, or the replies waiting. A reply
  // that comes while a step runs (inside a message box it shows) waits until it has ended.
  void Act(const std::function<void()>& action);

  zones::ZoneCanvas* canvas_;
  std::unique_ptr<Controls> controls_;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<zones::ZoneEditor> editor_;
  std::deque<std::vector<uint8_t>> replies_;
  bool handling_ = false;
};

// The open zone editor, or null. GUI thread.
extern CDealSecDlg* g_pDealSecDlg;

// The main window's "操作" (1419): the editor, modal, without a parent. It does not
// ask for a link. Nothing happens while an editor is open already.
void OpenZoneEditor();

}  // namespace vesko
