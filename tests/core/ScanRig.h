// A scan thread that is not started, with its rings, pool and dispatcher: a test takes
// its passes one by one, and reads what it posted and wrote in the order made.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/Rings.h"
#include "protocol/ScanRecord.h"
#include "protocol/ScanThread.h"
#include "tests/core/RecordingSinks.h"
#include "tests/sensor/ScanFrames.h"

namespace vesko::test {

// The scan thread's control writes and posted scans in the order made, with the bounds
// of each hand-over made together.
class OrderedWrites : public NullControlSink, public ScanSink {
 public:
  explicit OrderedWrites(ScanRecordPool& pool) : pool_(pool) {}
  void SetText(int, int id, std::string text) override { Add(std::to_string(id) + "=" + text); }
  void Together(const std::function<void()>& writes) override {
    Add("{");
    writes();
    Add("}");
  }
  void PostScan(ScanRecord* record) override {
    Add("scan of " + std::to_string(record->count));
    pool_.Release(record);
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(m_);
    return events_;
  }

 private:
  void Add(std::string e) {
    std::lock_guard lock(m_);
    events_.push_back(std::move(e));
  }
  ScanRecordPool& pool_;
  mutable std::mutex m_;
  std::vector<std::string> events_;
};

struct ScanRig {
  RawChunkRing chunks;
  FrameRing frames;
  ScanRecordPool pool{4};
  test::RecordingScanSink sink{pool, /*hold=*/true};
  RecordingLog log;
  OrderedWrites controls{pool};
  std::atomic<int> run{0}, protocol{0};
  FrameDispatcher dispatcher{[this] {
    DispatchTargets t = GlobalDispatchTargets();
    t.frameRing = &frames;
    t.dataProtocol = &protocol;
    return t;
  }()};
  ScanThread thread{[this] {
    ScanThread::Deps d;
    d.chunks = &chunks;
    d.frames = &frames;
    d.dispatch = [this](const uint8_t* f, std::size_t n, FrameKind k) { dispatcher.DispatchFrame(f, n, k); };
    d.dataProtocol = &protocol;
    d.pool = &pool;
    d.log = &log;
    d.controls = &controls;
    d.runFlag = &run;
    return d;
  }(), ScanThread::Options{std::chrono::microseconds(100), std::chrono::microseconds(100)}};
  ScanRig() { thread.SetSink(&sink); }
  void Put(const sensor::Bytes& b) { chunks.Put(b.data(), b.size()); }
};

}  // namespace vesko::test
