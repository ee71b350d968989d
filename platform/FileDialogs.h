// The desktop's file dialogs as the Qt-free code asks for them: open one or several
// files, save a file, choose a folder. The window layer installs the real dialogs at
// start-up; until then, and after the end, every dialog answers as cancelled.
#pragma once

#include <string>
#include <vector>

namespace vesko {

// A file dialog's request. The filter is written the desktop's way, pairs of
// description and patterns separated by '|': "All Files(*.*)|*.*|(*.kpt)|*.kpt||";
// empty means every file. "*.*" matches names without a dot too.
struct FileRequest {
  std::string filter;
  std::string title;
  std::string folder;       // where it opens; empty: the current folder
  std::string defaultName;  // file name filled in
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Full paths; "" or an empty list when cancelled.
  virtual std::string OpenFile(const FileRequest& request) = 0;
  // The chosen files in the order the dialog gives them.
  virtual std::vector<std::string> OpenFiles(const FileRequest& request) = 0;
  virtual std::string SaveFile(const FileRequest& request) = 0;  // asks before overwriting
  // A folder, ending in '/'; "" when cancelled.
  virtual std::string BrowseFolder(const std::string& title) = 0;
};

// Every dialog cancelled.
class NullFileDialogs : public FileDialogs {
 public:
  std::string OpenFile(const FileRequest&) override { return {}; }
  std::vector<std::string> OpenFiles(const FileRequest&) override { return {}; }
  std::string SaveFile(const FileRequest&) override { return {}; }
  std::string BrowseFolder(const std::string&) override { return {}; }
};

// The dialogs of the process; null puts the cancelling ones back.
FileDialogs& AppFileDialogs();
void SetAppFileDialogs(FileDialogs* dialogs);

}  // namespace vesko
