// Pixel buffers the compositor reads from shared memory: wl_shm over a sealed memfd whose pages
// are reserved when it is made.
#pragma once

#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace waylandbackend {

class ShmBuffer {
 public:
  // A width x height buffer of 32-bit pixels in `format` (a wl_shm format: XRGB8888 or
  // ARGB8888). Throws std::runtime_error naming what failed (a full tmpfs among others).
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, std::int32_t width, std::int32_t height,
                                         std::uint32_t format);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  std::uint32_t* Pixels() const { return pixels_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  wl_buffer* Buffer() const { return buffer_; }

  // Between an attach and the compositor's release the pixels must not change.
  bool Busy() const { return busy_; }
  void MarkBusy() { busy_ = true; }

 private:
  ShmBuffer() = default;
  static void Released(void* self, wl_buffer* buffer);

  wl_buffer* buffer_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool busy_ = false;
};

}  // namespace waylandbackend
