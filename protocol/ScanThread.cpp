#include "protocol/ScanThread.h"

#include <charconv>

#include "protocol/ReplyContext.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/Shared.h"

namespace vesko {

std::atomic<int> g_bResetDisplay{0};
std::atomic<int> g_bDataRequested{0};

namespace {

// A counter as "%d" writes it, without a trip through printf: it is written on every scan.
std::string Decimal(int value) {
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

ScanThread::Deps Defaults(ScanThread::Deps d) {
  if (!d.chunks) d.chunks = &g_RawChunkRing;
  if (!d.frames) d.frames = &g_FrameRing;
  if (!d.dispatch) {
    // The link records the data-port stream itself, every chunk of it (StreamCapture):
    // what this thread cuts from the newest chunks goes to the display only.
    d.dispatch = [](const uint8_t* frame, std::size_t len, FrameKind kind) {
      MainDispatcher().DispatchFrame(frame, len, kind, CaptureRoute::RecordedElsewhere);
    };
  }
  if (!d.dataProtocol) d.dataProtocol = &g_nDataProtocol;
  if (!d.pool) d.pool = &AppScanRecords();
  if (!d.runFlag) d.runFlag = &g_bWaveThreadRun;
  return d;
}
}  // namespace

ScanThread::ScanThread(Deps deps, Options options)
    : d_(Defaults(std::move(deps))),
      options_(options),
      assembler_(DataStreamRules(), d_.dispatch, d_.dataProtocol),
      readOptions_(d_.readOptions),
      chunk_(std::make_unique<std::array<uint8_t, kFrameBufSize>>()),
      slot_(std::make_unique<std::array<uint8_t, kFrameBufSize>>()),
      scratch_(std::make_unique<ScanRecord>()) {}

ScanThread::~ScanThread() { Stop(); }

void ScanThread::SetSink(ScanSink* sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = sink;
}

void ScanThread::SetOptionsReader(std::function<ScanTextOptions()> read) {
  std::lock_guard lock(sinkMutex_);
  readOptions_ = std::move(read);
}

void ScanThread::Start() {
  std::lock_guard lock(controlMutex_);
  d_.runFlag->store(1);
  if (worker_.Running()) return;
  d_.chunks->SetWake(arrived_);
  d_.frames->SetWake(arrived_);
  try {
    worker_.Start([this](std::stop_token stop) { Run(stop); });
  } catch (...) {
    d_.runFlag->store(0);  // no thread: nothing runs
    throw;
  }
}

void ScanThread::Run(std::stop_token stop) {
  NameThisThread("scans");
  dumpCount_ = 0;
  Pacer pacer(stop);
  while (d_.runFlag->load() != 0 && !stop.stop_requested()) {
    bool hadChunk = false;
    const PassResult r = RunPass(&hadChunk);
    if (!hadChunk && r == PassResult::Idle) {
      // Nothing came: sleep until a chunk or a frame does. Cleared before looking, so
      // one that comes after the look sets it again and the wait returns at once.
      arrived_->Reset();
      if (!d_.chunks->HasNew() && d_.frames->Size() == 0 && !arrived_->Wait(stop)) break;
      continue;
    }
    // The pause for a pass without a chunk and the pause after every pass, slept as one:
    // one wake-up per pass for scans that come without chunks (serial line, playback).
    std::chrono::microseconds pause{0};
    if (!hadChunk) pause += options_.idleWait;
    if (r != PassResult::Reset) pause += options_.passWait;
    if (pause.count() > 0 && !pacer.Sleep(pause)) break;
  }
}

void ScanThread::Stop() {
  std::lock_guard lock(controlMutex_);
  d_.runFlag->store(0);
  worker_.StopAndJoin();
  d_.chunks->SetWake(nullptr);
  d_.frames->SetWake(nullptr);
}

bool ScanThread::Pass() {
  bool hadChunk = false;
  return RunPass(&hadChunk) != PassResult::Idle || hadChunk;
}

bool DoDisplayReset(std::atomic<int>& resetDisplay, FrameRing& frames, std::atomic<int>& dataRequested) {
  if (resetDisplay.exchange(0) != 1) return false;
  if (dataRequested.load() == 0) {
    frames.Reset();  // the frames queued since the request are dropped
    return true;
  }
  frames.SetHigh(0);  // a scan-data request went out: keep them, from the first
  dataRequested.store(0);
  return false;
}

ScanThread::PassResult ScanThread::RunPass(bool* hadChunk) {
  // Only the newest raw chunk is parsed; older ones are skipped. A frame left open by
  // the last chunk parsed cannot continue in this one when chunks were skipped between
  // them (or the connection was new): its end would be another frame's.
  std::size_t chunkLen = 0;
  bool gap = false;
  *hadChunk = d_.chunks->TakeNewest(chunk_->data(), &chunkLen, &gap);
  if (*hadChunk) {
    if (gap) assembler_.Clear();
    assembler_.ParseDataStream(chunk_->data(), chunkLen);
  }

  if (d_.frames->Size() == 0) return PassResult::Idle;
  if (DoDisplayReset(g_bResetDisplay, *d_.frames)) return PassResult::Reset;

  std::size_t len = 0;
  FrameKind kind = FrameKind::Own;
  if (!d_.frames->Pop(slot_->data(), &len, &kind)) return PassResult::Idle;

  // The counters as they stand when the frame is taken; written after the decoding,
  // with the scan.
  const int readIndex = int(d_.chunks->ReadIndex()), writeIndex = int(d_.chunks->WriteIndex());

  ScanTextOptions opt;
  ScanSink* sink = nullptr;
  {
    std::lock_guard lock(sinkMutex_);
    if (readOptions_) opt = readOptions_();
    sink = sink_;
  }
  LogSink& log = d_.log ? *d_.log : AppLog();
  // The clear goes through the log, in order with the text: the text of this scan,
  // written next, is never what it empties.
  if (opt.dumpScans && ++dumpCount_ >= kScanDumpsPerPane) {
    log.ClearPane(LogTarget::Main);
    dumpCount_ = 0;
  }

  ScanRecord* record = d_.pool->Acquire();  // none free: decoded for the log, not posted
  std::string text;
  decoder_.Decode(slot_->data(), len, kind, opt, record ? *record : *scratch_, text);
  if (!text.empty()) log.Write(LogTarget::Main, std::move(text));
  ControlSink& controls = d_.controls ? *d_.controls : AppControls();
  // Handed over together, so the window takes all three in one turn: one that woke for
  // the counters alone would paint them, and then paint again for the scan.
  // What it needs is captured as one reference, so the function is held in place and
  // nothing is allocated for it.
  struct Handover {
    ControlSink& controls;
    int readIndex, writeIndex;
    ScanRecord* record;
    ScanSink* sink;
    ScanRecordPool& pool;
  } h{controls, readIndex, writeIndex, record, sink, *d_.pool};
  controls.Together([&h] {
    h.controls.SetText(kMainDlg, kScanCountReadEdit, Decimal(h.readIndex));
    h.controls.SetText(kMainDlg, kScanCountWriteEdit, Decimal(h.writeIndex));
    if (h.record) {
      if (h.sink) {
        h.sink->PostScan(h.record);
      } else {
        h.pool.Release(h.record);
      }
    }
  });
  return PassResult::Decoded;
}

ScanThread& AppScanThread() {
  MainDispatcher();  // built first, so it outlives the scan thread at exit
  static ScanThread thread{ScanThread::Deps{}};
  return thread;
}

}  // namespace vesko
