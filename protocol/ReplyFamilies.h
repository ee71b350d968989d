// The reply families of the basic configuration, communication, laser / motor / scan /
// encoder and calibration / voltage-board / fault-log commands. Each function decodes
// every sub-command of one reply command; ReplyDispatch picks it by the command byte.
#pragma once

#include "protocol/ReplyContext.h"
#include "protocol/Rings.h"

namespace vesko {

// Basic configuration.
void DecodeBasicSetReply(const Reply& reply, ReplyContext& ctx);    // 0xB1
void DecodeBasicQueryReply(const Reply& reply, ReplyContext& ctx);  // 0xB2

// Communication.
void DecodeCommSetReply(const Reply& reply, ReplyContext& ctx);      // 0xB3, 0xB7, 0xB9
void DecodeCommQueryReply(const Reply& reply, ReplyContext& ctx);    // 0xB4
void DecodeBaudQueryReply(const Reply& reply, ReplyContext& ctx);    // 0xB8
void DecodeCanParamReply(const Reply& reply, ReplyContext& ctx);     // 0xBA

// Laser, motor, scan and encoder.
void DecodeLaserSetReply(const Reply& reply, ReplyContext& ctx);     // 0xD1, 0xD3, 0xD6
void DecodeMotorQueryReply(const Reply& reply, ReplyContext& ctx);   // 0xD2
void DecodeScanQueryReply(const Reply& reply, ReplyContext& ctx);    // 0xD4
void DecodeEncoderQueryReply(const Reply& reply, ReplyContext& ctx); // 0xD7

// Calibration, voltage board and fault log.
void DecodeCalibSetReply(const Reply& reply, ReplyContext& ctx);       // 0xD8, 0xDB
void DecodeCalibValueReply(const Reply& reply, ReplyContext& ctx);     // 0xD9
void DecodeVoltageBoardReply(const Reply& reply, ReplyContext& ctx);   // 0xDC (not 1, 2)
void DecodeFaultLogReply(const Reply& reply, ReplyContext& ctx);       // 0xDD

// Wireless module.
void DecodeWireLinkReply(const Reply& reply, ReplyContext& ctx);   // 0xF7
void DecodeWireQueryReply(const Reply& reply, ReplyContext& ctx);  // 0xF8

// Factory test and zones.
void DecodeFactoryReply(const Reply& reply, ReplyContext& ctx);     // 0xF1
void DecodeSelfCheckReply(const Reply& reply, ReplyContext& ctx);   // 0xF2
void DecodeZoneSetReply(const Reply& reply, ReplyContext& ctx);     // 0xF3
void DecodeZoneQueryReply(const Reply& reply, ReplyContext& ctx);   // 0xF4

// The fault log shows at most this many entries.
inline constexpr int kMaxFaultEntries = 30;

}  // namespace vesko
