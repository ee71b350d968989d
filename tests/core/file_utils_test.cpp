// The file toolbox on real files in a temporary folder: folder creation, path helpers,
// opening and writing with failures reported, profile keys, the data folder and the
// file dialogs through the platform's seam.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/FileUtils.h"
#include "platform/FileDialogs.h"
#include "tests/core/TempDir.h"

namespace vesko {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(FileUtils, KnowsItsExecutableAndFolder) {
  FileUtils f;
  EXPECT_EQ(f.GetExePath(), fs::read_symlink("/proc/self/exe").string());
  const std::string dir = f.GetAppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir + fs::path(f.GetExePath()).filename().string(), f.GetExePath());
}

TEST(FileUtils, CreateDirs) {
  struct Case {
    const char* path;
    bool result;
    std::vector<const char*> made;  // below the program's folder
    std::vector<const char*> notMade;
  } cases[] = {
      {"data\\原始\\LMS_V1_x_001.kpt", true, {"data", "data/原始"}, {}},
      {"data/原始/x.kpt", true, {"data/原始"}, {}},
      // A folder with a dot in its name is left out, the ones after it go right below.
      {"a.b\\c\\f.txt", true, {"c"}, {"a.b"}},
      {"f.txt", false, {}, {"f.txt"}},
      {"", false, {}, {}},
      {"\\\\x\\\\y\\f.ini", true, {"x", "x/y"}, {}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    FileUtils f(tmp.Dir());
    EXPECT_EQ(f.CreateDirs(c.path), c.result) << c.path;
    for (const char* d : c.made) EXPECT_TRUE(fs::is_directory(tmp / d)) << c.path << ": " << d;
    for (const char* d : c.notMade) EXPECT_FALSE(fs::exists(tmp / d)) << c.path << ": " << d;
  }
  // An absolute name gets its own parents, not copies below the program's folder.
  TempDir app, elsewhere;
  FileUtils f(app.Dir());
  EXPECT_TRUE(f.CreateDirs(elsewhere.Dir() + "p.q/r/file.kpt"));
  EXPECT_TRUE(fs::is_directory(elsewhere / "p.q/r"));
  EXPECT_TRUE(fs::is_empty(app.Dir()));
  EXPECT_FALSE(f.CreateDirs("/file.kpt"));
}

TEST(FileUtils, GetFileNameAndExt) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"data\\原始\\LMS_V1_001.kpt", "LMS_V1_001.kpt", ".kpt"},
      {"/home/u/rec.tar.gz", "rec.tar.gz", ".gz"},
      {"rec.kpt", "", ".kpt"},           // no folder part
      {"\\rec.kpt", "", ".kpt"},         // the only backslash is the first character
      {"/rec", "", ""},
      {".hidden", "", ""},               // the only dot is the first character
      {"folder.d\\file", "file", ".d\\file"},  // a dot in a folder counts when the name has none
      {"", "", ""},
      {"a/b/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileUtils::GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(FileUtils::GetFileExt(c.path), c.ext) << c.path;
  }
}

TEST(FileUtils, SplitString) {
  struct Case {
    const char* text;
    const char* seps;
    const char* excluded;
    std::vector<std::string> parts;
  } cases[] = {
      {"data\\原始\\x.kpt", "\\", ".", {"data", "原始"}},
      {"\\\\a\\\\b\\", "\\", ".", {"a", "b"}},
      {"a,b;c", ",;", "", {"a", "b", "c"}},
      {"one two", ",", "", {"one two"}},
      {"key=1;skip=2;k=3", ";", "skip", {"key=1", "k=3"}},
      {"", ",", "", {}},
      {",,,", ",", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list{"stale"};
    FileUtils::SplitString(c.text, list, c.seps, c.excluded);
    EXPECT_EQ(list, c.parts) << c.text;
  }
}

TEST(FileUtils, WritingAppendsOrEmptiesAndEveryByteReachesTheFileAtOnce) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  // Append on a missing file makes it, with its folders.
  ASSERT_TRUE(f.OpenArchiveForWrite("data/log.bin", true, true));
  ASSERT_TRUE(f.WriteArchive("abc", 3));
  EXPECT_EQ(ReadAll(tmp / "data/log.bin"), "abc");  // before any close
  EXPECT_TRUE(f.CloseArchive());
  ASSERT_TRUE(f.OpenArchiveForWrite("data\\log.bin", true, true));
  ASSERT_TRUE(f.WriteArchive("de", 2));
  EXPECT_EQ(f.GetFileLength(), 5);
  f.CloseArchive();
  EXPECT_EQ(ReadAll(tmp / "data/log.bin"), "abcde");
  // Without append an existing file is emptied; the raw file writes straight through.
  ASSERT_TRUE(f.OpenFileForWrite(tmp.Dir() + "data/log.bin", false, false));
  EXPECT_EQ(f.GetFileLength(), 0);
  EXPECT_TRUE(f.WriteToFile("xy", 2));
  EXPECT_FALSE(f.WriteArchive("no", 2));  // no archive over a raw file
  EXPECT_TRUE(f.CloseFile());
  EXPECT_EQ(ReadAll(tmp / "data/log.bin"), "xy");
  EXPECT_FALSE(f.WriteToFile("late", 4));
  EXPECT_EQ(f.GetFileLength(), -1);
}

TEST(FileUtils, AnUnopenablePathFailsAndLaterWritesAreRefused) {
  TempDir tmp;
  std::ofstream(tmp / "plain") << "a file, not a folder";
  for (bool archive : {true, false}) {
    FileUtils f(tmp.Dir());
    const bool opened = archive ? f.OpenArchiveForWrite("plain/inside/x.kpt", true, false)
                                : f.OpenFileForWrite(tmp.Dir() + "plain/x.kpt", false, true);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.WriteArchive("x", 1));
    EXPECT_FALSE(f.WriteToFile("x", 1));
    EXPECT_EQ(f.GetFileLength(), -1);
    EXPECT_EQ(f.SeekFile(0, SEEK_SET), -1);
  }
  // A file opened earlier is closed by the failed open, not written on.
  FileUtils f(tmp.Dir());
  ASSERT_TRUE(f.OpenArchiveForWrite("ok.bin", true, false));
  EXPECT_FALSE(f.OpenArchiveForWrite("plain/x.kpt", true, false));
  EXPECT_FALSE(f.WriteArchive("x", 1));
  EXPECT_EQ(ReadAll(tmp / "ok.bin"), "");
}

// A file is opened where its name says, whatever the name looks like: the folders of a
// relative name are its own folders, not every part without a dot (which made a folder
// in the place of a file without an extension and left out a folder with a dot).
TEST(FileUtils, RelativeNamesAreOpenedInTheirOwnFolders) {
  for (const char* name : {"README", "data/README", "data\\原始\\LMS_V1_x_001.kpt", "v1.2/rec.kpt", "a.b\\c\\f.txt"}) {
    SCOPED_TRACE(name);
    TempDir tmp;
    const fs::path file = tmp / FileUtils::Normalize(name);
    FileUtils f(tmp.Dir());
    ASSERT_TRUE(f.OpenArchiveForWrite(name, true, false));
    ASSERT_TRUE(f.WriteArchive("frame", 5));
    f.CloseArchive();
    EXPECT_EQ(ReadAll(file), "frame");
    ASSERT_TRUE(f.OpenFileForWrite(name, true, true));
    ASSERT_TRUE(f.WriteToFile("s", 1));
    f.CloseFile();
    EXPECT_EQ(ReadAll(file), "frames");
    EXPECT_TRUE(f.CopyFileTo(name, std::string("copy/") + name, true, true));
    EXPECT_EQ(ReadAll(tmp / "copy" / FileUtils::Normalize(name)), "frames");
    ASSERT_TRUE(f.WriteProfileInt("net", "port", 4001, std::string("cfg/") + name));
    EXPECT_EQ(f.GetProfileInt("net", "port", 0, std::string("cfg/") + name), 4001);
  }
}

TEST(FileUtils, AFullDiskFailsTheWrite) {
  FileUtils f("/");
  ASSERT_TRUE(f.OpenArchiveForWrite("/dev/full", false, false));
  EXPECT_FALSE(f.WriteArchive("frame", 5));
  ASSERT_TRUE(f.OpenFileForWrite("/dev/full", false, false));
  EXPECT_FALSE(f.WriteToFile("frame", 5));
}

TEST(FileUtils, OpeningAgainClosesWhatIsOpen) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  ASSERT_TRUE(f.OpenArchiveForWrite("a.bin", true, false));
  const int before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(f.OpenFileForWrite("b.bin", true, false));
    ASSERT_TRUE(f.OpenArchiveForRead("c.bin", true));
  }
  EXPECT_EQ(OpenDescriptors(), before);
  // The destructor closes a raw file as well as an archive.
  {
    FileUtils g(tmp.Dir());
    ASSERT_TRUE(g.OpenFileForWrite("d.bin", true, false));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FileUtils, ReadingMakesAMissingFileAndSeekingGivesBackTheReadAhead) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  ASSERT_TRUE(f.OpenArchiveForRead("new.bin", true));
  EXPECT_TRUE(fs::exists(tmp / "new.bin"));
  char buf[16];
  EXPECT_EQ(f.ReadArchive(buf, sizeof buf), 0u);
  EXPECT_FALSE(f.OpenArchiveForRead("missing/new.bin", true));  // no folders made
  EXPECT_FALSE(fs::exists(tmp / "missing"));

  std::ofstream(tmp / "digits.txt") << "0123456789";
  ASSERT_TRUE(f.OpenArchiveForRead("digits.txt", true));
  ASSERT_EQ(f.ReadArchive(buf, 3), 3u);  // the archive has read all ten ahead
  EXPECT_EQ(std::string(buf, 3), "012");
  ASSERT_EQ(f.SeekFile(2, SEEK_CUR), 0);  // from where the caller is: 3 + 2
  ASSERT_EQ(f.ReadArchive(buf, 16), 5u);
  EXPECT_EQ(std::string(buf, 5), "56789");
  ASSERT_EQ(f.SeekFile(-2, SEEK_END), 0);
  ASSERT_EQ(f.ReadArchive(buf, 16), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_FALSE(f.WriteArchive("x", 1));  // a loading archive takes no writes
}

TEST(FileUtils, ExistsRemoveAndCopy) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  std::ofstream(tmp / "src.kpt") << "frames";
  fs::create_directory(tmp / "folder");
  EXPECT_TRUE(f.FileExists("src.kpt", true));
  EXPECT_TRUE(f.FileExists("folder", true));
  EXPECT_FALSE(f.FileExists("none.kpt", true));
  EXPECT_TRUE(FileUtils::DirExists(tmp.Dir() + "folder"));
  EXPECT_FALSE(FileUtils::DirExists(tmp.Dir() + "src.kpt"));

  EXPECT_FALSE(f.CopyFileTo("none.kpt", "copy/none.kpt", false, true));
  EXPECT_FALSE(fs::exists(tmp / "copy"));
  EXPECT_TRUE(f.CopyFileTo("src.kpt", "copy\\x\\dst.kpt", false, true));
  EXPECT_EQ(ReadAll(tmp / "copy/x/dst.kpt"), "frames");
  EXPECT_FALSE(f.CopyFileTo("src.kpt", "copy/x/dst.kpt", true, true));  // fail if it exists
  TempDir other;
  EXPECT_TRUE(f.CopyFileTo(tmp.Dir() + "src.kpt", other.Dir() + "deep/dst.kpt", true, false));
  EXPECT_EQ(ReadAll(other / "deep/dst.kpt"), "frames");

  EXPECT_FALSE(f.RemoveFile("none.kpt", true));
  EXPECT_FALSE(f.RemoveFile("folder", true));
  EXPECT_TRUE(f.RemoveFile("src.kpt", true));
  EXPECT_FALSE(fs::exists(tmp / "src.kpt"));
}

TEST(FileUtils, ProfileKeys) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  // The int writer makes the file's folder; the string writer does not.
  EXPECT_FALSE(f.WriteProfileString("net", "ip", "192.168.0.111", "cfg/b.ini"));
  EXPECT_FALSE(fs::exists(tmp / "cfg"));
  ASSERT_TRUE(f.WriteProfileInt("net", "port", 4001, "cfg\\a.ini"));
  ASSERT_TRUE(f.WriteProfileString("net", "ip", "192.168.0.111", "cfg/a.ini"));
  ASSERT_TRUE(f.WriteProfileInt("serial", "baud", 115200, "cfg/a.ini"));
  ASSERT_TRUE(f.WriteProfileInt("NET", "Port", -4002, "cfg/a.ini"));  // same key, other case
  EXPECT_EQ(ReadAll(tmp / "cfg/a.ini"), "[net]\nPort=-4002\nip=192.168.0.111\n[serial]\nbaud=115200\n");
  EXPECT_EQ(f.GetProfileInt("net", "port", 7, "cfg/a.ini"), -4002);
  EXPECT_EQ(f.GetProfileInt("net", "none", 7, "cfg/a.ini"), 7);
  EXPECT_EQ(f.GetProfileInt("none", "port", 7, "cfg/none.ini"), 7);
  EXPECT_EQ(f.GetProfileString("Net", "IP", "x", "cfg/a.ini"), "192.168.0.111");
  EXPECT_EQ(f.GetProfileString("serial", "ip", "none ", "cfg/a.ini"), "none");

  // Hand-written files: comments, blanks, quotes and carriage returns.
  std::ofstream(tmp / "h.ini") << "; comment\r\n[ dev ]\r\n  name = \"laser 1\"  \r\n\r\nmode=fast\r\n[other]\r\nname=2\r\n";
  EXPECT_EQ(f.GetProfileString("dev", "name", "", "h.ini"), "laser 1");
  ASSERT_TRUE(f.WriteProfileString("dev", "gain", "3", "h.ini"));
  EXPECT_EQ(ReadAll(tmp / "h.ini"), "; comment\n[ dev ]\n  name = \"laser 1\"  \n\nmode=fast\ngain=3\n[other]\nname=2\n");
}

// A profile write that would plant lines of its own or end its section early is refused
// and the file stays as it was; what is taken reads back as it was written.
TEST(FileUtils, ProfileWritesThatWouldBreakTheFileAreRefused) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  const std::string content = "[net]\nport=4001\n[serial]\nbaud=9600\n";
  struct Row {
    std::string section, key, value;
    bool taken;
  } rows[] = {
      {"net", "expr", "a=b", true},
      {"net", "note", "[not a header]", true},
      {"net", "two words", "x ; y", true},
      {"net", "gain", "1\n[serial]\nbaud=1", false},
      {"net", "gain\nbaud", "1", false},
      {"net\n[serial]", "gain", "1", false},
      {"net", "[serial]gain", "1", false},
      {"net", "  [gain", "1", false},
      {"net]x", "gain", "1", false},
      // Blanks around a name are not part of it, as in the file.
      {"net", " gain ", "1", true},
      {" serial ", "parity", "none", true},
      // A key with "=" would give its value to another key; one that starts as a
      // comment would not be read at all.
      {"net", "gain=9", "1", false},
      {"net", "port=9", "1", false},
      {"net", "; gain", "1", false},
  };
  for (const auto& r : rows) {
    std::ofstream(tmp / "p.ini", std::ios::binary) << content;
    EXPECT_EQ(f.WriteProfileString(r.section, r.key, r.value, "p.ini"), r.taken) << r.section << "/" << r.key;
    if (r.taken) {
      EXPECT_EQ(f.GetProfileString(r.section, r.key, "(none)", "p.ini"), r.value) << r.key;
      auto bare = [](std::string name) {
        name.erase(0, name.find_first_not_of(' '));
        return name.erase(name.find_last_not_of(' ') + 1);
      };
      EXPECT_EQ(f.GetProfileString(bare(r.section), bare(r.key), "(none)", "p.ini"), r.value) << r.key;
    } else {
      EXPECT_EQ(ReadAll(tmp / "p.ini"), content) << r.section << "/" << r.key << "/" << r.value;
    }
    EXPECT_EQ(f.GetProfileInt("net", "port", 0, "p.ini"), 4001) << r.key;
    EXPECT_EQ(f.GetProfileInt("serial", "baud", 0, "p.ini"), 9600) << r.key;
  }
  EXPECT_FALSE(f.WriteProfileInt("net\nx", "port", 1, "p.ini"));
}

// A profile that is there but cannot be read is not made anew from nothing: the write
// fails and the file keeps its entries.
TEST(FileUtils, UnreadableProfileIsNotRewritten) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  const std::string content = "[net]\nport=4001\n[serial]\nbaud=9600\n";
  std::ofstream(tmp / "p.ini") << content;
  fs::permissions(tmp.Path(), fs::perms::all);  // the temporary file may be made beside it
  fs::permissions(tmp / "p.ini", fs::perms::owner_write);
  bool written = true;
  {
    test::OtherUsersRights other;
    const int fd = ::open((tmp / "p.ini").c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    ASSERT_LT(fd, 0) << "the profile can be read";
    written = f.WriteProfileString("net", "ip", "192.168.0.111", "p.ini");
    EXPECT_EQ(f.GetProfileInt("net", "port", 7, "p.ini"), 7);  // unread: the default
  }
  EXPECT_FALSE(written);
  fs::permissions(tmp / "p.ini", fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(ReadAll(tmp / "p.ini"), content);
  // A folder in the profile's place is no profile either.
  fs::create_directory(tmp / "d.ini");
  EXPECT_FALSE(f.WriteProfileString("net", "ip", "192.168.0.111", "d.ini"));
  EXPECT_TRUE(fs::is_directory(tmp / "d.ini"));
}

// A profile reached through a link is written where the link points; the link stays.
TEST(FileUtils, ProfileThroughALinkIsWrittenWhereItPoints) {
  TempDir tmp;
  FileUtils f(tmp.Dir());
  fs::create_directory(tmp / "shared");
  std::ofstream(tmp / "shared/vesko.ini") << "[net]\nport=4001\n";
  fs::create_symlink("shared/vesko.ini", tmp / "p.ini");
  ASSERT_TRUE(f.WriteProfileString("net", "ip", "192.168.0.111", "p.ini"));
  EXPECT_TRUE(fs::is_symlink(tmp / "p.ini"));
  EXPECT_EQ(ReadAll(tmp / "shared/vesko.ini"), "[net]\nport=4001\nip=192.168.0.111\n");
  EXPECT_EQ(f.GetProfileString("net", "ip", "", "p.ini"), "192.168.0.111");
}

// A profile whose link names a file not there yet is made where the link points; the
// links stay.
TEST(FileUtils, ProfileThroughALinkToNoFileIsMadeWhereItPoints) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it names
    std::string file;                                         // where the profile lands
  };
  TempDir tmp;
  const std::string abs = (tmp / "abs/vesko.ini").string();
  const Case cases[] = {
      {"relative", {{"rel.ini", "rel/vesko.ini"}}, "rel/vesko.ini"},
      {"absolute", {{"abs.ini", abs}}, "abs/vesko.ini"},
      {"link to a link", {{"chain.ini", "hop.ini"}, {"hop.ini", "chain/vesko.ini"}}, "chain/vesko.ini"},
  };
  FileUtils f(tmp.Dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory(tmp / fs::path(c.file).parent_path().string());
    for (const auto& [link, names] : c.links) fs::create_symlink(names, tmp / link);
    const std::string profile = c.links.front().first;
    ASSERT_TRUE(f.WriteProfileString("net", "ip", "192.168.0.111", profile));
    for (const auto& [link, names] : c.links) EXPECT_TRUE(fs::is_symlink(tmp / link)) << link;
    EXPECT_EQ(ReadAll(tmp / c.file), "[net]\nip=192.168.0.111\n");
    EXPECT_EQ(f.GetProfileString("net", "ip", "", profile), "192.168.0.111");
  }
}

TEST(FileUtils, DataFolderIsTheProgramsWhereWritableElseTheUsersOwn) {
  TempDir tmp;
  EXPECT_EQ(FileUtils::DataDirFor(tmp.Dir()), tmp.Dir());
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
  EXPECT_EQ(FileUtils::DataDirFor("/proc/"), (tmp / "xdg").string() + "/vesko/");
  EXPECT_EQ(FileUtils::DataDirFor(tmp.Dir() + "missing/"), (tmp / "xdg").string() + "/vesko/");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(FileUtils::DataDirFor("/proc/"), home && *home ? std::string(home) + "/.local/share/vesko/" : "/tmp/vesko/");
  // Started without HOME (from a service, "env -i"): the account's home, not /tmp, which
  // the system empties at its next start.
  const std::string savedHome = home ? home : "";
  ::unsetenv("HOME");
  const passwd* account = ::getpwuid(::getuid());
  const bool accountHome = account && account->pw_dir[0] == '/' && fs::is_directory(account->pw_dir);
  EXPECT_EQ(FileUtils::DataDirFor("/proc/"), accountHome ? std::string(account->pw_dir) + "/.local/share/vesko/" : "/tmp/vesko/");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(FileUtils::DataDirFor("/proc/"), accountHome ? std::string(account->pw_dir) + "/.local/share/vesko/" : "/tmp/vesko/");
  if (home) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

// File dialogs answered from a list, recording what they were asked.
struct ListedDialogs : NullFileDialogs {
  std::vector<std::vector<std::string>> answers;
  std::string folderAnswer;
  std::vector<FileRequest> asked;
  std::vector<std::string> OpenFiles(const FileRequest& r) override {
    asked.push_back(r);
    if (answers.empty()) return {};
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::string BrowseFolder(const std::string&) override { return folderAnswer; }
};

TEST(FileUtils, DialogsGoThroughThePlatformsSeam) {
  ListedDialogs dialogs;
  SetAppFileDialogs(&dialogs);
  dialogs.answers = {{"/rec/a.kpt", "", "/rec/b.kpt", "/rec/c"}};
  std::vector<std::string> list{"old"};
  FileUtils::SelectFiles(list, nullptr, "回放", "d:\\rec");
  EXPECT_EQ(list, (std::vector<std::string>{"/rec/a.kpt", "/rec/b.kpt", "/rec/c"}));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filter, "所有文件 (*.*)|*.*||");
  EXPECT_EQ(dialogs.asked[0].title, "回放");
  EXPECT_EQ(dialogs.asked[0].folder, "d:/rec");
  FileUtils::SelectFiles(list, "(*.kpt)|*.kpt||", "", "");  // cancelled
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(dialogs.asked[1].filter, "(*.kpt)|*.kpt||");

  for (auto [chosen, returned] : {std::pair{"/", "/"}, {"/media/rec", "/media/rec/"}, {"", ""}}) {
    dialogs.folderAnswer = chosen;
    EXPECT_EQ(FileUtils::BrowseForFolder("目录"), returned) << chosen;
  }
  SetAppFileDialogs(nullptr);
  EXPECT_EQ(FileUtils::SelectFile(true, nullptr, "", "", ""), "");
}

}  // namespace
}  // namespace vesko
