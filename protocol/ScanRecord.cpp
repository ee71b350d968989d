#include "protocol/ScanRecord.h"

#include <functional>

namespace vesko {

// Records are left uninitialised but for their count: 256 of them take about 29 MB,
// touched only as scans fill them (in a steady stream, only the first few ever are).
ScanRecordPool::ScanRecordPool(std::size_t records)
    : size_(records), records_(new ScanRecord[records]), out_(records, false) {
  free_.reserve(records);
  for (std::size_t i = records; i > 0; --i) free_.push_back(i - 1);  // record 0 is handed out first
}

ScanRecord* ScanRecordPool::Acquire() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) {
    dropped_.fetch_add(1);
    return nullptr;
  }
  const std::size_t index = free_.back();
  free_.pop_back();
  out_[index] = true;
  return &records_[index];
}

void ScanRecordPool::Release(ScanRecord* record) {
  const std::less<const ScanRecord*> before;
  if (record == nullptr || before(record, &records_[0]) || !before(record, &records_[0] + size_)) return;
  const std::size_t index = std::size_t(record - &records_[0]);
  std::lock_guard lock(mutex_);
  if (!out_[index]) return;
  out_[index] = false;
  free_.push_back(index);  // never beyond its reserve: an index is free at most once
}

std::size_t ScanRecordPool::FreeCount() const {
  std::lock_guard lock(mutex_);
  return free_.size();
}

ScanRecordPool& AppScanRecords() {
  static ScanRecordPool pool;
  return pool;
}

}  // namespace vesko
