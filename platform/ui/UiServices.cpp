/*
 * Provides the program's message boxes and file dialogs in two forms: QtUiServices shows real Qt
 * dialogs, while ScriptedUi answers from queued replies and records each question. Every Qt call
 * goes through OnGuiAndWait, which runs the dialog directly on the GUI thread, or posts it there
 * and blocks the calling worker on a condition variable until the answer or Shutdown comes.
 * QtFileFilter rewrites a pipe-separated desktop filter in Qt's form. AppUi returns the installed
 * services or the process-wide QtUi instance, and UiFileDialogs forwards each call to whatever
 * AppUi returns at that moment.
 */
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <atomic>
#include <memory>

#include "platform/ui/Gui.h"

namespace vesko {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString StartPath(const FileRequest& r) {
  // No folder means the current directory; a default name is joined onto the folder.
  QString dir = r.folder.empty() ? QDir::currentPath() : Q(r.folder);
  return r.defaultName.empty() ? dir : QDir(dir).filePath(Q(r.defaultName));
}

// Keeps empty parts: splitting "a||b" on '|' gives "a", "", "b"; an empty string gives one empty
// part, and a trailing separator gives a trailing empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The window a message box belongs to: the active one; while the program is not the
// active application (a worker's box comes up when the operator is in another program),
// the modal window on top, which waits for the box, so that the box shows over it and
// comes back with it rather than apart from the program.
QWidget* BoxOwner() {
  // When neither window exists this is null and the box has no parent.
  if (QWidget* active = QApplication::activeWindow()) return active;
  return QApplication::activeModalWidget();
}

}  // namespace

MsgResult DefaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    // A Yes/No box has no Cancel, so No stands for no answer.
    case MsgButtons::YesNo: return MsgResult::No;
    default: return MsgResult::Cancel;
  }
}

std::string QtFileFilter(const std::string& filter) {
  std::vector<std::string> parts = Split(filter, '|');
  std::string out;
  // Takes description and pattern parts in pairs; an odd last part is ignored. Example:
  // "Log|*.log;*.txt|All|*.*||" becomes "Log (*.log *.txt);;All (*)".
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // "||" ends the list
    std::string patterns;
    for (std::string p : Split(parts[i + 1], ';')) {
      if (p == "*.*") p = "*";
      if (p.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += p;
    }
    if (!out.empty()) out += ";;";
    // A pair with no usable pattern still gets "*", so it lists every file.
    out += parts[i] + " (" + (patterns.empty() ? "*" : patterns) + ")";
  }
  return out;
}

// ---- Qt ----

template <typename T>
T QtUiServices::OnGuiAndWait(T cancelled, std::function<T()> ask) {
  // On the GUI thread the dialog runs here and now; ModalLoopStarting is called before any dialog
  // runs, on either path.
  if (IsGuiThread()) {
    ModalLoopStarting();
    return ask();
  }
  struct Answer {
    bool done = false;
    T value{};
  };
  // Shared with the posted task, which may still run and write into it after this call has
  // returned on Shutdown.
  auto answer = std::make_shared<Answer>();
  {
    std::lock_guard lock(mutex_);
    // Once shut down, nothing is posted and the caller gets the cancelled value at once.
    if (shutdown_) return cancelled;
  }
  PostToGui([this, answer, ask, cancelled] {
    bool skip;
    {
      std::lock_guard lock(mutex_);
      // Checked again on the GUI thread: a Shutdown between posting and running means the dialog
      // is skipped and the cancelled value is stored.
      skip = shutdown_;
    }
    if (!skip) ModalLoopStarting();
    T value = skip ? cancelled : ask();
    std::lock_guard lock(mutex_);
    answer->value = std::move(value);
    answer->done = true;
    cv_.notify_all();
  });
  std::unique_lock lock(mutex_);
  // Wakes on either the answer or Shutdown, which notifies all waiters; an answer that is already
  // there is returned even after Shutdown.
  cv_.wait(lock, [&] { return answer->done || shutdown_; });
  return answer->done ? answer->value : cancelled;
}

void QtUiServices::Shutdown() {
  std::lock_guard lock(mutex_);
  shutdown_ = true;
  cv_.notify_all();
}

// Wakes nobody and answers nothing; it only lets later calls show dialogs again.
void QtUiServices::Resume() {
  std::lock_guard lock(mutex_);
  shutdown_ = false;
}

MsgResult QtUiServices::ShowMessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                       MsgIcon icon) {
  return OnGuiAndWait<MsgResult>(DefaultAnswer(buttons), [=]() -> MsgResult {
    QMessageBox box(BoxOwner());
    // An empty caption gets the program's name.
    box.setWindowTitle(caption.empty() ? QStringLiteral("Vesko") : Q(caption));
    box.setText(Q(text));
    // Indexed by the MsgIcon value in declaration order, None through Question.
    static const QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                               QMessageBox::Critical, QMessageBox::Question};
    box.setIcon(kIcons[int(icon)]);
    using B = QMessageBox::StandardButton;
    switch (buttons) {
      case MsgButtons::Ok: box.setStandardButtons(B::Ok); break;
      case MsgButtons::OkCancel: box.setStandardButtons(B::Ok | B::Cancel); break;
      case MsgButtons::YesNo: box.setStandardButtons(B::Yes | B::No); break;
      case MsgButtons::YesNoCancel: box.setStandardButtons(B::Yes | B::No | B::Cancel); break;
      case MsgButtons::RetryCancel: box.setStandardButtons(B::Retry | B::Cancel); break;
    }
    switch (box.exec()) {
      case B::Ok: return MsgResult::Ok;
      case B::Yes: return MsgResult::Yes;
      case B::No: return MsgResult::No;
      case B::Retry: return MsgResult::Retry;
      // Cancel and closing the box land here: an OK box answers Ok, the others their default
      // answer.
      default: return buttons == MsgButtons::Ok ? MsgResult::Ok : DefaultAnswer(buttons);
    }
  });
}

std::string QtUiServices::OpenFile(const FileRequest& r) {
  return OnGuiAndWait<std::string>({}, [r] {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(r.title), StartPath(r), Q(QtFileFilter(r.filter)))
        .toStdString();
  });
}

std::vector<std::string> QtUiServices::OpenFiles(const FileRequest& r) {
  return OnGuiAndWait<std::vector<std::string>>({}, [r] {
    std::vector<std::string> paths;
    for (const QString& p : QFileDialog::getOpenFileNames(QApplication::activeWindow(), Q(r.title), StartPath(r),
                                                          Q(QtFileFilter(r.filter))))
      if (!p.isEmpty()) paths.push_back(p.toStdString());
    return paths;
  });
}

std::string QtUiServices::SaveFile(const FileRequest& r) {
  return OnGuiAndWait<std::string>({}, [r] {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(r.title), StartPath(r), Q(QtFileFilter(r.filter)))
        .toStdString();
  });
}

std::string QtUiServices::BrowseFolder(const std::string& title) {
  return OnGuiAndWait<std::string>({}, [title] {
    std::string dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title)).toStdString();
    // A chosen folder always ends in '/'; a cancelled dialog stays empty.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
  });
}

// ---- scripted ----

void ScriptedUi::QueueAnswer(MsgResult answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedUi::QueuePath(std::string path) {
  std::lock_guard lock(mutex_);
  paths_.push_back(std::move(path));
}

void ScriptedUi::QueuePaths(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  pathLists_.push_back(std::move(paths));
}

std::vector<ScriptedUi::Question> ScriptedUi::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

// The question is recorded before answering; with no queued answer the box gives its default
// answer.
MsgResult ScriptedUi::ShowMessageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon) {
  std::lock_guard lock(mutex_);
  asked_.push_back(Question{"message", text, caption, buttons, {}});
  if (answers_.empty()) return DefaultAnswer(buttons);
  MsgResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::string ScriptedUi::NextPath(const char* kind, const FileRequest& request) {
  std::lock_guard lock(mutex_);
  // File questions reuse the message fields: text holds the title, caption the filter, and buttons
  // is always Ok.
  asked_.push_back(Question{kind, request.title, request.filter, MsgButtons::Ok, request.folder});
  if (paths_.empty()) return {};
  std::string path = std::move(paths_.front());
  paths_.pop_front();
  return path;
}

std::string ScriptedUi::OpenFile(const FileRequest& request) { return NextPath("open", request); }
std::string ScriptedUi::SaveFile(const FileRequest& request) { return NextPath("save", request); }
// OpenFile, SaveFile and BrowseFolder share one path queue, so queued paths are consumed in the
// order the questions come, whatever their kind.
std::string ScriptedUi::BrowseFolder(const std::string& title) { return NextPath("folder", FileRequest{{}, title, {}, {}}); }

std::vector<std::string> ScriptedUi::OpenFiles(const FileRequest& request) {
  std::lock_guard lock(mutex_);
  asked_.push_back(Question{"openMany", request.title, request.filter, MsgButtons::Ok, request.folder});
  // OpenFiles takes from its own queue of lists; with none queued it returns an empty list.
  if (pathLists_.empty()) return {};
  std::vector<std::string> paths = std::move(pathLists_.front());
  pathLists_.pop_front();
  return paths;
}

// ---- the process's services ----

QtUiServices& QtUi() {
  static QtUiServices* services = new QtUiServices;  // never destroyed: workers may wait on it
  return *services;
}

namespace {
// Atomic so one thread can install services while workers read them.
std::atomic<UiServices*> g_appUi{nullptr};
}

UiServices& AppUi() {
  UiServices* s = g_appUi.load();
  // With none installed, or after SetAppUi(nullptr), the Qt services answer.
  return s ? *s : QtUi();
}

void SetAppUi(UiServices* services) { g_appUi.store(services); }

FileDialogs& UiFileDialogs() {
  struct Forward : FileDialogs {
    std::string OpenFile(const FileRequest& r) override { return AppUi().OpenFile(r); }
    std::vector<std::string> OpenFiles(const FileRequest& r) override { return AppUi().OpenFiles(r); }
    std::string SaveFile(const FileRequest& r) override { return AppUi().SaveFile(r); }
    std::string BrowseFolder(const std::string& title) override { return AppUi().BrowseFolder(title); }
  };
  // A single forwarder that looks up AppUi() on every call, so services installed later take
  // effect without reinstalling it.
  static Forward dialogs;
  return dialogs;
}

}  // namespace vesko
