// Playback of recordings made here: the frame scanner over mixed bytes, and the player
// stepping files and frames into a frame ring of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/Playback.h"
#include "link/LinkState.h"
#include "platform/FileDialogs.h"
#include "protocol/ScanThread.h"
#include "protocol/SickTelegram.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TempDir.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/ScanFrames.h"

namespace vesko {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A scan frame whose first distance tells which one it is.
Bytes Numbered(int n, std::size_t points = 5) {
  std::vector<uint16_t> d(points, 500);
  d[0] = uint16_t(n);
  return sensor::OwnScanFrame(-4500, 0, d);
}
int NumberOf(const Bytes& f) { return ReadBe16(f.data() + 18); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What is not a family-88 frame: junk, half heads, a family-77 frame, SICK telegrams,
// and a family-88 frame whose length field lies.
Bytes Noise() {
  Bytes liar = Numbered(99);
  liar[9] = uint8_t(liar[9] + 1);
  return Cat({test::Hex("00 AA 88 88 13 AA 88"), sensor::Family77(Numbered(77)),
              sensor::SickBinaryTelegram(0, 5000, sensor::SampleDistances(3)),
              sensor::SickTextTelegram(0, 5000, sensor::SampleDistances(3)), liar, test::Hex("AA 88 88")});
}

std::vector<int> FramesIn(const Bytes& bytes) {
  PlaybackScanner s;
  std::vector<int> found;
  Bytes out(kFrameBufSize);
  for (uint8_t b : bytes)
    if (std::size_t n = s.Feed(b, out.data())) found.push_back(NumberOf(Bytes(out.begin(), out.begin() + n)));
  return found;
}

TEST(PlaybackScanner, FindsOwnFramesAmongEverythingElse) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<int> frames;
  } cases[] = {
      {"back to back", Cat({Numbered(1), Numbered(2), Numbered(3)}), {1, 2, 3}},
      {"noise between", Cat({Noise(), Numbered(1), Noise(), Numbered(2), Noise()}), {1, 2}},
      {"family 77 only", sensor::Family77(Numbered(7)), {}},
      {"cut off at the end", [] { Bytes f = Numbered(1); f.resize(f.size() - 1); return Cat({Numbered(4), f}); }(), {4}},
      // 24 bytes around 6388 distances: a frame that fills a buffer exactly, as the
      // receivers pass it on and the recorder writes it.
      {"as long as a buffer", Cat({Numbered(5, 6388), Numbered(6)}), {5, 6}},
      {"longer than a buffer",
       Cat({test::Hex("AA 88 88 AA D5 01 00 00 36 B0"), Bytes(13985, 0x01), test::Hex("88 AA AA 88"), Numbered(6)}),
       {6}},
      // The frame ends where its length says; the byte after it is the next frame's head.
      {"a damaged tail costs only its own frame",
       [] { Bytes f = Numbered(1); f.back() = 0x00; return Cat({f, Numbered(2), f, Numbered(3)}); }(), {2, 3}},
      // No frame is that long: the frames right behind it are found.
      {"length field past the buffer", Cat({test::Hex("AA 88 88 AA D5 01 00 01 00 00"), Bytes(200, 0x88), Numbered(8)}),
       {8}},
      {"length field one past the buffer", Cat({test::Hex("AA 88 88 AA D5 01 00 00 32 01"), Numbered(8), Numbered(9)}),
       {8, 9}},
  };
  ASSERT_EQ(Numbered(5, 6388).size(), kFrameBufSize);
  for (const Case& c : cases) EXPECT_EQ(FramesIn(c.bytes), c.frames) << c.name;
  // A frame split over calls is still found.
  PlaybackScanner s;
  Bytes out(kFrameBufSize);
  const Bytes f = Numbered(3);
  EXPECT_EQ(s.ScanPlaybackBytes(f.data(), 20, out.data()), 0u);
  EXPECT_EQ(s.ScanPlaybackBytes(f.data() + 20, f.size() - 20, out.data()), f.size());
}

// A folder of recordings, file dialogs that answer with its files, a ring and a log.
struct Rig {
  test::TempDir tmp;
  fs::path dir = tmp.Path();
  struct Dialogs : NullFileDialogs {
    std::vector<std::vector<std::string>> answers;
    std::vector<std::string> OpenFiles(const FileRequest&) override {
      if (answers.empty()) return {};
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
  } dialogs;
  FrameRing ring;
  test::RecordingLog log;
  std::atomic<int> linkState{kLinkDown}, resetDisplay{0};
  RecordPlayer player{RecordPlayer::Deps{&ring, &log, &linkState, &resetDisplay}};

  Rig() {
    SetAppFileDialogs(&dialogs);
    g_nPlayCount = 0;
    g_nPlayIndex = -1;
  }
  ~Rig() {
    SetAppFileDialogs(nullptr);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return (dir / name).string();
  }
  void Choose(std::vector<std::string> paths) {
    dialogs.answers.push_back(std::move(paths));
    player.OnBtnSelectPlayFiles("All Files(*.*)|*.*|(*.kpt)|*.kpt||", dir.string());
  }
  // The numbers of the frames queued since the last call, oldest first.
  std::vector<int> Shown() {
    std::vector<int> out;
    Bytes slot(kFrameBufSize);
    std::size_t len;
    FrameKind kind;
    while (ring.Pop(slot.data(), &len, &kind)) {
      EXPECT_EQ(kind, FrameKind::Own);
      out.push_back(NumberOf(Bytes(slot.begin(), slot.begin() + len)));
    }
    return out;
  }
  std::vector<std::string> Logged() {
    auto t = log.Texts();
    log.Clear();
    return t;
  }
};

TEST(RecordPlayer, StepsForwardAndBackThroughTheFramesOfAFile) {
  Rig r;
  const std::string path = r.Write("LMS_V1_x_001.kpt", Cat({Noise(), Numbered(1), Numbered(2), Noise(), Numbered(3)}));
  ::chmod(path.c_str(), 0444);  // read-only recordings play
  r.Choose({path});
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"选择待发送的文件,共有1个文件\n", "当前操作的第一个文件：" + path + "\n"}));

  std::vector<int> shown;
  auto press = [&](void (RecordPlayer::*button)()) {
    (r.player.*button)();
    for (int n : r.Shown()) shown.push_back(n);
  };
  press(&RecordPlayer::OnButtonPrevPacket);  // nothing shown yet: the first is the limit
  press(&RecordPlayer::OnButtonNextPacket);
  press(&RecordPlayer::OnButtonPrevPacket);
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"当前已经是第一包数据了！！\n\n", "当前已经是第一包数据了！！\n\n"}));
  press(&RecordPlayer::OnButtonNextPacket);
  press(&RecordPlayer::OnButtonNextPacket);
  press(&RecordPlayer::OnButtonPrevPacket);
  press(&RecordPlayer::OnButtonNextPacket);
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 2, 3}));
  EXPECT_EQ(r.player.FramesFound(), 3u);  // the last press read nothing new

  press(&RecordPlayer::OnButtonNextPacket);  // only noise is left
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"当前文件已经读取完毕\n"}));
  EXPECT_FALSE(r.player.FileOpen());
  EXPECT_EQ(g_nPlayIndex.load(), 0);
  press(&RecordPlayer::OnButtonNextPacket);
  press(&RecordPlayer::OnButtonPrevPacket);
  EXPECT_TRUE(r.Logged().empty());
  EXPECT_EQ(shown.size(), 5u);
  // "文件↓" opens the first file again, from its start.
  r.player.OnButtonNextFile();
  press(&RecordPlayer::OnButtonNextPacket);
  EXPECT_EQ(shown.back(), 1);
}

TEST(RecordPlayer, NameMarksAndTheRingResetOfFpgaRecordings) {
  struct Case {
    const char* name;
    const char* line;  // "" for none
    bool reset;
  } cases[] = {
      {"DUDER_V1_a.dat", "数据来自监控板直连\n", false},
      {"DUDER_V2_a.dat", "数据来自FPGA底层\n", true},
      {"车道号3_a.dat", "数据来自3G\n", true},
      {"LMS_V1_a.kpt", "", false},
  };
  for (const Case& c : cases) {
    Rig r;
    const std::string path = r.Write(c.name, Cat({Numbered(1), Numbered(2)}));
    r.Choose({path});
    const auto lines = r.Logged();
    ASSERT_EQ(lines.size(), *c.line ? 3u : 2u) << c.name;
    if (*c.line) {
      EXPECT_EQ(lines[2], c.line);
    }
    // A frame waiting in the ring when the first frame is played.
    const Bytes stale = Numbered(50);
    r.ring.Push(stale.data(), stale.size(), FrameKind::Own);
    r.player.OnButtonNextPacket();
    r.player.OnButtonNextPacket();  // the reset is done once only
    EXPECT_EQ(r.Shown(), c.reset ? std::vector<int>({1, 2}) : std::vector<int>({50, 1, 2})) << c.name;
  }
}

TEST(RecordPlayer, ChoosingFiles) {
  Rig r;
  const std::string a = r.Write("a.kpt", Numbered(1));
  // Refused while a link is up, before any dialog.
  r.linkState = kLinkUp;
  r.Choose({a});
  EXPECT_EQ(r.dialogs.answers.size(), 1u);
  r.dialogs.answers.clear();
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"请先关闭网络或者串口，防止互相干扰\n"}));
  EXPECT_EQ(g_nPlayCount.load(), 0);
  r.linkState = kLinkDown;
  // Left over from the link: a frame in the ring and the display reset its close asked
  // for. The first played frame is shown, not taken by that reset.
  const Bytes live = Numbered(60);
  r.ring.Push(live.data(), live.size(), FrameKind::Own);
  r.resetDisplay = 1;
  g_bAutoPlay = 1;
  r.Choose({a, r.Write("b.kpt", Numbered(2))});
  EXPECT_EQ(g_nPlayCount.load(), 2);
  EXPECT_EQ(g_nPlayIndex.load(), 1);
  EXPECT_EQ(g_bAutoPlay.load(), 1);  // restored after the choice
  EXPECT_EQ(r.resetDisplay.load(), 0);
  EXPECT_EQ(r.ring.Size(), 0u);
  g_bAutoPlay = 0;
  // Cancelled: nothing is chosen any more, and every button says so.
  r.Logged();
  r.Choose({});
  EXPECT_EQ(g_nPlayCount.load(), 0);
  EXPECT_EQ(g_nPlayIndex.load(), -1);
  EXPECT_FALSE(r.player.FileOpen());
  for (auto button : {&RecordPlayer::OnButtonNextFile, &RecordPlayer::OnButtonPrevFile,
                      &RecordPlayer::OnButtonNextPacket, &RecordPlayer::OnButtonPrevPacket})
    (r.player.*button)();
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"尚未选择文件\n", "尚未选择文件\n", "尚未选择目标文件\n",
                                                  "尚未选择目标文件\n"}));
  // A file that cannot be opened: said so, and the frame buttons do nothing. Nor is a
  // device or a pipe played: reading one never ends, or the open waits for a writer, and
  // the window would hang. (The pipe has a writer here, so that its open cannot hang.)
  const std::string pipe = (r.dir / "pipe.kpt").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  for (const std::string& path : {(r.dir / "gone.kpt").string(), std::string("/dev/zero"), pipe}) {
    r.Choose({path});
    EXPECT_EQ(r.Logged()[1], "打开文件失败：" + path + "\n");
    ASSERT_FALSE(r.player.FileOpen()) << path;
    r.player.OnButtonNextPacket();
    EXPECT_TRUE(r.Logged().empty());
    EXPECT_EQ(r.ring.Size(), 0u);
  }
  ::close(writer);
}

TEST(RecordPlayer, StepsFromFileToFile) {
  Rig r;
  std::vector<std::string> files;
  for (int i = 1; i <= 3; ++i) files.push_back(r.Write("f" + std::to_string(i) + ".kpt", Numbered(i)));
  r.Choose(files);
  r.Logged();
  auto opened = [&](void (RecordPlayer::*button)()) {
    (r.player.*button)();
    r.player.OnButtonNextPacket();
    const auto shown = r.Shown();
    return shown.empty() ? 0 : shown.front();
  };
  EXPECT_EQ(opened(&RecordPlayer::OnButtonNextFile), 2);
  EXPECT_EQ(opened(&RecordPlayer::OnButtonNextFile), 3);
  EXPECT_EQ(opened(&RecordPlayer::OnButtonPrevFile), 2);
  EXPECT_EQ(opened(&RecordPlayer::OnButtonPrevFile), 1);
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"当前操作文件：" + files[1] + "\n", "当前操作文件：" + files[2] + "\n",
                                                  "当前操作文件：" + files[1] + "\n", "当前操作文件：" + files[0] + "\n"}));
  r.player.OnButtonPrevFile();  // the first is open: the choice is forgotten
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"当前已经是第一个文件\n"}));
  EXPECT_EQ(g_nPlayCount.load(), 0);

  r.Choose(files);
  r.player.OnButtonNextFile();
  r.player.OnButtonNextFile();
  r.Logged();
  r.player.OnButtonNextFile();  // the last is open
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"当前为最后一个文件\n"}));
  EXPECT_EQ(g_nPlayCount.load(), 0);
  EXPECT_EQ(g_nPlayIndex.load(), 0);
}

// A link brought up and closed again after the files were chosen asks for a display
// reset, for what the link left in the ring. The frame stepped to next takes its place
// in the ring without being thrown away with it.
TEST(RecordPlayer, TheNextStepDoesTheDisplayResetOfALinkClosedMeanwhile) {
  Rig r;
  r.Choose({r.Write("a.kpt", Cat({Numbered(1), Numbered(2)}))});
  r.player.OnButtonNextPacket();
  EXPECT_EQ(r.Shown(), std::vector<int>({1}));
  // The link's leftovers and the reset its close asked for.
  const Bytes live = Numbered(60);
  r.ring.Push(live.data(), live.size(), FrameKind::Own);
  r.resetDisplay = 1;
  r.player.OnButtonNextPacket();
  EXPECT_EQ(r.resetDisplay.load(), 0);
  EXPECT_EQ(r.Shown(), std::vector<int>({2}));
  // While a link is up, its reset is its own.
  r.linkState = kLinkUp;
  r.ring.Push(live.data(), live.size(), FrameKind::Own);
  r.resetDisplay = 1;
  r.player.OnButtonPrevPacket();
  EXPECT_EQ(r.resetDisplay.load(), 1);
  EXPECT_EQ(r.Shown(), std::vector<int>({60, 1}));
  // A scan-data request asked to keep what came since: kept, as the scan thread keeps it.
  r.linkState = kLinkDown;
  r.ring.Push(live.data(), live.size(), FrameKind::Own);
  r.resetDisplay = 1;
  g_bDataRequested = 1;
  r.player.OnButtonNextPacket();
  EXPECT_EQ(g_bDataRequested.load(), 0);
  EXPECT_EQ(r.resetDisplay.load(), 0);
  EXPECT_EQ(r.Shown(), std::vector<int>({60, 2}));
}

// A read that fails is said so, not taken for the end of the file: the frames after it
// were never read. (A folder opens as a file here, and every read of it fails.)
TEST(RecordPlayer, AFailedReadIsNotTheEndOfTheFile) {
  Rig r;
  const std::string folder = (r.dir / "not-a-recording").string();
  fs::create_directory(folder);
  r.Choose({folder});
  r.Logged();
  r.player.OnButtonNextPacket();
  EXPECT_EQ(r.Logged(), (std::vector<std::string>{"读取文件失败：" + folder + "\n"}));
  EXPECT_FALSE(r.player.FileOpen());
  EXPECT_TRUE(r.Shown().empty());
}

// A frame cut off at the end of one file is not completed by the bytes of the next.
TEST(RecordPlayer, EachFileIsScannedFromItsOwnStart) {
  Rig r;
  const Bytes two = Numbered(2);
  const Bytes head(two.begin(), two.begin() + 20), rest(two.begin() + 20, two.end());
  const std::string first = r.Write("1.kpt", Cat({Numbered(1), head}));
  const std::string second = r.Write("2.kpt", Cat({rest, Numbered(3)}));
  r.Choose({first, second});
  r.player.OnButtonNextPacket();
  r.player.OnButtonNextPacket();  // the end of the first file
  r.player.OnButtonNextFile();    // the first again
  r.player.OnButtonNextFile();    // the second, without reading the first
  r.player.OnButtonNextPacket();
  r.player.OnButtonNextPacket();
  EXPECT_EQ(r.Shown(), (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace vesko
