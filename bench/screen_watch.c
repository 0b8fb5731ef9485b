// Watches what a wlroots compositor (sway) shows on its first output, for bench/wayland_compare.py:
// each frame the compositor presents with something new in it is copied (screen copy with damage)
// and told on stdout as one line,
//
//   frame SECONDS PIXEL
//
// SECONDS the compositor's time stamp of the frame (CLOCK_MONOTONIC, as the script's own clock),
// PIXEL the colour at three quarters across and half-way down, where neither animal is while the
// pointer is held in the corner (hexadecimal 0xRRGGBB). Lines are flushed one by one.
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "screencopy-client-protocol.h"

// Watches one output in an endless loop of captures. The registry round trip fills the three
// globals. Each pass then asks for a capture and dispatches events until Ready or Failed marks the
// shared Watch. The compositor sends Buffer, which requests a copy into the one buffer, then Flags
// and Damage, and finally Ready, which prints the line. The frame object is destroyed before the
// next capture is requested, and because the copy waits for damage, a still screen prints nothing.
static struct wl_shm* shm;
static struct wl_output* output;
static struct zwlr_screencopy_manager_v1* manager;

// One Watch serves every capture; done and failed are cleared before each one, while the buffer
// and its sizes persist from the first Buffer event.
struct Watch {
  struct wl_buffer* buffer;
  uint32_t* pixels;
  uint32_t width, height, stride, format;
  int inverted;
  int done;
  int failed;
};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_shm_interface.name) == 0) {
    shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0 && !output) {
    output = wl_registry_bind(registry, name, &wl_output_interface, 1);
  } else if (strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    // Version 2 at most is requested, and main refuses anything lower because copy_with_damage
    // needs version 2.
    manager = wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface,
                               version < 2 ? version : 2);
  }
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemove};

static void Buffer(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t format,
                   uint32_t width, uint32_t height, uint32_t stride) {
  struct Watch* w = data;
  // Later Buffer events reuse the first buffer and its sizes, even if the stride or height they
  // report differs.
  if (!w->buffer) {
    // One buffer for every copy: the output's size does not change while the script watches.
    const size_t bytes = (size_t)stride * height;
    int fd = memfd_create("screen-watch", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)bytes) != 0) {
      perror("screen_watch: shared memory");
      exit(1);
    }
    w->pixels = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (w->pixels == MAP_FAILED) {
      perror("screen_watch: mmap");
      exit(1);
    }
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)bytes);
    w->buffer = wl_shm_pool_create_buffer(pool, 0, (int32_t)width, (int32_t)height, (int32_t)stride,
                                          format);
    // The pool and the descriptor are dropped once the buffer exists; the buffer and the mapping
    // stay in use.
    wl_shm_pool_destroy(pool);
    close(fd);
    w->width = width;
    w->height = height;
    w->stride = stride;
    w->format = format;
  }
  zwlr_screencopy_frame_v1_copy_with_damage(frame, w->buffer);
}

static void Flags(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t flags) {
  (void)frame;
  ((struct Watch*)data)->inverted = (flags & 1) != 0;
}

static void Ready(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t sec_hi,
                  uint32_t sec_lo, uint32_t nsec) {
  (void)frame;
  struct Watch* w = data;
  const uint64_t sec = ((uint64_t)sec_hi << 32) | sec_lo;
  uint32_t y = w->height / 2;
  // Flag bit 1 means the copy is stored upside down: on a 1080-row output, row 540 becomes 1079 -
  // 540 = 539.
  if (w->inverted) y = w->height - 1 - y;
  // The stride is in bytes and the pixels are 32-bit, so for a 1920-wide output with stride 7680
  // the row step is 1920 and the column is 1440.
  const uint32_t pixel = w->pixels[(size_t)y * (w->stride / 4) + w->width * 3 / 4];
  // %09u zero-pads the nanoseconds, so 5 ns prints as .000000005, and the mask keeps only the low
  // 24 bits of the pixel.
  printf("frame %llu.%09u 0x%06x\n", (unsigned long long)sec, nsec, pixel & 0xFFFFFFu);
  fflush(stdout);
  w->done = 1;
}

static void Failed(void* data, struct zwlr_screencopy_frame_v1* frame) {
  (void)frame;
  ((struct Watch*)data)->failed = 1;
}

// The damaged rectangles are not used; only the arrival of a new frame matters.
static void Damage(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t x, uint32_t y,
                   uint32_t width, uint32_t height) {
  (void)data;
  (void)frame;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
}

static const struct zwlr_screencopy_frame_v1_listener kFrameListener = {Buffer, Flags, Ready,
                                                                        Failed, Damage};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "screen_watch: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, NULL);
  // One round trip lets Global run for every global announced before they are checked.
  wl_display_roundtrip(display);
  if (!shm || !output || !manager) {
    // Only the first missing global is named, checked in the order manager, output, shm.
    fprintf(stderr, "screen_watch: the compositor offers no %s\n",
            !manager  ? "zwlr_screencopy_manager_v1"
            : !output ? "wl_output"
                      : "wl_shm");
    return 1;
  }
  if (zwlr_screencopy_manager_v1_get_version(manager) < 2) {
    fprintf(stderr, "screen_watch: the compositor's screen copy has no damage (version 1)\n");
    return 1;
  }
  struct Watch watch = {0};
  for (;;) {
    struct zwlr_screencopy_frame_v1* frame =
        zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    watch.done = watch.failed = 0;
    zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &watch);
    while (!watch.done && !watch.failed) {
      if (wl_display_dispatch(display) < 0) {
        fprintf(stderr, "screen_watch: the compositor went away\n");
        return 1;
      }
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    if (watch.failed) {
      fprintf(stderr, "screen_watch: the compositor could not copy the output\n");
      return 1;
    }
  }
}
