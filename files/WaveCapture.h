// Waveform capture: while capture is on, every scan frame (D5, sub-command 1 or 3) the
// dispatcher routes is appended as received to a recording file. The first frame after
// a (re)start opens a new file, data/原始/LMS_V1_<local time>_001.kpt below the data
// folder (FileUtils::GetDataDir()), with _001_001, _001_002 ... when that name is taken.
// The recording holds the frames one after the other, nothing else.
//
// The writer runs on whichever receive thread dispatched the frame, the capture buttons
// on the window's thread: one lock keeps a write and the closing of the file apart, so
// a frame is either wholly in the file or not at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "files/FileUtils.h"
#include "platform/LogSink.h"
#include "protocol/FrameDispatcher.h"

namespace vesko {

// Start a new file with the next frame; set by the capture start, cleared by its stop
// and by the writer.
extern std::atomic<int> g_bNewWaveFile;

inline constexpr const char* g_strLmsV1 = "LMS_V1_";  // prefix of this program's recordings
inline constexpr const char* g_strDataDir = "data/";  // folder of recordings
inline constexpr const char* kRawWaveDir = "原始/";   // inside it, the raw recordings

class WaveCapture {
 public:
  struct Options {
    std::function<std::string()> dataDir;  // empty: FileUtils::GetDataDir()
    std::function<std::time_t()> now;      // empty: the clock
    LogSink* log = nullptr;                // null: AppLog()
    std::atomic<int>* saveWave = nullptr;     // null: g_bSaveWave
    std::atomic<int>* newWaveFile = nullptr;  // null: g_bNewWaveFile
  };
  WaveCapture() : WaveCapture(Options{}) {}
  explicit WaveCapture(Options options);

  // Capture on: the next frame opens a new recording.
  void Start();
  // Capture off and the recording closed. True when there was a recording (the stop's
  // line is logged then).
  bool Stop();
  // One frame from the dispatcher (at most kFrameBufSize bytes); written only while
  // capture is on. A recording that cannot be opened or written is logged once and
  // takes no more frames until the next start.
  void SaveWaveformPacket(const uint8_t* frame, std::size_t len);

  // The path of the current recording ("" before the first).
  std::string Path() const;
  // Frames written into the current recording (0 again at a start).
  uint64_t FramesWritten() const;

 private:
  void NewFile();
  LogSink& Log() const;

  Options o_;
  mutable std::mutex mutex_;
  std::unique_ptr<FileUtils> m_pWaveFile;  // the recording; null before the first
  std::string path_;
  bool failed_ = false;
  uint64_t written_ = 0;
};

// The process's capture, written to by the main dispatcher's scan-frame route.
WaveCapture& AppWaveCapture();

// Makes the process's capture the dispatcher's capture hook, so that the scan frames it
// routes are written while capture is on. The window calls it before any link starts;
// only the first call sets the hook.
void InstallWaveCapture(FrameDispatcher& dispatcher);

// The name a recording started at the time gets in the folder: prefix, time, "_001",
// and "_001_<k>" from the first k whose name is free (exists tells).
std::string WaveFileName(std::time_t when, const std::function<bool(const std::string&)>& exists);

}  // namespace vesko
