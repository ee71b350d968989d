// The scan thread: each pass hands the newest raw data-port chunk to the data-stream
// assembler, decodes at most one frame of the frame ring into a ScanRecord and posts it
// to the ScanSink (the main dialog), then sleeps.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "platform/Worker.h"
#include "protocol/FrameAssembler.h"
#include "protocol/Rings.h"
#include "protocol/ScanDecoder.h"
#include "protocol/ScanRecord.h"

namespace vesko {

// One-shot request to drop what the display has pending (serial close, disconnect,
// close of the main dialog, playback stop, firmware update); cleared by the scan thread.
extern std::atomic<int> g_bResetDisplay;
// A scan-data request went out: after a display reset keep the frames that came since.
extern std::atomic<int> g_bDataRequested;

// Does a display reset asked for in resetDisplay (cleared) on the frame ring: the frames
// queued since are dropped, unless a scan-data request went out (dataRequested, then
// cleared), when they are kept, from the first. True when the ring was emptied.
bool DoDisplayReset(std::atomic<int>& resetDisplay, FrameRing& frames,
                    std::atomic<int>& dataRequested = g_bDataRequested);

// Controls of the main dialog the scan thread writes.
inline constexpr int kScanCountReadEdit = 1158;   // "当前：" raw chunks taken
inline constexpr int kScanCountWriteEdit = 1159;  // "最新：" raw chunks stored
inline constexpr int kScanDumpCheck = 1473;       // "扫描数据"
inline constexpr int kScanFastCheck = 1134;       // "极速"
inline constexpr int kScanDumpsPerPane = 100;     // the pane is emptied after this many dumped scans

class ScanThread {
 public:
  // With nothing at all to do (no raw chunk, no frame queued) the thread sleeps until a
  // chunk or a frame comes; the waits below pace it while data flows.
  struct Options {
    std::chrono::microseconds idleWait{std::chrono::milliseconds(5)};   // no raw chunk, frames queued
    std::chrono::microseconds passWait{std::chrono::milliseconds(20)};  // after every pass
  };
  struct Deps {
    RawChunkRing* chunks = nullptr;          // null: g_RawChunkRing
    FrameRing* frames = nullptr;             // null: g_FrameRing
    // Assembled frames; empty: the main dispatcher, without its recording (the link
    // records the data-port stream itself).
    FrameHandler dispatch;
    std::atomic<int>* dataProtocol = nullptr;  // null: g_nDataProtocol
    ScanRecordPool* pool = nullptr;          // null: AppScanRecords()
    LogSink* log = nullptr;                  // null: AppLog()
    ControlSink* controls = nullptr;         // null: AppControls()
    std::atomic<int>* runFlag = nullptr;     // null: g_bWaveThreadRun
    // Reads check boxes 1473 and 1134 at the moment of use; empty reads "not ticked".
    std::function<ScanTextOptions()> readOptions;
  };

  explicit ScanThread(Deps deps) : ScanThread(std::move(deps), Options{}) {}
  ScanThread(Deps deps, Options options);
  ~ScanThread();
  ScanThread(const ScanThread&) = delete;
  ScanThread& operator=(const ScanThread&) = delete;

  // Where decoded scans go; until one is set (or after null) records go straight back.
  // The sink must stay alive until it is replaced or the thread stopped.
  void SetSink(ScanSink* sink);
  void SetOptionsReader(std::function<ScanTextOptions()> read);

  // Sets the run flag and starts the thread unless it runs already. Throws
  // std::system_error, with the flag cleared, when no thread can be made.
  void Start();
  // Clears the run flag, wakes the thread and joins it.
  void Stop();
  bool Running() const { return worker_.Running(); }

  // One pass without the sleeps (the thread runs these); false when it found nothing.
  bool Pass();
  FrameAssembler& Assembler() { return assembler_; }

 private:
  enum class PassResult { Idle, Reset, Decoded };
  void Run(std::stop_token stop);
  PassResult RunPass(bool* hadChunk);

  Deps d_;
  Options options_;
  FrameAssembler assembler_;
  ScanDecoder decoder_;
  std::mutex sinkMutex_;
  ScanSink* sink_ = nullptr;
  std::function<ScanTextOptions()> readOptions_;
  std::unique_ptr<std::array<uint8_t, kFrameBufSize>> chunk_, slot_;
  std::unique_ptr<ScanRecord> scratch_;  // decodes a scan that finds no free record
  int dumpCount_ = 0;
  std::mutex controlMutex_;
  // Set by the rings on every chunk and frame while the thread runs.
  std::shared_ptr<ManualResetEvent> arrived_ = std::make_shared<ManualResetEvent>();
  Worker worker_;
};

// The scan thread of the program, over the process-wide rings and AppScanRecords().
ScanThread& AppScanThread();

}  // namespace vesko
