// Decoding of one reply: the command byte picks the family, the family switches on
// the sub-command.
#pragma once

#include <cstdint>

#include "protocol/ReplyContext.h"
#include "protocol/Rings.h"

namespace vesko {

using ReplyDecoder = void (*)(const Reply&, ReplyContext&);

// The family decoder of a reply command, or null for a command nobody decodes.
ReplyDecoder FindReplyDecoder(uint8_t cmd);

// Decodes one reply; commands without a decoder are ignored without a word.
void DecodeReply(const Reply& reply, ReplyContext& ctx);

}  // namespace vesko
