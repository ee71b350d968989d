// Waveform capture and playback in the main window: scans streamed by the test sensor
// are recorded through the real receive path, and the recording, chosen through the
// file dialog, is played back frame by frame into the chart. Every recorded frame is
// drawn once, in order.
//
// VESKO_RECORD_SECONDS sets how long the sensor streams (a few seconds by default; a
// minute for the long check).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "console/ConnectionPanel.h"
#include "console/Playback.h"
#include "console/VeskoDlg.h"
#include "files/WaveCapture.h"
#include "link/LinkActions.h"
#include "link/LinkState.h"
#include "platform/ui/ChartWidget.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiServices.h"
#include "protocol/ScanDecoder.h"
#include "protocol/ScanRecord.h"
#include "protocol/Shared.h"
#include "tests/core/TempDir.h"
#include "tests/sensor/ScanFrames.h"
#include "tests/sensor/TestSensor.h"
#include "tests/ui/ClickControl.h"
#include "tests/ui/FastWindow.h"
#include "tests/ui/UiTestUtil.h"

namespace vesko {
namespace {

namespace fs = std::filesystem;

CVeskoDlg::Options Fast() { return test::FastWindow(); }

// The window's way out stops the Qt boxes for workers; the tests after these get them back.
struct Scripted : test::ScriptedBoxes {
  ~Scripted() { QtUi().Resume(); }
};

// The scan frames in a recording, counted without the player: they follow one another
// from the first byte, each as long as its length field says.
std::vector<std::vector<uint8_t>> FramesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::vector<uint8_t>> frames;
  for (std::size_t at = 0; at + 10 <= bytes.size();) {
    const uint32_t len = ReadBe32(bytes.data() + at + 6);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at) + 4),
              std::vector<uint8_t>(kHead88, kHead88 + 4));
    if (len < kFrameOverhead || at + len > bytes.size()) break;
    frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + len));
    at += len;
  }
  return frames;
}

int RecordSeconds(int byDefault = 1) {
  const char* s = std::getenv("VESKO_RECORD_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : byDefault;
}

// The program's window shown, with a test sensor on loopback. "连接" and "断开" are
// clicked as the operator does, through the window system; the capture's buttons are
// parked off the window and reached by their event.
struct ShownWindow {
  Scripted scripted;
  sensor::TestSensor sensor;
  CVeskoDlg dlg{Fast()};
  std::string recording;  // removed when the test ends

  void Open() {
    ASSERT_TRUE(sensor.StartTcp());
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    test::ProcessPending();
  }
  // Links the window to the sensor on both ports.
  void Connect() {
    g_nDebugPort.store(sensor.DebugPort());
    dlg.SetText(1415, "127.0.0.1");
    dlg.SetText(1417, std::to_string(sensor.DataPort()));
    ASSERT_NO_FATAL_FAILURE(test::ClickControl(dlg, kNetConnectButton));
    ASSERT_TRUE(sensor.WaitForConnections(true, true, std::chrono::seconds(3)));
  }
  void Disconnect() {
    ASSERT_NO_FATAL_FAILURE(test::ClickControl(dlg, kNetDisconnectButton));
    ASSERT_EQ(g_nLinkState.load(), kLinkDown);
  }
  void ConnectAndCapture() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(dlg.Send(Event::Clicked, 1094));  // "开始采集波形"
  }
  void StopCaptureAndDisconnect() {
    ASSERT_TRUE(dlg.Send(Event::Clicked, 1095));  // "停止采集波形"
    recording = AppWaveCapture().Path();
    ASSERT_NO_FATAL_FAILURE(Disconnect());
  }
  ~ShownWindow() {
    dlg.Shutdown();
    g_nDebugPort.store(4002);
    if (!recording.empty()) fs::remove(recording);
  }
};

// The number a numbered scan of the test sensor carries.
uint16_t ScanNumber(const std::vector<uint8_t>& frame) { return frame.size() > 11 ? ReadBe16(&frame[10]) : 0; }

// Chooses the recording and plays it, one "单包↓" at a time, each drawn before the next,
// until the end of the file. The frames drawn.
std::size_t PlayWhole(CVeskoDlg& dlg, ScriptedUi& ui, const std::string& path) {
  // The scan thread has nothing of the link left.
  EXPECT_TRUE(test::ProcessUntil(
      [] { return g_FrameRing.Size() == 0 && g_RawChunkRing.ReadIndex() == g_RawChunkRing.WriteIndex(); }));
  test::ProcessPending();
  const uint64_t drawnBefore = dlg.ScansDrawn();
  ui.QueuePaths({path});
  EXPECT_TRUE(dlg.Send(Event::Clicked, 1096));  // "选择目标文件"
  EXPECT_EQ(g_nPlayCount.load(), 1);
  const auto asked = ui.Asked();
  EXPECT_TRUE(!asked.empty() && asked.back().caption == "All Files(*.*)|*.*|(*.kpt)|*.kpt||");
  // The dialog opens where the recordings are, once there are any.
  const std::string recordings = FileUtils::GetDataDir() + "data/原始/";
  if (FileUtils::DirExists(recordings)) {
    EXPECT_TRUE(!asked.empty() && asked.back().folder == recordings);
  }
  // A file that grows as it is played would never end.
  const std::size_t inFile = FramesOf(path).size();
  std::size_t played = 0;
  for (;;) {
    if (played > inFile) {
      ADD_FAILURE() << "more frames played than the file held";
      break;
    }
    const uint64_t drawn = dlg.ScansDrawn();
    EXPECT_TRUE(dlg.Send(Event::Clicked, 1148));
    if (g_nPlayIndex.load() == 0) break;  // "当前文件已经读取完毕": nothing was queued
    if (!test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn; })) {
      ADD_FAILURE() << "frame " << played + 1 << " not drawn\n" << dlg.LogText();
      break;
    }
    ++played;
  }
  EXPECT_NE(dlg.LogText().find("当前文件已经读取完毕\n"), std::string::npos);
  EXPECT_EQ(dlg.ScansDrawn() - drawnBefore, played);
  return played;
}

TEST(CapturePlayback, EveryRecordedScanIsPlayedBackIntoTheChart) {
  ShownWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open());
  CVeskoDlg& dlg = w.dlg;
  sensor::TestSensor& sensor = w.sensor;
  EXPECT_TRUE(dlg.Enabled(1094));
  EXPECT_FALSE(dlg.Enabled(1095));

  // Connect and record.
  ASSERT_NO_FATAL_FAILURE(w.ConnectAndCapture());
  EXPECT_FALSE(dlg.Enabled(1094));
  EXPECT_TRUE(dlg.Enabled(1095));
  const int seconds = RecordSeconds();
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 25, 541);
  ASSERT_TRUE(test::ProcessUntil([&] { return sensor.Streamed() >= uint64_t(25 * seconds); }, 2000 * seconds + 3000));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  ASSERT_NO_FATAL_FAILURE(w.StopCaptureAndDisconnect());
  const std::string& path = w.recording;
  const uint64_t written = AppWaveCapture().FramesWritten();
  EXPECT_TRUE(dlg.Enabled(1094));
  test::ProcessPending();
  const std::string log = dlg.LogText();
  EXPECT_NE(log.find("正在接收波形：" + FileUtils::GetFileName(path)), std::string::npos);
  EXPECT_NE(log.find("\n接收波形结束!\n"), std::string::npos);

  const auto recorded = FramesOf(path);
  EXPECT_EQ(recorded.size(), written);
  EXPECT_GE(recorded.size(), std::size_t(10 * seconds));  // most of what was streamed

  const std::size_t played = PlayWhole(dlg, w.scripted.ui, path);
  std::printf("%d s streamed: %zu frames recorded, %zu played\n", seconds, recorded.size(), played);
  EXPECT_EQ(played, recorded.size());
  EXPECT_EQ(dlg.Chart().Model().Series0().Count(), 541u);

  // Three steps on and one back: four scans drawn, the last from the file's second frame.
  w.scripted.ui.QueuePaths({path});
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1096));
  for (int id : {1148, 1148, 1148, 1149}) {
    const uint64_t drawn = dlg.ScansDrawn();
    ASSERT_TRUE(dlg.Send(Event::Clicked, id));
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn; })) << id;
  }
}

// A recording made elsewhere (by the program against test_sensor_app, say), named by
// VESKO_PLAY_FILE: played whole, every frame in it drawn.
TEST(CapturePlayback, PlaysAGivenRecordingWhole) {
  const char* given = std::getenv("VESKO_PLAY_FILE");
  if (!given || !*given) GTEST_SKIP() << "VESKO_PLAY_FILE names no recording";
  const auto recorded = FramesOf(given);
  Scripted scripted;
  CVeskoDlg dlg(Fast());
  ASSERT_TRUE(dlg.Create());
  const std::size_t played = PlayWhole(dlg, scripted.ui, given);
  std::printf("%s: %zu frames recorded, %zu played\n", given, recorded.size(), played);
  EXPECT_EQ(played, recorded.size());
  dlg.Shutdown();
}

// A 50 Hz stream of numbered 1081-point scans on the data port, recorded through the
// program's own receive path while the scan thread shows the newest data-port chunk
// only: the recording holds every scan sent, whole, once each and in order.
TEST(CapturePlayback, EveryScanOfAFiftyHertzStreamIsRecorded) {
  constexpr int kRate = 50, kPoints = 1081;
  const int seconds = RecordSeconds(3);
  ShownWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open());
  ASSERT_NO_FATAL_FAILURE(w.ConnectAndCapture());
  sensor::TestSensor& sensor = w.sensor;

  sensor.NumberScans(true);
  const uint64_t first = sensor.Streamed();
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, kRate, kPoints);
  ASSERT_TRUE(test::ProcessUntil([&] { return sensor.Streamed() - first >= uint64_t(kRate * seconds); },
                                 2000 * seconds + 3000));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  const uint64_t sent = sensor.Streamed() - first;
  const auto scanOf = [&](uint64_t n) {
    return sensor::OwnScanFrame(-4500, sensor::OwnStepCodeFor(kPoints), sensor::SampleDistances(kPoints), 1, {}, uint16_t(n));
  };
  // The last scan sent closes the recording: once it is in the file, all before it has come.
  const std::string path = AppWaveCapture().Path();
  const std::size_t frameLen = scanOf(0).size();
  const bool lastCame = test::ProcessUntil([&] {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = std::streamoff(in.tellg());
    if (!in || size < std::streamoff(frameLen)) return false;
    std::vector<uint8_t> tail(frameLen);
    in.seekg(size - std::streamoff(frameLen));
    in.read(reinterpret_cast<char*>(tail.data()), std::streamsize(frameLen));
    return in && tail == scanOf(first + sent - 1);
  });
  ASSERT_NO_FATAL_FAILURE(w.StopCaptureAndDisconnect());
  EXPECT_TRUE(lastCame) << "the last scan sent is not the recording's last";

  const auto recorded = FramesOf(path);
  std::size_t whole = 0, missing = 0, repeated = 0;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i] == scanOf(ScanNumber(recorded[i]))) ++whole;
    if (i == 0) continue;
    const uint16_t step = uint16_t(ScanNumber(recorded[i]) - ScanNumber(recorded[i - 1]));
    if (step == 0) ++repeated;
    else missing += step - 1u;
  }
  std::printf("%d s at %d Hz: %llu scans sent, %zu recorded (%zu missing between the first and the last, %zu twice)\n",
              seconds, kRate, static_cast<unsigned long long>(sent), recorded.size(), missing, repeated);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(ScanNumber(recorded.front()), uint16_t(first));
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(repeated, 0u);
  EXPECT_EQ(whole, recorded.size());
  EXPECT_EQ(recorded.size(), sent);
}

// A capture started in the middle of a stream goes on while the link is taken down and
// made again, and its recording is played meanwhile: it holds every scan that came while
// capture was on, whole and once each, and nothing that was played.
TEST(CapturePlayback, ARecordingGoesOnAcrossALinkTakenDownAndIsPlayedMeanwhile) {
  constexpr int kPoints = 541;
  ShownWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open());
  CVeskoDlg& dlg = w.dlg;
  sensor::TestSensor& sensor = w.sensor;
  sensor.NumberScans(true);
  const auto scanOf = [](uint64_t n) {
    return sensor::OwnScanFrame(-4500, sensor::OwnStepCodeFor(kPoints), sensor::SampleDistances(kPoints), 1, {},
                                uint16_t(n));
  };
  // Streams until the count of scans sent reaches `until`, then stops and waits until
  // the last scan sent is the recording's last.
  const auto streamUntil = [&](uint64_t until) {
    sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, kPoints);
    ASSERT_TRUE(test::ProcessUntil([&] { return sensor.Streamed() >= until; }));
    sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
    const uint64_t last = sensor.Streamed() - 1;
    ASSERT_TRUE(test::ProcessUntil([&] {
      const auto frames = FramesOf(AppWaveCapture().Path());
      return !frames.empty() && frames.back() == scanOf(last);
    })) << "scan " << last << " is not the recording's last";
  };

  ASSERT_NO_FATAL_FAILURE(w.Connect());
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, kPoints);
  ASSERT_TRUE(test::ProcessUntil([&] { return sensor.Streamed() >= 3; }));
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1094));  // "开始采集波形", while scans come
  const uint64_t startedAt = sensor.Streamed();
  ASSERT_NO_FATAL_FAILURE(streamUntil(startedAt + 5));
  w.recording = AppWaveCapture().Path();
  const std::string& path = w.recording;

  // The link taken down: capture stays on, and its recording can be played.
  ASSERT_NO_FATAL_FAILURE(w.Disconnect());
  EXPECT_EQ(g_bSaveWave.load(), 1);
  EXPECT_TRUE(dlg.Enabled(1095));
  const uint64_t written = AppWaveCapture().FramesWritten();
  EXPECT_EQ(PlayWhole(dlg, w.scripted.ui, path), FramesOf(path).size());
  EXPECT_EQ(AppWaveCapture().FramesWritten(), written);

  // "文件↓" opens it again; the link is made again while it is open, and a step is
  // played among the live scans.
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1153));
  ASSERT_NO_FATAL_FAILURE(w.Connect());
  ASSERT_NO_FATAL_FAILURE(streamUntil(sensor.Streamed() + 5));
  const uint64_t drawn = dlg.ScansDrawn();
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1148));  // "单包↓"
  ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn; }));
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1095));  // "停止采集波形"
  ASSERT_NO_FATAL_FAILURE(w.Disconnect());

  const auto recorded = FramesOf(path);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.size(), AppWaveCapture().FramesWritten());
  // A scan sent after the start came after it (the one being sent at the click may not
  // have); from the first to the last sent, each is there once and whole.
  EXPECT_LE(ScanNumber(recorded.front()), startedAt + 1);
  EXPECT_EQ(recorded.back(), scanOf(sensor.Streamed() - 1));
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(recorded[i], scanOf(ScanNumber(recorded[i]))) << "frame " << i << " is not whole";
    if (i > 0) {
      EXPECT_EQ(ScanNumber(recorded[i]), uint16_t(ScanNumber(recorded[i - 1]) + 1)) << "frame " << i;
    }
  }
}

// A link brought up and closed again in the middle of a playback asks for a display
// reset; the close has emptied the ring already, so the frame stepped to next is the
// one the chart shows, not one the reset throws away.
TEST(CapturePlayback, AFrameSteppedToAfterALinkWasClosedIsDrawn) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "LMS_V1_steps_001.kpt").string();
  {
    std::ofstream out(path, std::ios::binary);
    for (uint16_t n = 1; n <= 3; ++n) {
      std::vector<uint16_t> d(5, 500);
      d[0] = uint16_t(1000 + n);  // the frame's number, as its first distance
      const sensor::Bytes f = sensor::OwnScanFrame(-4500, 0, d);
      out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
  }
  ShownWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open());
  CVeskoDlg& dlg = w.dlg;
  const ChartSeries& series = dlg.Chart().Model().Series0();
  auto step = [&](int expected) {
    const uint64_t drawn = dlg.ScansDrawn();
    ASSERT_TRUE(dlg.Send(Event::Clicked, 1148));  // "单包↓"
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn; })) << "frame " << expected << " not drawn";
    ASSERT_EQ(series.Count(), 5u);
    EXPECT_EQ(series.Point(0).y, 1000 + expected);
  };
  w.scripted.ui.QueuePaths({path});
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1096));  // "选择目标文件"
  ASSERT_EQ(g_nPlayCount.load(), 1);
  step(1);
  // "连接" and "断开" between two steps.
  ASSERT_NO_FATAL_FAILURE(w.Connect());
  ASSERT_NO_FATAL_FAILURE(w.Disconnect());
  step(2);
  step(3);
}

// Scans that differ from one another, recorded from the data port, played step by step
// forward past the end of the file and back past its start: each step draws the very
// frame it stepped to, point for point.
TEST(CapturePlayback, EachStepDrawsTheFrameSteppedTo) {
  ShownWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open());
  ASSERT_NO_FATAL_FAILURE(w.ConnectAndCapture());
  CVeskoDlg& dlg = w.dlg;
  sensor::TestSensor& sensor = w.sensor;
  const uint64_t first = sensor.Streamed();
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 50, 541, sensor::ScanMotion{true, 30});
  ASSERT_TRUE(test::ProcessUntil([&] { return sensor.Streamed() - first >= 6; }));
  sensor.Stream(sensor::Channel::Data, sensor::StreamKind::Own, 0);
  const uint64_t sent = sensor.Streamed() - first;
  ASSERT_TRUE(test::ProcessUntil([&] { return AppWaveCapture().FramesWritten() >= sent; }));
  ASSERT_NO_FATAL_FAILURE(w.StopCaptureAndDisconnect());
  const std::string& path = w.recording;
  const auto recorded = FramesOf(path);
  ASSERT_EQ(recorded.size(), sent);

  const ChartSeries& series = dlg.Chart().Model().Series0();
  ScanDecoder decoder;
  auto record = std::make_unique<ScanRecord>();
  // The chart (angle, distance) against the frame's own points.
  const auto drawnIs = [&](std::size_t k) {
    std::string text;
    decoder.Decode(recorded[k].data(), recorded[k].size(), FrameKind::Own, {}, *record, text);
    if (series.Count() != std::size_t(record->count)) return false;
    for (int i = 0; i < record->count; ++i)
      if (series.Point(std::size_t(i)).x != record->angle[i] || series.Point(std::size_t(i)).y != record->distance[i])
        return false;
    return true;
  };
  ASSERT_TRUE(test::ProcessUntil([] { return g_FrameRing.Size() == 0; }));
  w.scripted.ui.QueuePaths({path});
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1096));  // "选择目标文件"
  // A step that draws the frame expected. (The last live scan may still be on its way
  // to the chart at the first step.)
  const auto step = [&](int id, std::size_t expected) {
    const uint64_t drawn = dlg.ScansDrawn();
    ASSERT_TRUE(dlg.Send(Event::Clicked, id));
    ASSERT_TRUE(test::ProcessUntil([&] { return dlg.ScansDrawn() > drawn && drawnIs(expected); }))
        << id << " to frame " << expected;
  };
  for (std::size_t k = 0; k < recorded.size(); ++k) step(1148, k);  // "单包↓"
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1148));                     // past the end
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1153));                     // "文件↓": the file again
  for (std::size_t k = 0; k < 3; ++k) step(1148, k);
  step(1149, 1);  // "单包↑"
  step(1149, 0);
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1149));  // past the start
  step(1148, 1);
  test::ProcessPending();
  const std::string log = dlg.LogText();
  for (const char* line : {"当前文件已经读取完毕\n", "当前操作文件：", "当前已经是第一包数据了！！\n\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(CapturePlayback, CaptureNeedsTheCommandThreadAndPlaybackAFreeLink) {
  Scripted scripted;
  CVeskoDlg dlg(Fast());
  ASSERT_TRUE(dlg.Create());
  g_nLinkState.store(kLinkUp);
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1096));
  EXPECT_TRUE(scripted.ui.Asked().empty());  // no dialog
  g_nLinkState.store(kLinkStart);
  g_bCmdThreadRun.store(0);
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1094));
  g_bCmdThreadRun.store(1);
  EXPECT_EQ(g_bSaveWave.load(), 0);
  EXPECT_TRUE(dlg.Enabled(1094));
  // Automatic playback's start and stop.
  dlg.SetCheck(1150, true);
  dlg.SetCheck(1151, false);
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1150));
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1154));
  EXPECT_EQ(g_bAutoPlay.load(), 1);
  EXPECT_TRUE(dlg.Enabled(1155));
  EXPECT_FALSE(dlg.Enabled(1154));
  ASSERT_TRUE(dlg.Send(Event::Clicked, 1155));
  EXPECT_EQ(g_bAutoPlay.load(), 0);
  EXPECT_FALSE(dlg.Enabled(1155));
  EXPECT_TRUE(dlg.Enabled(1154));
  test::ProcessPending();
  // The two refusals in turn. The command-reply thread may have ended while its flag was
  // cleared above (that flag is its run flag), so its last line may come among them.
  const std::string log = dlg.LogText();
  const std::size_t link = log.find("请先关闭网络或者串口，防止互相干扰\n");
  ASSERT_NE(link, std::string::npos) << log;
  EXPECT_NE(log.find("请先打开串口\n", link), std::string::npos) << log;
  dlg.Shutdown();
}

}  // namespace
}  // namespace vesko
