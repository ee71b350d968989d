// The link side of a firmware update for the fuzz targets: what the sensor sends goes
// into the update tap's ring while the tap of the link is on, else through the link's
// own frame assembler to a dispatcher of its own (which sets the update's named events,
// as the main dispatcher does). The exchange it gives waits for nothing: a reply that
// is not there at once is none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/FrameAssembler.h"
#include "protocol/FrameDispatcher.h"
#include "protocol/Shared.h"
#include "protocol/UpdateExchange.h"

namespace vesko::fuzz {

class UpdateLink {
 public:
  explicit UpdateLink(bool serial)
      : connType_(serial ? int(kConnSerial) : int(kConnNetwork)),
        dispatcher_([this] {
          DispatchTargets t = GlobalDispatchTargets();
          t.updateResult = &result_;
          t.updateVerdict = &verdict_;
          return t;
        }()),
        link_(serial ? SerialPortRules() : DebugPortRules(), Dispatch()) {}
  UpdateLink(const UpdateLink&) = delete;
  UpdateLink& operator=(const UpdateLink&) = delete;

  // Sees each frame before the dispatcher gets it.
  std::function<void(const uint8_t*, std::size_t, FrameKind)> observe;

  // Bytes from the sensor.
  void Answer(const uint8_t* bytes, std::size_t n) {
    std::atomic<int>& tap = connType_.load() == kConnSerial ? serialTap : netTap;
    if (n > 0 && !ring_.PutWhileOn(tap, bytes, n)) link_.Feed(bytes, n);
  }

  UpdateExchange Exchange(std::function<int(const uint8_t*, uint32_t)> send) {
    UpdateExchange::Deps deps;
    deps.send = std::move(send);
    deps.connType = &connType_;
    deps.serialTap = &serialTap;
    deps.netTap = &netTap;
    deps.ring = &ring_;
    deps.result = &verdict_;
    deps.dispatch = Dispatch();
    UpdateExchange::Options options;
    options.ackWait = options.startPause = options.replyWait = options.verdictWait = {};
    return UpdateExchange(deps, options);
  }

  bool TapsOff() const { return serialTap.load() == 0 && netTap.load() == 0; }

  std::atomic<int> serialTap{0}, netTap{0};

 private:
  FrameHandler Dispatch() {
    return [this](const uint8_t* f, std::size_t n, FrameKind k) {
      if (observe) observe(f, n, k);
      dispatcher_.DispatchFrame(f, n, k);
    };
  }

  std::atomic<int> connType_;
  std::atomic<uint8_t> result_{0}, verdict_{0};
  UpdateByteRing ring_;
  FrameDispatcher dispatcher_;
  FrameAssembler link_;
};

}  // namespace vesko::fuzz
