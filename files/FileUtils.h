// The console's toolbox for the file system: one file (optionally with a buffered
// archive over it) opened below the program's folder with the missing folders made on
// the way, raw file access, keys of profile (INI) files, folder creation, path helpers,
// the desktop's file dialogs and the folder browser.
//
// Names may use "\" or "/" between folders; the files are made with "/". A name given
// as relative is appended to the program's folder (the folder of the executable, with
// its trailing "/"); otherwise it is used as it is.
//
// Failures are reported: an open that fails leaves nothing open and returns false, and
// every later write is refused until a file is opened. One object is used by one thread
// at a time; its owner locks around it when several threads share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesko {

class FileUtils {
 public:
  // The program's own executable (from /proc/self/exe) and its folder.
  FileUtils();
  // The same over another folder, for tests and for a data folder elsewhere: appDir is
  // taken as the program's folder ("/" is added when it lacks one).
  explicit FileUtils(std::string appDir);
  virtual ~FileUtils();
  FileUtils(const FileUtils&) = delete;
  FileUtils& operator=(const FileUtils&) = delete;

  // ---- the open file ----
  // Whatever is open is closed first. Writing: the name's missing folders are made
  // (its own parents, below the program's folder for a relative name);
  // with append set an existing file is kept and written at its end, else it is
  // created or emptied.
  bool OpenArchiveForWrite(const std::string& name, bool relative, bool append);
  // Writing to a file made by this call only: false, with errno EEXIST, when anything
  // already has the name (a file another writer has just made, a link), which is left
  // as it is.
  bool CreateArchiveForWrite(const std::string& name, bool relative);
  bool OpenFileForWrite(const std::string& name, bool relative, bool append);
  // Reading through an archive; a missing file is created empty (no folders are made).
  bool OpenArchiveForRead(const std::string& name, bool relative);

  // Every byte reaches the file before the call returns; false when no archive is open
  // for writing or not every byte could be written (a full disk, say).
  bool WriteArchive(const void* bytes, std::size_t count);
  // Up to count bytes; the number read (0 at the end, without an archive, or on error).
  std::size_t ReadArchive(void* buffer, std::size_t count);
  // Straight to the file; false when no file is open or not every byte was written.
  bool WriteToFile(const void* bytes, std::size_t count);
  // Length of the open file in bytes, -1 when none is open.
  int64_t GetFileLength() const;
  // Moves the file position (origin SEEK_SET, SEEK_CUR or SEEK_END); the archive's
  // bytes are written at the old position first. 0, or -1 without a file or on failure.
  int SeekFile(int64_t offset, int origin);
  // Closes the archive and its file; nothing without an archive. False when the last
  // bytes or the close failed.
  bool CloseArchive();
  // Closes the open file (and an archive over it).
  bool CloseFile();
  bool IsOpen() const { return fd_ >= 0; }

  // ---- folders and files ----
  // For a relative path: every folder part of it that has no dot in its name, made in
  // turn below the program's folder (the last part, a file name with an extension, is
  // left out; leading "\" are dropped too). For an absolute path (one that starts with
  // "/"): its own parent folders. False when the path has no
  // folder part; a folder that cannot be made shows in the open that follows.
  bool CreateDirs(const std::string& path) const;
  static bool DirExists(const std::string& path);
  // Files and folders alike.
  bool FileExists(const std::string& name, bool relative) const;
  // False when the file does not exist, else whether it was removed.
  bool RemoveFile(const std::string& name, bool relative) const;
  // False when the source does not exist, else whether it was copied; the target's
  // folders are made first. With relative set both names are relative.
  bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists, bool relative) const;

  // Empties the list, then appends every non-empty run of text between separator
  // characters that does not contain excluded (an empty excluded excludes nothing).
  static void SplitString(const std::string& text, std::vector<std::string>& list, const std::string& separators,
                          const std::string& excluded);

  std::string GetAppDir() const { return appDir_; }
  std::string GetExePath() const { return exePath_; }

  // ---- profile (INI) files, in the program's folder ----
  // Sections and keys match without regard to case; values are trimmed and a pair of
  // quotes around one is taken off. A write rewrites the file whole (through a
  // temporary file beside it), keeping every other line; a file that is there but
  // cannot be read is not written.
  // WriteProfileInt makes the file's folders; WriteProfileString does not. A write with a
  // line break in it, a key that starts with "[" or ";" or holds "=", or a section with
  // "]" is refused. Blanks around a section's or key's name are no part of it.
  bool WriteProfileInt(const std::string& section, const std::string& key, int value, const std::string& file) const;
  int GetProfileInt(const std::string& section, const std::string& key, int defaultValue,
                    const std::string& file) const;
  bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& file) const;
  std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& file) const;

  // ---- path helpers ----
  // The text after the last "\" or "/"; "" when there is none or it is the first character.
  static std::string GetFileName(const std::string& path);
  // The text from the last dot on, dot included; "" when there is none or it is the
  // first character.
  static std::string GetFileExt(const std::string& path);
  // "\" made "/".
  static std::string Normalize(const std::string& name);

  // ---- dialogs (through AppFileDialogs()) ----
  // A null filter means "所有文件 (*.*)|*.*||". The chosen path, or "" when cancelled.
  static std::string SelectFile(bool open, const char* filter, const std::string& title, const std::string& folder,
                                const std::string& defaultName);
  // Empties the list and fills it with the chosen paths in the dialog's order.
  static void SelectFiles(std::vector<std::string>& list, const char* filter, const std::string& title,
                          const std::string& folder);
  // The chosen folder ending in "/", or "".
  static std::string BrowseForFolder(const std::string& title);
  // "%d.%d.%d.%d" of an executable's version resource. Linux executables carry none,
  // so this is always "".
  static std::string GetFileVersion(const std::string& fileName);

  // The folder the program keeps its data below (recordings go into data/原始/ there):
  // the program's folder when it can be written, else the user's data folder
  // ($XDG_DATA_HOME/vesko/, or ~/.local/share/vesko/). Ends in "/".
  static std::string GetDataDir();
  // The same for another program folder.
  static std::string DataDirFor(const std::string& appDir);

  static constexpr const char* kDefaultFilter = "所有文件 (*.*)|*.*||";
  static constexpr std::size_t kArchiveBuffer = 4096;

 private:
  std::string Resolve(const std::string& name, bool relative) const;
  // The folders a file about to be written needs.
  void MakeFoldersFor(const std::string& name, bool relative) const;
  bool OpenForWrite(const std::string& name, bool relative, bool append);
  bool FlushArchive();
  bool WriteAll(const void* bytes, std::size_t count);

  struct Archive {
    bool storing = false;
    std::vector<uint8_t> buffer;  // loading: bytes read ahead of the caller
    std::size_t pos = 0, end = 0;
  };

  std::string appDir_;
  std::string exePath_;
  int fd_ = -1;
  std::unique_ptr<Archive> archive_;
};

}  // namespace vesko
