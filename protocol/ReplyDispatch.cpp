/*
 * Maps each reply command byte to the family decoder that handles it, then runs that decoder.
 * Several command bytes share one decoder, which tells them apart by command and sub-command.
 */
#include "protocol/ReplyDispatch.h"

#include "protocol/ReplyFamilies.h"

namespace vesko {

ReplyDecoder FindReplyDecoder(uint8_t cmd) {
  switch (cmd) {
    // Reply families register here, one case per reply command.
    case 0xB1: return DecodeBasicSetReply;
    case 0xB2: return DecodeBasicQueryReply;
    case 0xB3: return DecodeCommSetReply;
    case 0xB4: return DecodeCommQueryReply;
    case 0xB7: return DecodeCommSetReply;
    case 0xB8: return DecodeBaudQueryReply;
    case 0xB9: return DecodeCommSetReply;
    case 0xBA: return DecodeCanParamReply;
    // 0xD1, 0xD3 and 0xD6 all reach DecodeLaserSetReply, which looks up each command's allowed
    // sub-commands in its own rule table.
    case 0xD1: return DecodeLaserSetReply;
    case 0xD2: return DecodeMotorQueryReply;
    case 0xD3: return DecodeLaserSetReply;
    case 0xD4: return DecodeScanQueryReply;
    case 0xD6: return DecodeLaserSetReply;
    case 0xD7: return DecodeEncoderQueryReply;
    case 0xD8: return DecodeCalibSetReply;
    case 0xD9: return DecodeCalibValueReply;
    case 0xDB: return DecodeCalibSetReply;
    case 0xDC: return DecodeVoltageBoardReply;
    case 0xDD: return DecodeFaultLogReply;
    case 0xF1: return DecodeFactoryReply;
    case 0xF2: return DecodeSelfCheckReply;
    case 0xF3: return DecodeZoneSetReply;
    case 0xF4: return DecodeZoneQueryReply;
    case 0xF7: return DecodeWireLinkReply;
    case 0xF8: return DecodeWireQueryReply;
    // A null here makes DecodeReply drop the reply without logging anything.
    default:
      return nullptr;
  }
}

void DecodeReply(const Reply& reply, ReplyContext& ctx) {
  if (ReplyDecoder decode = FindReplyDecoder(reply.Cmd())) decode(reply, ctx);
}

}  // namespace vesko
