// Where the one sound that plays has got to, for whichever output plays it (SDL's audio callback,
// or the program's own stream on a PulseAudio-protocol server): it reads the last Play's request
// without a lock and starts the sound named there from its first byte, cutting off the one before.
// Only the output's own thread calls it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundoutput {

struct PreparedSound {
  std::vector<std::uint8_t> Bytes;  // in the output's format; set before Ready
  std::atomic<bool> Ready{false};
};

// A request is (serial << 8) | (sound index + 1), or (serial << 8) | 0 for a name with no sound:
// a new serial is a new Play, even of the same sound.
class SoundPlayhead {
 public:
  SoundPlayhead(const PreparedSound* sounds, std::size_t count,
                const std::atomic<std::uint32_t>& request)
      : sounds_(sounds), count_(count), request_(request) {}

  // Nothing plays, and the requests made so far are taken as done: an output opened (again)
  // resumes nothing from before.
  void Reset();
  // Takes the latest request. True when what plays changed: the sound it names starts from its
  // first byte, or the sound playing is cut off (the name has no sound, or its sound is not
  // prepared yet: it starts at a later call, once it is).
  bool TakeRequest();
  // The next `length` bytes of what plays, then `silence` to the end.
  void Fill(std::uint8_t* out, std::size_t length, std::uint8_t silence);

 private:
  const PreparedSound* sounds_;
  std::size_t count_;
  const std::atomic<std::uint32_t>& request_;
  std::uint32_t seen_ = 0;
  const PreparedSound* playing_ = nullptr;
  std::size_t position_ = 0;
};

}  // namespace soundoutput
