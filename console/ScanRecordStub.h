// One decoded scan as the scan thread hands it to the main window. Stands in for the
// link layer's record until that one is in the tree; same fields, same capacity.
#pragma once

#include <cstdint>

namespace vesko {

inline constexpr int kScanMaxPoints = 4096;

struct ScanRecord {
  int32_t count = 0;                  // points in use, 0 .. kScanMaxPoints
  int32_t distance[kScanMaxPoints];   // cm
  double x[kScanMaxPoints];           // cm
  double y[kScanMaxPoints];           // cm
  double angle[kScanMaxPoints];       // degrees
};

}  // namespace vesko
