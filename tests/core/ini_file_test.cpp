#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "files/IniFile.h"
#include "tests/core/TempDir.h"

namespace vesko {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kNetFile =
    "[net]\n"
    "# the sensor's data port\n"
    "port = 4001\n"
    "  hosts = 192.168.0.111, +\n"
    "          192.168.0.112\n"
    "\n"
    "[serial]\n"
    "baud=115200\n";

TEST(IniRead, KeysSectionsAndFailures) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  WriteBytes(file, kNetFile);
  struct Row {
    std::string section, key;
    int result;
    std::string value;
  } rows[] = {
      {"net", "port", kIniOk, "4001"},
      {"net", "hosts", kIniOk, "192.168.0.111, 192.168.0.112"},  // continued entry
      {"serial", "baud", kIniOk, "115200"},
      {"net", "baud", kIniNoKey, ""},  // the next section ends the search
      {"net", "missing", kIniNoKey, ""},
      {"can", "port", kIniNoSection, ""},
      {"NET", "port", kIniNoSection, ""},  // names compare byte for byte
  };
  for (const auto& r : rows) {
    std::string value;
    EXPECT_EQ(IniReadKey(file, r.section, r.key, value), r.result) << r.section << "/" << r.key;
    if (r.result == kIniOk) {
      EXPECT_EQ(value, r.value) << r.key;
    }
    EXPECT_EQ(IniReadKeyOk(file, r.section, r.key, value), r.result == kIniOk ? 1 : 0);
  }
  std::string value;
  ASSERT_EQ(IniReadKey(file, "net", "hosts", value), kIniOk);
  EXPECT_EQ(g_nIniSectionLine, 1);
  EXPECT_EQ(g_nIniKeyLine, 4);
  EXPECT_EQ(g_nIniEntryLines, 2);
  EXPECT_EQ(IniReadKey(dir / "none.ini", "net", "port", value), kIniCannotRead);
}

TEST(IniRead, MalformedLinesAndLongEntries) {
  TempDir dir;
  const std::string file = dir / "bad.ini";
  std::string value;
  // A header without its "]" before the wanted section.
  WriteBytes(file, "[abc\n[net]\nport=1\n");
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniMalformed);
  // An entry without "=" or with an empty key.
  WriteBytes(file, "[net]\nport 1\n");
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniMalformed);
  WriteBytes(file, "[net]\n = 1\n");
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniMalformed);
  // Headers of one and two characters have an empty name and are read safely.
  WriteBytes(file, "[\n[]\n[net]\nport=2\n");
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniOk);
  EXPECT_EQ(value, "2");
  EXPECT_EQ(IniReadKey(file, "", "port", value), kIniNoKey);
  // A line of exactly 512 characters is one line: the lines behind it keep their
  // numbers, and an entry on it that goes on in the next line takes that line in.
  WriteBytes(file, "#" + std::string(511, 'c') + "\n[net]\nport=3\n");
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniOk);
  EXPECT_EQ(g_nIniSectionLine, 2);
  EXPECT_EQ(g_nIniKeyLine, 3);
  const std::string entry = std::string(100, ' ') + "k=" + std::string(409, 'v') + "+";
  ASSERT_EQ(entry.size(), kIniLineMax);
  WriteBytes(file, "[net]\n" + entry + "\r\nw\nport=4\n");
  EXPECT_EQ(IniReadKey(file, "net", "k", value), kIniOk);
  EXPECT_EQ(value, std::string(409, 'v') + "w");
  EXPECT_EQ(g_nIniEntryLines, 2);
  EXPECT_EQ(IniReadKey(file, "net", "port", value), kIniOk);
  EXPECT_EQ(g_nIniKeyLine, 4);
  // A continued entry may not grow past 512 characters.
  std::string part(300, 'x');
  WriteBytes(file, "[net]\nk=" + part + "+\n" + part + "\n");
  EXPECT_EQ(IniReadKey(file, "net", "k", value), kIniEntryTooLong);
}

// A line longer than one read is still one line: the rest of a long comment is no
// entry, header or malformed line of its own; an entry on a long line is too long
// rather than cut, and the lines behind it keep their numbers.
TEST(IniRead, LongLinesStayOneLine) {
  TempDir dir;
  const std::string file = dir / "long.ini";
  const std::string comment = "#" + std::string(kIniLineMax - 1, 'c');  // fills one read
  const std::string value(kIniLineMax - 2, 'v');                       // "k=" + value too
  struct Row {
    const char* what;
    std::string text;
    std::string key;
    int result;
    int keyLine;
  } rows[] = {
      {"comment going on with an entry", "[net]\n" + comment + "port=5\nport=4001\n", "port", kIniOk, 3},
      {"comment going on with a header", "[net]\n" + comment + "[old]\nport=4001\n", "port", kIniOk, 3},
      {"comment going on with words", "[net]\n" + comment + " more words\r\nport=4001\n", "port", kIniOk, 3},
      {"comment of two reads and more", "[net]\n" + comment + comment + "x=1\nport=4001\n", "port", kIniOk, 3},
      {"entry on a long line", "[net]\nk=" + value + "v\nport=4001\n", "k", kIniEntryTooLong, 2},
      {"long entry going on with a key", "[net]\nk=" + value + "port=5\n", "port", kIniEntryTooLong, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    WriteBytes(file, r.text);
    std::string read;
    EXPECT_EQ(IniReadKey(file, "net", r.key, read), r.result);
    EXPECT_EQ(g_nIniKeyLine, r.keyLine);
    if (r.result != kIniOk) continue;
    EXPECT_EQ(read, "4001");
    std::vector<std::string> keys;
    EXPECT_EQ(IniListKeys(file, "net", keys), 1);
    // A rewrite replaces the entry and keeps the long comment whole.
    ASSERT_EQ(IniWriteKey(file, "net", "port", "6"), kIniOk);
    std::string expected = r.text;
    expected.replace(expected.find("port=4001"), 9, "port=6");
    EXPECT_EQ(ReadBytes(file), expected);
  }
}

TEST(IniWrite, ReplacesAnEntryWholeAndKeepsEveryOtherByte) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  // Carriage returns and a comment longer than one 512-character read stay as they are.
  const std::string longComment = "# " + std::string(700, 'c');
  const std::string head = longComment + "\r\n[net]\r\n";
  const std::string tail = "mask = 255.255.255.0\r\n[serial]\r\nbaud=9600";
  WriteBytes(file, head + "hosts = a, +\r\n   b, +\r\n   c\r\n" + tail);
  ASSERT_EQ(IniWriteKey(file, "net", "hosts", "d"), kIniOk);
  EXPECT_EQ(ReadBytes(file), head + "hosts=d\n" + tail);
  std::string value;
  ASSERT_EQ(IniReadKey(file, "net", "hosts", value), kIniOk);
  EXPECT_EQ(value, "d");
  EXPECT_EQ(IniReadKey(file, "net", "mask", value), kIniOk);
  EXPECT_EQ(value, "255.255.255.0");
}

TEST(IniWrite, AddsMissingKeysAndSections) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  // A missing file is made.
  ASSERT_EQ(IniWriteKey(file, "net", "port", "4001"), kIniOk);
  EXPECT_EQ(ReadBytes(file), "[net]\nport=4001\n");
  // A missing key goes right after its section's header.
  ASSERT_EQ(IniWriteKey(file, "net", "ip", "192.168.0.111"), kIniOk);
  EXPECT_EQ(ReadBytes(file), "[net]\nip=192.168.0.111\nport=4001\n");
  // A missing section is appended; a file without a final line feed gets one first.
  WriteBytes(file, "[net]\nport=4001");
  ASSERT_EQ(IniWriteKey(file, "serial", "baud", "115200"), kIniOk);
  EXPECT_EQ(ReadBytes(file), "[net]\nport=4001\n[serial]\nbaud=115200\n");
  // A header that is the file's last line, without a line feed.
  WriteBytes(file, "[net]");
  ASSERT_EQ(IniWriteKey(file, "net", "port", "1"), kIniOk);
  EXPECT_EQ(ReadBytes(file), "[net]\nport=1\n");
  EXPECT_EQ(IniWriteKeyOk(file, "net", "port", "2"), 1);
  // Malformed files are left alone.
  WriteBytes(file, "[abc\n[net]\nport=1\n");
  EXPECT_EQ(IniWriteKey(file, "net", "port", "2"), kIniMalformed);
  EXPECT_EQ(ReadBytes(file), "[abc\n[net]\nport=1\n");
}

// What is written reads back as it was written; a key, value or section that the file
// could not hold so is refused and the file stays as it was, its other entries readable.
TEST(IniWrite, WhatCannotBeReadBackIsRefused) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  const std::string content = "[net]\nport=4001\nmask=255.255.255.0\n[serial]\nbaud=9600\n";
  const struct {
    const char *section, *key, *value;
  } kept[] = {{"net", "port", "4001"}, {"net", "mask", "255.255.255.0"}, {"serial", "baud", "9600"}};
  struct Row {
    std::string section, key, value;
    int result;
  } rows[] = {
      // Taken: the value reads back whole.
      {"net", "hosts", "a, b", kIniOk},
      {"net", "expr", "a=b+c", kIniOk},
      {"net", "tab", "x\ty", kIniOk},
      {"net", "empty", "", kIniOk},
      {"new one", "k", "v", kIniOk},
      // A value ending in "+" would take the next line in as its continuation.
      {"net", "gain", "A+", kIniMalformed},
      {"net", "gain", "A+  ", kIniMalformed},
      // Line breaks would make lines of their own: a header, an entry, a malformed line.
      {"net", "gain", "1\n[serial]\nbaud=1", kIniMalformed},
      {"net", "gain", "1\rport=2", kIniMalformed},
      {"net", "gain", std::string("1\0port=2", 8), kIniMalformed},
      {"net", "gain", "1\fport", kIniMalformed},
      {"net", "gain", "1\x1aport", kIniMalformed},
      {"net\n[serial]", "gain", "1", kIniMalformed},
      {"net", "gain\nport", "1", kIniMalformed},
      // Keys that read back as another key, a comment, a header or no key at all.
      {"net", "", "1", kIniMalformed},
      {"net", "port=4002 #", "1", kIniMalformed},
      {"net", " port", "1", kIniMalformed},
      {"net", "port ", "1", kIniMalformed},
      {"net", "#port", "1", kIniMalformed},
      {"net", "[port", "1", kIniMalformed},
      // Blanks around the value are not kept by a read.
      {"net", "gain", " 1", kIniMalformed},
      {"net", "gain", "\t1", kIniMalformed},
      {"net", "gain", "1 ", kIniMalformed},
      // An entry line longer than one read would be cut in two.
      {"net", "gain", std::string(kIniLineMax, '7'), kIniMalformed},
      {"net", "gain", std::string(kIniLineMax - 5, '7'), kIniOk},
  };
  for (const auto& r : rows) {
    WriteBytes(file, content);
    EXPECT_EQ(IniWriteKey(file, r.section, r.key, r.value), r.result) << r.section << "/" << r.key << "/" << r.value;
    std::string value;
    if (r.result == kIniOk) {
      EXPECT_EQ(IniReadKey(file, r.section, r.key, value), kIniOk) << r.key;
      EXPECT_EQ(value, r.value) << r.key;
    } else {
      EXPECT_EQ(ReadBytes(file), content) << r.key << "/" << r.value;
    }
    for (const auto& k : kept) {
      EXPECT_EQ(IniReadKey(file, k.section, k.key, value), kIniOk) << r.key << "/" << r.value;
      EXPECT_EQ(value, k.value) << r.key << "/" << r.value;
    }
  }
  EXPECT_EQ(IniWriteKeyOk(file, "net", "gain", "A+"), 0);
}

// A write that fails half-way (here: the file-size limit) leaves the old file whole and
// no temporary file behind.
TEST(IniWrite, FailedRewriteLeavesTheFileIntact) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  const std::string content = "[net]\nport=4001\n# " + std::string(4000, 'x') + "\n";
  WriteBytes(file, content);
  auto* old = ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  int r = IniWriteKey(file, "net", "port", "4002");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old);
  EXPECT_EQ(r, kIniWriteError);
  EXPECT_EQ(ReadBytes(file), content);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

// A file reached through a link is rewritten where the link points and the link stays;
// a file that is there but cannot be read is not made anew from nothing.
TEST(IniWrite, LinkedAndUnreadableFiles) {
  TempDir dir;
  const std::string content = "[net]\nport=4001\n";
  std::filesystem::create_directory(dir / "shared");
  WriteBytes(dir / "shared/vesko.ini", content);
  std::filesystem::create_symlink("shared/vesko.ini", dir / "link.ini");
  ASSERT_EQ(IniWriteKey(dir / "link.ini", "net", "ip", "192.168.0.111"), kIniOk);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadBytes(dir / "shared/vesko.ini"), "[net]\nip=192.168.0.111\nport=4001\n");
  // A link to a file not there yet: the file is made where the link points.
  std::filesystem::create_symlink("shared/new.ini", dir / "new.ini");
  ASSERT_EQ(IniWriteKey(dir / "new.ini", "net", "ip", "192.168.0.111"), kIniOk);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "new.ini"));
  EXPECT_EQ(ReadBytes(dir / "shared/new.ini"), "[net]\nip=192.168.0.111\n");

  const std::string file = dir / "locked.ini";
  WriteBytes(file, content);
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
  std::filesystem::permissions(file, std::filesystem::perms::owner_write);
  {
    test::OtherUsersRights other;
    std::string value;
    ASSERT_EQ(IniReadKey(file, "net", "port", value), kIniCannotRead) << "the file can be read";
    EXPECT_EQ(IniWriteKey(file, "net", "ip", "192.168.0.111"), kIniCannotRead);
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_read, std::filesystem::perm_options::add);
  EXPECT_EQ(ReadBytes(file), content);
}

TEST(IniList, SectionsAndKeys) {
  TempDir dir;
  const std::string file = dir / "vesko.ini";
  WriteBytes(file, kNetFile);
  std::vector<std::string> names;
  EXPECT_EQ(IniListSections(file, names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"net", "serial"}));
  EXPECT_EQ(IniListKeys(file, "net", names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"port", "hosts"}));
  EXPECT_EQ(IniListKeys(file, "can", names), kIniNoSection);
  WriteBytes(file, "[a]\n[bc\n");
  EXPECT_EQ(IniListSections(file, names), kIniMalformed);
  EXPECT_EQ(IniListSections(dir / "none", names), kIniCannotRead);
}

TEST(IniLines, ReadConfigLineRules) {
  struct Row {
    std::string input;
    std::vector<int> results;
    std::vector<std::string> lines;
  } rows[] = {
      {"ab\r\ncd", {2, 2, -1}, {"ab", "cd"}},
      {std::string("a\0b\n", 4), {1, 1, -1}, {"a", "b"}},
      {"a\fb\x1a", {2, 2, -1}, {"a\f", "b\x1a"}},  // form feed and Ctrl-Z are kept
      {"\n\n", {0, 0, -1}, {"", ""}},
      {"", {-1}, {}},
      {std::string(5, 'x') + "\n", {4, 1, -1}, {"xxxx", "x"}},  // cut at the maximum
      // Exactly the maximum: the line end is its own, no empty line follows.
      {"xxxx\nab", {4, 2, -1}, {"xxxx", "ab"}},
      {"xxxx\r\nab\n", {4, 2, -1}, {"xxxx", "ab"}},
      {std::string("xxxx\0ab", 7), {4, 2, -1}, {"xxxx", "ab"}},
      {"xxxx\n\nab", {4, 0, 2, -1}, {"xxxx", "", "ab"}},  // a real empty line stays
  };
  for (const auto& r : rows) {
    std::string data = r.input;
    std::FILE* f = data.empty() ? std::tmpfile() : ::fmemopen(data.data(), data.size(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<int> results;
    std::vector<std::string> lines;
    for (;;) {
      std::string line;
      int n = ReadConfigLine(f, line, 4);
      results.push_back(n);
      if (n < 0) break;
      lines.push_back(line);
    }
    std::fclose(f);
    EXPECT_EQ(results, r.results) << r.input;
    EXPECT_EQ(lines, r.lines) << r.input;
  }
}

TEST(IniLines, SplitJoinAndTrim) {
  struct Row {
    std::string line;
    int result;
    std::string key, value;
  } rows[] = {
      {"  port  =  \t 4001 ", 1, "port", "4001"},
      {"a=", 1, "a", ""},
      {"a=b=c", 1, "a", "b=c"},
      {"   ", 0, "", ""},
      {"=x", -1, "", ""},
      {"novalue", -2, "", ""},
  };
  for (const auto& r : rows) {
    std::string key, value;
    EXPECT_EQ(SplitKeyValue(r.line, key, value), r.result) << r.line;
    if (r.result == 1) {
      EXPECT_EQ(key, r.key);
      EXPECT_EQ(value, r.value);
    }
  }
  std::string key, value, joined = "old";
  EXPECT_EQ(SplitColonPair("ip : 1.2.3.4", key, value), 1);
  EXPECT_EQ(key + "|" + value, "ip|1.2.3.4");
  EXPECT_EQ(JoinColonPair(joined, "ip", "1.2.3.4"), 1);
  EXPECT_EQ(joined, "ip:1.2.3.4");
  EXPECT_EQ(JoinColonPair(joined, "", "x"), 0);
  std::string t = "  \ta b\t  ";
  TrimLeftBlanks(t);
  EXPECT_EQ(t, "\ta b\t  ");
  TrimRightBlanks(t);
  EXPECT_EQ(t, "\ta b\t");
}

TEST(IniFiles, CopyTextFileIsByteExact) {
  TempDir dir;
  const std::string bytes = "a\r\n" + std::string(3000, 'y') + "\n\x1a";
  WriteBytes(dir / "a", bytes);
  EXPECT_EQ(CopyTextFile(dir / "a", dir / "b"), kIniOk);
  EXPECT_EQ(ReadBytes(dir / "b"), bytes);
  EXPECT_EQ(CopyTextFile(dir / "none", dir / "c"), kIniCannotRead);
  EXPECT_EQ(CopyTextFile(dir / "a", dir / "no/such/dir"), kIniCannotWrite);
}

}  // namespace
}  // namespace vesko
