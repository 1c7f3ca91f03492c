#include "platform/single_instance.h"

namespace pawvella {
namespace {

void put_word(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get_word(const unsigned char* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

void encode_instance_frame(const InstanceMessage& message, unsigned char (&frame)[kInstanceFrameBytes]) {
  put_word(frame, message.message);
  put_word(frame + 4, message.wparam);
  put_word(frame + 8, message.lparam);
}

InstanceMessage decode_instance_frame(const unsigned char (&frame)[kInstanceFrameBytes]) {
  return {get_word(frame), get_word(frame + 4), get_word(frame + 8)};
}

}  // namespace pawvella
