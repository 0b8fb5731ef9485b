#include "platform/sdl/x11/XFrameImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sdlbackend {
namespace {

bool attachRefused = false;

int NoteAttachRefused(Display* /*display*/, XErrorEvent* /*error*/) {
  attachRefused = true;
  return 0;
}

// Whether the connection is a local socket: a server on another machine, reached over TCP,
// cannot attach this machine's memory (and a segment number means another segment there).
bool LocalConnection(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) ==
             0 &&
         address.ss_family == AF_UNIX;
}

[[noreturn]] void CannotMakeImage(const char* why) {
  throw std::runtime_error(std::string("cannot draw on this screen: ") + why);
}

}  // namespace

struct XFrameImage::Segment {
  XShmSegmentInfo Info{};
};

XFrameImage::XFrameImage(Display* display, unsigned long window)
    : display_(display), window_(window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window_, &attributes) || !attributes.visual)
    CannotMakeImage("the X server tells nothing of the window's visual");
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  mayShare_ = XShmQueryExtension(display_) && LocalConnection(display_);
}

XFrameImage::~XFrameImage() {
  Free();
  if (gc_) XFreeGC(display_, gc_);
}

void XFrameImage::Free() {
  if (!image_) return;
  if (segment_) {
    XShmDetach(display_, &segment_->Info);
    shmdt(segment_->Info.shmaddr);
    // XDestroyImage would free both as heap blocks.
    image_->data = nullptr;
    image_->obdata = nullptr;
    segment_.reset();
  }
  XDestroyImage(image_);  // frees the pixels of an unshared image
  image_ = nullptr;
  shadow_.reset();
  converter_.reset();
  width_ = height_ = 0;
}

bool XFrameImage::MakeShared(int width, int height) {
  auto segment = std::make_unique<Segment>();
  XImage* image = XShmCreateImage(display_, static_cast<Visual*>(visual_),
                                  static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment->Info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return false;
  image->obdata = nullptr;  // set again once attached; XDestroyImage would free it
  const std::size_t size =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
  // Readable and writable by this user only: the X server checks the mode against the client's
  // credentials, and no other user's program can attach it.
  segment->Info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment->Info.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* address = shmat(segment->Info.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment->Info.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  segment->Info.shmaddr = static_cast<char*>(address);
  segment->Info.readOnly = True;  // the server only reads it
  image->data = segment->Info.shmaddr;
  attachRefused = false;
  XErrorHandler previous = XSetErrorHandler(&NoteAttachRefused);
  const bool sent = XShmAttach(display_, &segment->Info);
  XSync(display_, False);
  XSetErrorHandler(previous);
  // Attached or not, the segment goes when the last attachment does: nothing is left behind
  // however the program ends, and nobody can attach it from now on.
  shmctl(segment->Info.shmid, IPC_RMID, nullptr);
  if (!sent || attachRefused) {
    shmdt(address);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  image->obdata = reinterpret_cast<char*>(&segment->Info);  // where XShmPutImage finds it
  image_ = image;
  segment_ = std::move(segment);
  return true;
}

void XFrameImage::Make(int width, int height) {
  if (!(mayShare_ && MakeShared(width, height))) {
    // Once refused (a server in another user's hands, a container without IPC), always refused.
    mayShare_ = false;
    XImage* image = XCreateImage(
        display_, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) CannotMakeImage("Xlib makes no image of the window's visual");
    // malloc, not calloc: the pages of a large block stay untouched, and not resident, until an
    // area is composed there.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(height)));
    if (!image->data) {
      XDestroyImage(image);
      CannotMakeImage("no memory for the window's image");
    }
    image_ = image;
  }
  const XImageLayout layout{{image_->red_mask, image_->green_mask, image_->blue_mask},
                            image_->bits_per_pixel,
                            image_->byte_order == MSBFirst};
  if (!layout.IsZeroRgb()) {
    try {
      converter_.emplace(layout);
    } catch (const std::invalid_argument& e) {
      Free();
      CannotMakeImage(e.what());
    }
    shadow_ = std::make_unique_for_overwrite<vcl::Pixel[]>(static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(height));
  }
  width_ = width;
  height_ = height;
}

vcl::FrameBuffer XFrameImage::Begin(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!image_ || width != width_ || height != height_) {
    Free();
    Make(width, height);
  }
  if (shadow_) return {shadow_.get(), width_, height_, width_};
  return {reinterpret_cast<vcl::Pixel*>(image_->data), width_, height_, image_->bytes_per_line / 4};
}

bool XFrameImage::Put(std::span<const vcl::TRect> areas) {
  if (!image_) return false;
  const vcl::TRect whole{0, 0, width_, height_};
  bool sent = false;
  for (const vcl::TRect& area : areas) {
    const vcl::TRect r = vcl::Intersect(area, whole);
    if (r.IsEmpty()) continue;
    if (converter_) {
      const int bytes = converter_->BytesPerPixel();
      for (int y = r.Top; y < r.Bottom; ++y) {
        converter_->ConvertRow(shadow_.get() + static_cast<std::size_t>(y) * width_ + r.Left,
                               reinterpret_cast<std::uint8_t*>(image_->data) +
                                   static_cast<std::size_t>(y) * image_->bytes_per_line +
                                   static_cast<std::size_t>(r.Left) * bytes,
                               r.Width());
      }
    }
    const auto w = static_cast<unsigned>(r.Width());
    const auto h = static_cast<unsigned>(r.Height());
    if (segment_) {
      XShmPutImage(display_, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top, w, h, False);
    } else {
      XPutImage(display_, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top, w, h);
    }
    sent = true;
  }
  if (!sent) return false;
  // The server reads a shared image when it takes the request: the round trip says it has, and
  // the next frame may be composed over it (as SDL's own shared-memory put does).
  if (segment_) {
    XSync(display_, False);
  } else {
    XFlush(display_);
  }
  return true;
}

}  // namespace sdlbackend
