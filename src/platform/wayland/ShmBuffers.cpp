#include "platform/wayland/ShmBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace waylandbackend {
namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

void ShmBuffer::Released(void* self, wl_buffer* /*buffer*/) {
  static_cast<ShmBuffer*>(self)->busy_ = false;
}

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, std::int32_t width, std::int32_t height,
                                           std::uint32_t format) {
  static const wl_buffer_listener listener = {.release = &ShmBuffer::Released};
  std::unique_ptr<ShmBuffer> b(new ShmBuffer);
  b->width_ = width;
  b->height_ = height;
  b->bytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int fd = memfd_create("kelpo-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) Fail("cannot make shared memory for the compositor (memfd_create)", errno);
  if (ftruncate(fd, static_cast<off_t>(b->bytes_)) != 0) {
    const int error = errno;
    close(fd);
    Fail("cannot size shared memory for the compositor", error);
  }
  // The pages are taken now: on a full tmpfs a buffer fails here, where the program can say so,
  // not with a SIGBUS at the first pixel written or in the compositor reading it.
  if (const int error = posix_fallocate(fd, 0, static_cast<off_t>(b->bytes_)); error != 0) {
    close(fd);
    Fail("cannot reserve " + std::to_string(b->bytes_) +
             " bytes of shared memory for the compositor",
         error);
  }
  // Sealed against shrinking, so that the compositor never reads past the end of what we keep.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  void* map = mmap(nullptr, b->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    const int error = errno;
    close(fd);
    Fail("cannot map shared memory for the compositor", error);
  }
  b->pixels_ = static_cast<std::uint32_t*>(map);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(b->bytes_));
  b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
  // The buffer keeps the memory: neither the pool nor the descriptor is needed any more.
  wl_shm_pool_destroy(pool);
  close(fd);
  if (!b->buffer_) throw std::runtime_error("the compositor gave no shared-memory buffer");
  wl_buffer_add_listener(b->buffer_, &listener, b.get());
  return b;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}

}  // namespace waylandbackend
