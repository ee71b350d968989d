// Waveform capture through the dispatcher's scan-frame route into real files: what is
// recorded, how recordings are named, failures that are logged instead of lost, a stop
// that meets a writing receive thread, and the data-port stream recorded whole while the
// scan thread takes only its newest chunks.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "files/WaveCapture.h"
#include "link/NetLink.h"
#include "platform/Event.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/ScanThread.h"
#include "tests/core/RecordingSinks.h"
#include "tests/core/TempDir.h"
#include "tests/core/TestHex.h"
#include "tests/sensor/FastLink.h"
#include "tests/sensor/Recorders.h"
#include "tests/sensor/TestSensor.h"

namespace vesko {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// 2015-06-30 14:05:09 local time.
std::time_t FixedTime() {
  std::tm t{};
  t.tm_year = 115;
  t.tm_mon = 5;
  t.tm_mday = 30;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// A capture over a folder of its own, fed by a dispatcher over buffers of its own.
// The recordings' folder below the data folder.
fs::path Raw(const test::TempDir& dir) { return dir / "data/原始"; }

struct Rig {
  test::TempDir dir;
  test::RecordingLog log;
  std::atomic<int> saveWave{0}, newWaveFile{0};
  WaveCapture capture{WaveCapture::Options{[this] { return root; }, [] { return FixedTime(); }, &log, &saveWave,
                                           &newWaveFile}};
  std::string root = dir.Dir();

  ReplyQueue replies{std::make_shared<ManualResetEvent>()};
  FrameRing ring;
  FrameCopy status, diag;
  std::atomic<uint8_t> update{0};
  std::atomic<int> protocol{0}, paramOpen{0};
  FrameDispatcher dispatcher{
      DispatchTargets{&replies, &ring, &status, &diag, &update, &protocol, &saveWave, &paramOpen}};
  Rig() {
    dispatcher.SetHooks(DispatchHooks{
        [this](const uint8_t* f, std::size_t n) { capture.SaveWaveformPacket(f, n); }, {}, {}});
  }
  void Send(const std::vector<uint8_t>& f) { dispatcher.DispatchFrame(f.data(), f.size(), FrameKind::Own); }
};

// A D5 frame of the given total length.
std::vector<uint8_t> ScanFrame(uint8_t sub, std::size_t total, uint8_t fill = 0x11) {
  return test::BuildTestFrame(0xD5, sub, std::vector<uint8_t>(total - kFrameOverhead, fill));
}

TEST(WaveCapture, RecordsScanFramesWholeAndInOrderIntoANamedFile) {
  Rig r;
  r.Send(ScanFrame(1, 100));  // capture not on yet
  r.capture.Start();
  r.Send(ScanFrame(1, 100, 0x01));
  r.Send(ScanFrame(2, 80));  // diagnostics are never recorded
  r.Send(ScanFrame(3, 120, 0x03));
  r.Send(test::BuildTestFrame(0xD1, 0, {1}));  // a reply neither
  r.Send(ScanFrame(1, 100, 0x05));
  EXPECT_EQ(r.ring.Size(), 4u);  // the frames are still queued for display

  const fs::path file = Raw(r.dir) / "LMS_V1_2015_06_30_14_05_09_001.kpt";
  EXPECT_EQ(r.capture.Path(), file.string());
  const auto bytes = ReadAll(file);  // every frame is in the file before the stop
  ASSERT_EQ(bytes.size(), 320u);
  EXPECT_EQ(test::ToHex(bytes.data(), 4), "AA 88 88 AA");
  EXPECT_EQ(bytes[10], 0x01);
  EXPECT_EQ(bytes[110], 0x03);
  EXPECT_EQ(bytes[230], 0x05);
  EXPECT_EQ(r.capture.FramesWritten(), 3u);

  EXPECT_TRUE(r.capture.Stop());
  r.Send(ScanFrame(1, 100));
  EXPECT_EQ(ReadAll(file).size(), 320u);
  EXPECT_EQ(r.saveWave.load(), 0);
  EXPECT_EQ(r.log.Texts(), (std::vector<std::string>{"正在接收波形：LMS_V1_2015_06_30_14_05_09_001.kpt",
                                                     "\n接收波形结束!\n"}));
}

TEST(WaveCapture, CapturesInTheSameSecondGetTheNextFreeName) {
  Rig r;
  for (int i = 0; i < 3; ++i) {
    r.capture.Start();
    r.Send(ScanFrame(1, 20));
    r.capture.Stop();
  }
  for (const char* name : {"LMS_V1_2015_06_30_14_05_09_001.kpt", "LMS_V1_2015_06_30_14_05_09_001_001.kpt",
                           "LMS_V1_2015_06_30_14_05_09_001_002.kpt"})
    EXPECT_EQ(ReadAll(Raw(r.dir) / name).size(), 20u) << name;
  // The name alone, from what exists.
  const std::time_t t = FixedTime();
  EXPECT_EQ(WaveFileName(t, [](const std::string&) { return false; }), "LMS_V1_2015_06_30_14_05_09_001.kpt");
  int asked = 0;
  EXPECT_EQ(WaveFileName(t, [&](const std::string&) { return ++asked <= 12; }),
            "LMS_V1_2015_06_30_14_05_09_001_012.kpt");
}

// A name taken between the look and the open (here by a link that leads nowhere, which
// the look does not see) is neither followed nor emptied: the recording takes the next.
TEST(WaveCapture, ANameTakenUnderItsHandsIsPassedOver) {
  Rig r;
  fs::create_directories(Raw(r.dir));
  const fs::path elsewhere = r.dir / "elsewhere.kpt";
  fs::create_symlink(elsewhere, Raw(r.dir) / "LMS_V1_2015_06_30_14_05_09_001.kpt");
  r.capture.Start();
  r.Send(ScanFrame(1, 20));
  r.capture.Stop();
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_EQ(r.capture.Path(), (Raw(r.dir) / "LMS_V1_2015_06_30_14_05_09_001_001.kpt").string());
  EXPECT_EQ(ReadAll(Raw(r.dir) / "LMS_V1_2015_06_30_14_05_09_001_001.kpt").size(), 20u);
  EXPECT_EQ(r.log.Texts().front(), "正在接收波形：LMS_V1_2015_06_30_14_05_09_001_001.kpt");
}

// Where the program's folder cannot be written, the data folder is the user's own
// (~/.local/share/vesko/), which is not there before the first recording.
TEST(WaveCapture, TheFirstRecordingMakesADataFolderThatIsNotThereYet) {
  Rig r;
  r.root = r.dir.Dir() + "share/vesko/";
  r.capture.Start();
  r.Send(ScanFrame(1, 100));
  r.capture.Stop();
  EXPECT_EQ(r.capture.FramesWritten(), 1u);
  EXPECT_EQ(ReadAll(r.dir / "share/vesko/data/原始/LMS_V1_2015_06_30_14_05_09_001.kpt").size(), 100u);
}

TEST(WaveCapture, ARecordingThatCannotBeOpenedIsLoggedAndTakesNothing) {
  Rig r;
  std::ofstream(r.dir.Dir() + "data") << "a file where the folder should be";
  r.capture.Start();
  r.Send(ScanFrame(1, 100));
  r.Send(ScanFrame(1, 100));
  EXPECT_EQ(r.capture.FramesWritten(), 0u);
  const auto texts = r.log.Texts();
  ASSERT_EQ(texts.size(), 2u);  // one line for the failure, not one per frame
  EXPECT_EQ(texts[1], "\n波形文件打开失败，不记录波形：" + r.capture.Path() + "\n");
  // A new start tries again, here with the way cleared.
  fs::remove(r.dir.Dir() + "data");
  r.capture.Stop();
  r.capture.Start();
  r.Send(ScanFrame(1, 100));
  EXPECT_EQ(r.capture.FramesWritten(), 1u);
}

// Files may grow to 150 bytes here, as if the disk were full after that.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

TEST(WaveCapture, AFailedWriteIsLoggedOnceAndTheRestIsNotTaken) {
  Rig r;
  r.capture.Start();
  {
    FileSizeLimit full(150);
    for (int i = 0; i < 3; ++i) r.Send(ScanFrame(1, 100));
  }
  EXPECT_EQ(r.capture.FramesWritten(), 1u);
  EXPECT_EQ(r.log.Texts(), (std::vector<std::string>{"正在接收波形：LMS_V1_2015_06_30_14_05_09_001.kpt",
                                                     "\n波形文件写入失败，之后的波形不再记录：" + r.capture.Path() + "\n"}));
  r.Send(ScanFrame(1, 100));
  EXPECT_EQ(ReadAll(r.capture.Path()).size(), 150u);
}

// A receive thread writes frames while the window's thread starts and stops capture
// over and over: each recording holds whole frames only, every one the writer counted.
TEST(WaveCapture, StoppingWhileAReceiverWritesLeavesWholeFrames) {
  Rig r;
  const auto frame = ScanFrame(1, 1099);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> written{0};
  std::thread receiver([&] {
    while (!done.load()) {
      r.dispatcher.DispatchFrame(frame.data(), frame.size(), FrameKind::Own);
      if (r.ring.Size() > 100) r.ring.Reset();
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 30; ++i) {
    r.capture.Start();
    while (r.capture.FramesWritten() < 5) std::this_thread::yield();
    r.capture.Stop();
    written += r.capture.FramesWritten();
  }
  done = true;
  receiver.join();
  uint64_t bytes = 0;
  int files = 0;
  for (const auto& e : fs::directory_iterator(Raw(r.dir))) {
    const auto content = ReadAll(e.path());
    EXPECT_EQ(content.size() % frame.size(), 0u) << e.path();
    EXPECT_EQ(test::ToHex(content.data(), 4), "AA 88 88 AA");
    bytes += content.size();
    ++files;
  }
  EXPECT_EQ(files, 30);
  EXPECT_EQ(bytes, written.load() * frame.size());
}

// The test sensor's numbered scans, small enough that each send arrives as one chunk.
sensor::Bytes NumberedScan(uint16_t number) {
  return sensor::OwnScanFrame(-4500, 0, sensor::SampleDistances(20), 1, {}, number);
}

// The numbers of the scans in a recording, in order; a frame that is not one of the
// numbered scans whole reads as -1.
std::vector<int> RecordedNumbers(const std::string& path) {
  const auto bytes = ReadAll(path);
  std::vector<int> numbers;
  for (std::size_t at = 0; at + 12 <= bytes.size();) {
    const uint32_t len = ReadBe32(&bytes[at + 6]);
    if (len < kFrameOverhead || at + len > bytes.size()) break;
    const uint16_t number = ReadBe16(&bytes[at + 10]);
    const bool whole = sensor::Bytes(bytes.begin() + long(at), bytes.begin() + long(at + len)) == NumberedScan(number);
    numbers.push_back(whole ? number : -1);
    at += len;
  }
  return numbers;
}

// The program's data path against the test sensor on 127.0.0.1: the network link with
// its data and debug receivers, and the scan thread, driven here one pass at a time, as
// the program wires them to one dispatcher and the capture.
struct StreamRig : Rig {
  sensor::TestSensor sensor;
  RawChunkRing chunks;
  NetLink link{[this] {
                 NetLink::Deps d;
                 d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind k) { dispatcher.DispatchFrame(f, n, k); };
                 d.record = [this](const uint8_t* f, std::size_t n, FrameKind k) { dispatcher.RecordScanFrame(f, n, k); };
                 d.captureOn = &saveWave;
                 d.log = &log;
                 d.chunks = &chunks;
                 return d;
               }(),
               sensor::FastNetLinkOptions()};
  ScanRecordPool pool{4};
  NullControlSink controls;
  std::atomic<int> run{0};
  ScanThread scans{[this] {
    ScanThread::Deps d;
    d.chunks = &chunks;
    d.frames = &ring;
    d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind k) {
      dispatcher.DispatchFrame(f, n, k, CaptureRoute::RecordedElsewhere);
    };
    d.dataProtocol = &protocol;
    d.pool = &pool;
    d.log = &log;
    d.controls = &controls;
    d.runFlag = &run;
    return d;
  }()};
  std::size_t chunksIn = 0;

  bool Connect() {
    return sensor.StartTcp() &&
           link.Connect(NetConfig{"127.0.0.1", sensor.DebugPort(), sensor.DataPort(), true, true}) == kNetStarted &&
           sensor.WaitForConnections(true, true, std::chrono::seconds(5));
  }
  // Sends bytes on the data port and waits until the receiver has stored them as one chunk.
  bool Data(const sensor::Bytes& bytes) {
    sensor.Send(sensor::Channel::Data, bytes);
    ++chunksIn;
    return sensor::Eventually([&] { return chunks.WriteIndex() == chunksIn % RawChunkRing::kSlots; });
  }
  // Sends a scan on the debug port and waits until its receiver has dispatched it.
  bool Debug(const sensor::Bytes& bytes) {
    const std::size_t queued = ring.Size();
    sensor.Send(sensor::Channel::Debug, bytes);
    return sensor::Eventually([&] { return ring.Size() > queued; });
  }
};

// Whatever way the data-port chunks fall against the scan thread's passes (two waiting
// at one pass, a scan split over chunks that the pass skips, a pass between the halves
// of a scan), and with scans on the debug port between them, the recording holds each
// scan whole, once, in the order the sensor sent them, and nothing but scans. The last
// scan sent, number 99, closes each case: once it is in the recording, all before it has come.
TEST(WaveCapture, TheDataStreamIsRecordedWholeWhateverTheScanThreadTakes) {
  enum Step { Data, Debug, Pass };
  struct Case {
    const char* name;
    std::vector<std::pair<Step, sensor::Bytes>> steps;
    std::vector<int> recorded;
  };
  // Bytes from..to of scan n.
  auto part = [](uint16_t n, std::size_t from, std::size_t to = SIZE_MAX) {
    const sensor::Bytes scan = NumberedScan(n);
    return sensor::Bytes(scan.begin() + long(from), scan.begin() + long(std::min(to, scan.size())));
  };
  auto scan = [&](uint16_t n) { return part(n, 0); };
  auto join = [](sensor::Bytes a, const sensor::Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const sensor::Bytes pass;
  const std::vector<Case> cases = {
      {"two chunks wait for one pass", {{Data, scan(1)}, {Data, scan(2)}, {Pass, pass}}, {1, 2, 99}},
      {"three chunks and a pass, twice",
       {{Data, scan(1)}, {Data, scan(2)}, {Data, scan(3)}, {Pass, pass}, {Data, scan(4)}, {Data, scan(5)}, {Pass, pass}},
       {1, 2, 3, 4, 5, 99}},
      {"a scan split over two chunks before a pass", {{Data, part(1, 0, 30)}, {Data, part(1, 30)}, {Pass, pass}}, {1, 99}},
      {"a scan split by a pass", {{Data, part(1, 0, 30)}, {Pass, pass}, {Data, part(1, 30)}, {Pass, pass}}, {1, 99}},
      {"chunks that end inside the next scan",
       {{Data, join(scan(1), part(2, 0, 20))}, {Data, join(part(2, 20), part(3, 0, 7))}, {Data, part(3, 7)}, {Pass, pass}},
       {1, 2, 3, 99}},
      {"debug-port scans in between",
       {{Data, scan(1)}, {Debug, scan(2)}, {Data, scan(3)}, {Pass, pass}, {Debug, scan(4)}, {Pass, pass}},
       {1, 2, 3, 4, 99}},
      {"diagnostics, status frames and SICK telegrams are not recorded",
       {{Data, sensor::Frame(0xD5, 2, {1, 2, 3})},
        {Data, join(sensor::Frame(0xDC, 1, {4}), scan(1))},
        {Data, sensor::SickBinaryTelegram(-450000, 5000, sensor::SampleDistances(20))},
        {Pass, pass}},
       {1, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRig r;
    ASSERT_TRUE(r.Connect());
    r.capture.Start();
    for (const auto& [step, bytes] : c.steps) {
      if (step == Pass) r.scans.Pass();
      else ASSERT_TRUE(step == Data ? r.Data(bytes) : r.Debug(bytes));
    }
    ASSERT_TRUE(r.Data(NumberedScan(99)));
    r.scans.Pass();
    EXPECT_TRUE(sensor::Eventually([&] {
      const auto got = RecordedNumbers(r.capture.Path());
      return !got.empty() && got.back() == 99;
    }));
    r.capture.Stop();
    r.link.Disconnect();
    EXPECT_EQ(RecordedNumbers(r.capture.Path()), c.recorded);
  }
}

}  // namespace
}  // namespace vesko
