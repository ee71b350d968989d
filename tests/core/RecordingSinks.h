// Sinks that record what the code under test logged and wrote, from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/LogSink.h"
#include "protocol/ScanRecord.h"

namespace vesko::test {

struct LogLine {
  LogTarget target;
  std::string text;
  bool cleared = false;  // a pane clear, not text
  bool operator==(const LogLine&) const = default;
};

class RecordingLog : public LogSink {
 public:
  void Write(LogTarget target, std::string text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({target, std::move(text)});
  }
  void ClearPane(LogTarget target) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({target, "", true});
  }
  std::vector<LogLine> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& l : Lines()) out.push_back(l.text);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

struct ControlWrite {
  enum Kind { Text, Select, Ip, Check } kind;
  int dialog;
  int id;
  std::string text;  // Text
  long long value;   // Select index, Ip address, Check state
  bool operator==(const ControlWrite&) const = default;
};

class RecordingControls : public ControlSink {
 public:
  void SetText(int dialog, int id, std::string text) override { Add({ControlWrite::Text, dialog, id, std::move(text), 0}); }
  void SelectIndex(int dialog, int id, int index) override { Add({ControlWrite::Select, dialog, id, "", index}); }
  void SetIpAddress(int dialog, int id, uint32_t address) override { Add({ControlWrite::Ip, dialog, id, "", address}); }
  void SetCheck(int dialog, int id, bool checked) override { Add({ControlWrite::Check, dialog, id, "", checked}); }
  std::vector<ControlWrite> Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    writes_.clear();
  }

 private:
  void Add(ControlWrite w) {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(w));
  }
  mutable std::mutex mutex_;
  std::vector<ControlWrite> writes_;
};

// What a posted scan held: its count, its distances and the angle of its first point.
struct RecordedScan {
  int count = 0;
  std::vector<int32_t> distances;
  double firstAngle = 0;
};

// Records every scan the scan thread posts. The record goes back to its pool at once,
// or, when the sink holds records, only at ReleaseAll (so the pool can run out).
class RecordingScanSink : public ScanSink {
 public:
  explicit RecordingScanSink(ScanRecordPool& pool, bool hold = false) : pool_(pool), hold_(hold) {}
  void PostScan(ScanRecord* r) override {
    {
      std::lock_guard lock(mutex_);
      scans_.push_back({r->count, std::vector<int32_t>(r->distance, r->distance + r->count),
                        r->count > 0 ? r->angle[0] : 0.0});
      if (hold_) held_.push_back(r);
    }
    changed_.notify_all();
    if (!hold_) pool_.Release(r);
  }
  // Waits until n scans have come; false when the timeout passed first.
  bool WaitForScans(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return scans_.size() >= n; });
  }
  std::vector<RecordedScan> Scans() const {
    std::lock_guard lock(mutex_);
    return scans_;
  }
  std::vector<int> Counts() const {
    std::vector<int> out;
    for (const RecordedScan& s : Scans()) out.push_back(s.count);
    return out;
  }
  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return scans_.size();
  }
  void ReleaseAll() {
    std::lock_guard lock(mutex_);
    for (ScanRecord* r : held_) pool_.Release(r);
    held_.clear();
  }

 private:
  ScanRecordPool& pool_;
  const bool hold_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedScan> scans_;
  std::vector<ScanRecord*> held_;
};

}  // namespace vesko::test
