// Where zone query replies go: the zone editor, while it is open, takes a copy of each
// (at most kZoneReplyCopy bytes of the frame) on the command-reply thread and must not
// work on it there: it hands the copy to its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vesko {

inline constexpr std::size_t kZoneReplyCopy = 4096;

using ZoneReplyReceiver = std::function<void(std::vector<uint8_t> frame)>;
// Installs the receiver (null removes it). Any thread.
void SetZoneReplyReceiver(ZoneReplyReceiver receiver);
// Gives the frame's copy to the receiver when the zone editor is open and one is
// installed; false when the reply was dropped.
bool HandOverZoneReply(const uint8_t* frame, std::size_t len);

}  // namespace vesko
