#include "protocol/ReplyDispatch.h"

namespace vesko {

ReplyDecoder FindReplyDecoder(uint8_t cmd) {
  switch (cmd) {
    // Reply families register here, one case per reply command.
    default:
      return nullptr;
  }
}

void DecodeReply(const Reply& reply, ReplyContext& ctx) {
  if (ReplyDecoder decode = FindReplyDecoder(reply.Cmd())) decode(reply, ctx);
}

}  // namespace vesko
