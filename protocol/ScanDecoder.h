// Decoding of one frame-ring slot into a ScanRecord: start angle, angle step, point
// count and distances in the layout of the slot's kind, each point turned into x and y,
// and the text the scan thread writes into the main log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/Rings.h"
#include "protocol/ScanRecord.h"

namespace vesko {

// The display options the decoder looks at, read from their check boxes at the moment
// of use.
struct ScanTextOptions {
  bool dumpScans = false;  // 1473 "扫描数据": write each scan as text
  bool fast = false;       // 1134 "极速": no SICK headers, no sub-command 3 lines
};

struct ScanHeader {
  float start = 0;     // degrees
  float step = 0;      // degrees
  uint32_t count = 0;  // as the frame announces it
};

// Appends one point of the scan dump: the characters of "%6.2f\t%5d\t" with the angle
// and the distance, without a format call (the dump writes tens of thousands a second).
void AppendDumpPoint(std::string& text, double angle, int distance);

class ScanDecoder {
 public:
  // Decodes one slot of the given length. Fills the record (at most 4096 points, and no
  // more than the slot holds) and appends the scan's log text, if any, to text.
  // Nothing outside the len bytes of the slot is read.
  ScanHeader Decode(const uint8_t* slot, std::size_t len, FrameKind kind, ScanTextOptions options,
                    ScanRecord& record, std::string& text);

  // The step used when an own frame's step code is not 0 to 3: the last valid step,
  // 0.5 degree before any.
  float LastStep() const { return step_; }
  // The second value per point of the last sub-command 3 frame (value * 128).
  const int32_t* Sub3Values() const { return sub3_; }

 private:
  // Each point's angle and its cosine and sine, worked out once for a start angle and
  // step: a sensor sends the same ones scan after scan.
  struct Directions {
    float start = 0, step = 0;  // compared bit for bit: the same bits give the same values
    int count = 0;              // points worked out so far
    float angle[kScanMaxPoints];
    double cos[kScanMaxPoints];
    double sin[kScanMaxPoints];
  };
  const Directions& DirectionsFor(float start, float step, int count);

  std::unique_ptr<Directions> directions_ = std::make_unique<Directions>();
  float step_ = 0.5f;
  int32_t sub3_[kScanMaxPoints] = {};
};

}  // namespace vesko
