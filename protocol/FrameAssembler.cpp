#include "protocol/FrameAssembler.h"

#include <algorithm>
#include <cstring>

#include "protocol/FrameDispatcher.h"
#include "protocol/SickTelegram.h"

namespace vesko {

namespace {
constexpr uint8_t kSickHead[4] = {0x02, 0x02, 0x02, 0x02};
constexpr uint32_t kSync88 = 0xAA8888AA, kSync77 = 0xAA7777AA, kSyncSick = 0x02020202;
constexpr uint32_t kSyncTail88 = 0x88AAAA88, kSyncTail77 = 0x77AAAA77;
constexpr std::size_t kOwnLengthAt = 10;   // bytes 6..9 hold the total length
constexpr std::size_t kSickLengthAt = 8;   // bytes 4..7 hold the data length
constexpr std::size_t kSickOverhead = 9;   // start, length, check byte
}  // namespace

FrameHandler MainDispatchHandler() {
  return [](const uint8_t* frame, std::size_t len, FrameKind kind) {
    MainDispatcher().DispatchFrame(frame, len, kind);
  };
}

AssemblerRules SerialPortRules() {
  return {.family77 = true, .sickBinary = true, .setsProtocol = true, .staleTicks = 500, .quietTicksOnly = true};
}
AssemblerRules DebugPortRules() {
  return {.family77 = true, .head77Anywhere = true, .staleTicks = 5, .quietTicksOnly = true};
}
AssemblerRules DataStreamRules() {
  return {.sickBinary = true, .sickText = true, .setsProtocol = true, .staleTicks = 500};
}

FrameAssembler::FrameAssembler(AssemblerRules rules, FrameHandler handler, std::atomic<int>* dataProtocol)
    : rules_(rules), handler_(std::move(handler)), dataProtocol_(dataProtocol) {}

void FrameAssembler::Tick() {
  if (state_ == kOpen) {
    if (++ticks_ > rules_.staleTicks) {
      ticks_ = 0;
      state_ = kStale;
    }
  } else {
    ticks_ = 0;
  }
}

void FrameAssembler::Start(const uint8_t (&head)[4], FrameKind kind) {
  std::memcpy(buf_.data(), head, 4);
  pos_ = 4;
  expected_ = 0;
  state_ = kOpen;
  ticks_ = 0;  // a new frame gets its own time, whatever the last one left
  kind_ = kind;
  if (rules_.setsProtocol && dataProtocol_) dataProtocol_->store(int(kind));
}

void FrameAssembler::Emit(const uint8_t* frame, std::size_t len, FrameKind kind) {
  if (handler_) handler_(frame, len, kind);
}

std::size_t FrameAssembler::QuietRun(std::size_t textEnd) const {
  std::size_t target = 0;
  switch (kind_) {
    case FrameKind::Own:
      if (rules_.head77Anywhere || pos_ < kOwnLengthAt) return 0;
      target = std::size_t(std::clamp<uint64_t>(expected_, kOwnLengthAt + 1, kFrameBufSize));
      break;
    case FrameKind::SickBinary:
      if (pos_ < kSickLengthAt) return 0;
      target = std::size_t(std::min<uint64_t>(expected_ + kSickOverhead, kFrameBufSize));
      break;
    case FrameKind::SickText:
      target = std::min(textEnd, kFrameBufSize);
      break;
  }
  // Positions below the target decide nothing; the byte that reaches it is stepped.
  return pos_ + 1 < target ? target - 1 - pos_ : 0;
}

void FrameAssembler::Feed(const uint8_t* p, std::size_t n) {
  // Text telegrams sent faster than the chunks are taken come several to a chunk, one
  // after the other; ETX ends each (no field holds it). Each is taken as a chunk of its
  // own, in order, so that none is lost and the newest is queued last.
  if (rules_.sickText && IsSickAsciiScanFrame(p, n) == 0) {
    const uint8_t* const end = p + n;
    for (const uint8_t* etx = std::find(p, end, uint8_t(0x03)); etx + 1 < end;
         etx = std::find(p, end, uint8_t(0x03))) {
      FeedChunk(p, std::size_t(etx + 1 - p));
      p = etx + 1;
    }
    n = std::size_t(end - p);
  }
  FeedChunk(p, n);
}

void FrameAssembler::FeedChunk(const uint8_t* p, std::size_t n) {
  if (state_ == kStale) {
    pos_ = 0;
    expected_ = 0;
  } else if (state_ == kOpen && n > 0 && rules_.quietTicksOnly) {
    ticks_ = 0;  // the open frame is still coming in
  }
  const bool chunkIsText = rules_.sickText && IsSickAsciiScanFrame(p, n) == 0;
  // A text telegram fills its chunk, from its first byte: nothing left open before it
  // continues into it.
  if (chunkIsText) Clear();
  // Its header, up to the scan fields, is replaced by STX and the template; the telegram
  // then ends at textEnd.
  const std::size_t fieldsAt = chunkIsText ? SickTextFieldsStart(p, n) : kSickTextFieldsAt;
  const std::size_t textEnd = fieldsAt <= n ? n - fieldsAt + kSickTextFieldsAt : 0;
  std::size_t i = 0;
  while (i < n) {
    if (pos_ >= 4 && rules_.bulkCopy) {
      const std::size_t run = std::min(QuietRun(textEnd), n - i);
      if (run > 0) {
        std::memcpy(buf_.data() + pos_, p + i, run);
        if (run >= 4) {
          sync_ = ReadBe32(p + i + run - 4);
        } else {
          for (std::size_t k = 0; k < run; ++k) sync_ = (sync_ << 8) | p[i + k];
        }
        pos_ += run;
        i += run;
        if (i >= n) break;
      }
    }
    const uint8_t b = p[i++];
    sync_ = (sync_ << 8) | b;
    if (rules_.head77Anywhere && sync_ == kSync77) {
      Start(kHead77, FrameKind::Own);
      continue;
    }
    if (pos_ == 0) {
      if (sync_ == kSync88) {
        Start(kHead88, FrameKind::Own);
      } else if (rules_.family77 && sync_ == kSync77) {
        Start(kHead77, FrameKind::Own);
      } else if (rules_.sickBinary && sync_ == kSyncSick) {
        Start(kSickHead, FrameKind::SickBinary);
      } else if (chunkIsText) {
        // The telegram's header is replaced by STX and the template.
        buf_[0] = 0x02;
        std::memcpy(buf_.data() + 1, kSickTextTemplate.data(), kSickTextTemplate.size());
        pos_ = kSickTextFieldsAt;
        expected_ = 0;
        state_ = kOpen;
        ticks_ = 0;
        kind_ = FrameKind::SickText;
        if (rules_.setsProtocol && dataProtocol_) dataProtocol_->store(int(FrameKind::SickText));
        i += fieldsAt - 1;
      }
      continue;
    }
    switch (kind_) {
      case FrameKind::Own: StepOwn(b); break;
      case FrameKind::SickBinary: StepSickBinary(b); break;
      case FrameKind::SickText: StepSickText(b, textEnd); break;
    }
  }
  // Nor does a text telegram go on into the next chunk: one its own chunk did not finish
  // (too short, other closing fields) is dropped here, not joined to what comes next.
  if (kind_ == FrameKind::SickText && pos_ != 0) Clear();
}

void FrameAssembler::StepOwn(uint8_t b) {
  buf_[pos_++] = b;
  if (pos_ == kOwnLengthAt) {
    expected_ = ReadBe32(buf_.data() + 6);
    // No frame is that long: what follows is looked at for the next head rather than
    // stored as the body of a frame that can never end.
    if (expected_ > kFrameBufSize) Reset();
    return;
  }
  if (pos_ < kOwnLengthAt) return;
  // A frame of exactly kFrameBufSize bytes is finished before the size limit applies.
  // It ends where its length says: without its tail there it is dropped, so that the
  // next byte, which may begin the next frame, is looked at as a head.
  if (pos_ == expected_) {
    const bool tail88 = sync_ == kSyncTail88;
    const bool tail77 = rules_.family77 && sync_ == kSyncTail77;
    if (tail88 || tail77) {
      state_ = kIdle;
      uint32_t len = 0;
      const int check = !rules_.family77 ? CheckFrame(buf_.data(), uint32_t(pos_), out_.data(), &len)
                        : tail88         ? CheckFrame88(buf_.data(), uint32_t(pos_), out_.data(), &len)
                                         : CheckFrame77(buf_.data(), uint32_t(pos_), out_.data(), &len);
      if (check == 0) Emit(out_.data(), len, FrameKind::Own);
    }
    Reset();
    return;
  }
  if (pos_ > expected_ || pos_ >= kFrameBufSize) Reset();
}

void FrameAssembler::StepSickBinary(uint8_t b) {
  buf_[pos_++] = b;
  if (pos_ == kSickLengthAt) {
    expected_ = ReadBe32(buf_.data() + 4);
    if (expected_ + kSickOverhead > kFrameBufSize) Reset();  // no telegram that long fits
    return;
  }
  if (pos_ < kSickLengthAt) return;
  if (pos_ == expected_ + kSickOverhead) {
    state_ = kIdle;
    uint32_t len = 0;
    if (CheckSickBinaryFrame(buf_.data(), pos_, out_.data(), &len) == 0) Emit(out_.data(), len, FrameKind::SickBinary);
    Reset();
    return;
  }
  if (pos_ > expected_ + kSickOverhead || pos_ >= kFrameBufSize) Reset();
}

void FrameAssembler::StepSickText(uint8_t b, std::size_t textEnd) {
  buf_[pos_++] = b;
  if (pos_ > kSickTextFieldsAt && pos_ == textEnd &&
      std::memcmp(buf_.data() + pos_ - kSickTextTail.size(), kSickTextTail.data(), kSickTextTail.size()) == 0) {
    state_ = kIdle;
    uint32_t len = uint32_t(pos_), outLen = 0;
    if (SickAsciiScanToBinary(buf_.data(), &len, out_.data(), &outLen) == kSickTextOk)
      Emit(out_.data(), outLen, FrameKind::SickText);
    Reset();
    return;
  }
  if (pos_ > textEnd || pos_ >= kFrameBufSize) Reset();
}

}  // namespace vesko
