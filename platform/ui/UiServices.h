// Message boxes and file dialogs, behind an interface so that tests answer them.
//
// Handlers call AppUi().MessageBox(...) etc. The Qt implementation may be called from
// any thread: off the GUI thread it shows the box on the GUI thread and waits for the
// answer (or for Shutdown(), which answers every waiting and later call with Cancel or
// nothing). ScriptedUi answers from queues, records every question and never blocks.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileDialogs.h"

class QWidget;

namespace vesko {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
// The numbers the desktop gives the answers (IDOK ...).
enum class MsgResult { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// The file dialogs' requests and calls are those of platform/FileDialogs.h.
class UiServices : public FileDialogs {
 public:
  // An empty caption means the program's name.
  MsgResult MessageBox(const std::string& text, const std::string& caption = {}, MsgButtons buttons = MsgButtons::Ok,
                       MsgIcon icon = MsgIcon::None) {
    return ShowMessageBox(text, caption, buttons, icon);
  }

 protected:
  virtual MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                   MsgIcon icon) = 0;
};

// The answer a box gives when nobody answers it: Ok for an OK box, else Cancel (No for Yes/No).
MsgResult DefaultAnswer(MsgButtons buttons);

// The desktop's filter written as Qt's: "All Files(*.*) (*)" ... joined by ";;".
// "*.*" becomes "*", since names without a dot are files too.
std::string QtFileFilter(const std::string& filter);

class QtUiServices : public UiServices {
 public:
  std::string OpenFile(const FileRequest& request) override;
  std::vector<std::string> OpenFiles(const FileRequest& request) override;
  std::string SaveFile(const FileRequest& request) override;
  std::string BrowseFolder(const std::string& title) override;
  // From now on no box or dialog is shown for a worker; the ones it waits on are answered
  // as cancelled. For the end of the program, so that no worker waits for the GUI.
  void Shutdown();
  // Shows boxes for workers again (a new main dialog).
  void Resume();

 protected:
  MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                           MsgIcon icon) override;

 private:
  template <typename T>
  T OnGuiAndWait(T cancelled, std::function<T()> ask);
  std::mutex mutex_;
  std::condition_variable cv_;
  bool shutdown_ = false;
};

class ScriptedUi : public UiServices {
 public:
  struct Question {
    std::string kind;  // "message", "open", "openMany", "save", "folder"
    std::string text;  // message text, or the request's title
    std::string caption;  // message caption, or the request's filter
    MsgButtons buttons = MsgButtons::Ok;
    std::string folder;  // where a file dialog opens
  };
  void QueueAnswer(MsgResult answer);
  void QueuePath(std::string path);                // for OpenFile, SaveFile, BrowseFolder
  void QueuePaths(std::vector<std::string> paths);  // for OpenFiles
  std::vector<Question> Asked() const;

  std::string OpenFile(const FileRequest& request) override;
  std::vector<std::string> OpenFiles(const FileRequest& request) override;
  std::string SaveFile(const FileRequest& request) override;
  std::string BrowseFolder(const std::string& title) override;

 protected:
  MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                           MsgIcon icon) override;

 private:
  std::string NextPath(const char* kind, const FileRequest& request);
  mutable std::mutex mutex_;
  std::deque<MsgResult> answers_;
  std::deque<std::string> paths_;
  std::deque<std::vector<std::string>> pathLists_;
  std::vector<Question> asked_;
};

// The services of the process: a QtUiServices until another is installed.
UiServices& AppUi();
void SetAppUi(UiServices* services);  // null: back to the Qt one
QtUiServices& QtUi();
// File dialogs that ask whatever AppUi() is at the time of the call; the main window
// installs them as AppFileDialogs() for the Qt-free code.
FileDialogs& UiFileDialogs();

}  // namespace vesko
