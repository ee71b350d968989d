#include "protocol/ScanRecord.h"

#include <functional>

namespace vesko {

// Records are left uninitialised but for their count: 256 of them take about 29 MB,
// touched only as scans fill them.
ScanRecordPool::ScanRecordPool(std::size_t records)
    : size_(records), records_(new ScanRecord[records]), free_(records), freeCount_(records), out_(records, false) {
  for (std::size_t i = 0; i < records; ++i) free_[i] = i;
}

ScanRecord* ScanRecordPool::Acquire() {
  std::lock_guard lock(mutex_);
  if (freeCount_ == 0) {
    dropped_.fetch_add(1);
    return nullptr;
  }
  const std::size_t index = free_[freeHead_];
  freeHead_ = (freeHead_ + 1) % size_;
  --freeCount_;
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
  free_[(freeHead_ + freeCount_) % size_] = index;
  ++freeCount_;
}

std::size_t ScanRecordPool::FreeCount() const {
  std::lock_guard lock(mutex_);
  return freeCount_;
}

ScanRecordPool& AppScanRecords() {
  static ScanRecordPool pool;
  return pool;
}

}  // namespace vesko
