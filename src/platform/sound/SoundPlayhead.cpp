/*
 * Moves the one playhead over the prepared sounds: TakeRequest compares the shared request word
 * with the last one handled and picks the sound it names, and Fill copies onward from the
 * playhead, padding with silence.
 */
#include "platform/sound/SoundPlayhead.h"

#include <algorithm>
#include <cstring>

namespace soundoutput {

void SoundPlayhead::Reset() {
  seen_ = request_.load(std::memory_order_acquire);
  playing_ = nullptr;
  position_ = 0;
}

bool SoundPlayhead::TakeRequest() {
  const std::uint32_t request = request_.load(std::memory_order_acquire);
  if (request == seen_) return false;
  // The low byte is the index plus one, and 0 names no sound: request 0x305 is serial 3, sound
  // index 4.
  const std::uint32_t sound = request & 0xFF;
  if (sound != 0 && sound <= count_ && sounds_[sound - 1].Ready.load(std::memory_order_acquire)) {
    playing_ = &sounds_[sound - 1];
    position_ = 0;
    seen_ = request;
    return true;
  }
  if (sound == 0 || sound > count_) seen_ = request;  // else it starts once prepared
  const bool cut = playing_ != nullptr;
  playing_ = nullptr;
  return cut;
}

void SoundPlayhead::Fill(std::uint8_t* out, std::size_t length, std::uint8_t silence) {
  std::size_t done = 0;
  if (const PreparedSound* s = playing_) {
    done = std::min(length, s->Bytes.size() - position_);
    std::memcpy(out, s->Bytes.data() + position_, done);
    position_ += done;
    // After the last byte is copied the sound ends, so the next Fill gives only silence.
    if (position_ >= s->Bytes.size()) playing_ = nullptr;
  }
  std::memset(out + done, silence, length - done);
}

}  // namespace soundoutput
