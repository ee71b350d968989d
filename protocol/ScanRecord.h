// One decoded scan as the scan thread hands it to the main dialog, the pool the records
// come from, and the interface that receives them (what receives WM_SCAN_DATA).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vesko {

inline constexpr int kScanMaxPoints = 4096;
// The window message the scan thread posts for each decoded scan (WM_USER + 100).
inline constexpr unsigned kWmScanData = 0x0400 + 100;

struct ScanRecord {
  int32_t count = 0;                // points stored, 0 .. kScanMaxPoints
  int32_t distance[kScanMaxPoints];  // cm
  double x[kScanMaxPoints];          // distance * cos(angle), cm
  double y[kScanMaxPoints];          // distance * sin(angle), cm
  double angle[kScanMaxPoints];      // degrees
};

// A fixed pool of records. The scan thread takes a free one, fills it and posts it;
// the receiver hands it back once drawn (or replaced by a newer one). A record is never
// written while it is out, so the receiver may read it at leisure. When every record is
// out the scan is dropped, not queued.
class ScanRecordPool {
 public:
  static constexpr std::size_t kRecords = 256;

  explicit ScanRecordPool(std::size_t records = kRecords);
  ScanRecordPool(const ScanRecordPool&) = delete;
  ScanRecordPool& operator=(const ScanRecordPool&) = delete;

  // A free record, the one returned last first: the scans in flight keep reusing the
  // same few records, which stay in the cache, instead of walking through all of them.
  // Null when none is free (counted as dropped).
  ScanRecord* Acquire();
  // Hands a record back. Null, foreign and already returned records are ignored.
  void Release(ScanRecord* record);
  std::size_t FreeCount() const;
  std::size_t Size() const { return size_; }
  // Scans dropped because no record was free, since the start.
  uint64_t Dropped() const { return dropped_.load(); }

 private:
  std::size_t size_;
  std::unique_ptr<ScanRecord[]> records_;
  mutable std::mutex mutex_;
  std::vector<std::size_t> free_;  // free indexes, the one returned last at the back
  std::vector<bool> out_;
  std::atomic<uint64_t> dropped_{0};
};

// The records of the program (256, allocated at first use).
ScanRecordPool& AppScanRecords();

// What receives decoded scans: the main dialog posts the record to its GUI thread and
// hands it back to the pool it came from (AppScanRecords() in the program) when drawn.
class ScanSink {
 public:
  virtual ~ScanSink() = default;
  // Called on the scan thread; must not block. The sink owns the record until it calls
  // Release on the pool.
  virtual void PostScan(ScanRecord* record) = 0;
};

// Hands every record straight back (the sink until the main dialog installs its own).
class DiscardScanSink : public ScanSink {
 public:
  explicit DiscardScanSink(ScanRecordPool& pool) : pool_(pool) {}
  void PostScan(ScanRecord* record) override { pool_.Release(record); }

 private:
  ScanRecordPool& pool_;
};

}  // namespace vesko
