// System-wide pointer confinement on X11 through an active pointer grab.
//
// SDL's own mouse rectangle uses XFixes pointer barriers, which stop relative motion but let a warp
// by any program through. A grab with a confine_to window is held by the X server against every
// move, warps included. The grab is taken on SDL's own X connection with owner_events set, so
// SDL's window keeps receiving its pointer events as before.
#pragma once

#include <cstdint>
#include <memory>

#include "vcl/Types.h"

struct _XDisplay;
struct SDL_Window;
union SDL_Event;

namespace sdlbackend {

class PointerConfinement {
 public:
  // For a window on X11; nothing for other video drivers.
  static std::unique_ptr<PointerConfinement> ForWindow(SDL_Window* window);

  PointerConfinement(_XDisplay* display, unsigned long playWindow)
      : display_(display), playWindow_(playWindow) {}
  ~PointerConfinement();
  PointerConfinement(const PointerConfinement&) = delete;
  PointerConfinement& operator=(const PointerConfinement&) = delete;

  // Confines the pointer to `area` (screen coordinates, right and bottom exclusive). Returns false
  // when the X server refused the grab (another program holds one).
  bool Confine(const vcl::TRect& area);
  // Holds the pointer inside `area` by pointer barriers instead of a grab, as a clip does on
  // Windows: other programs' windows there get their clicks. For while the play window is hidden
  // by the window manager (minimised, another workspace). Barriers stop motion, not warps.
  void ConfineWithoutGrab(const vcl::TRect& area);
  void Release();
  bool Active() const { return active_; }
  // Whether the play window is viewable: mapped, and not hidden by the window manager.
  bool PlayWindowViewable();

  // Whether an event (SDL's SDL_SYSWMEVENT of an X event) shows that a pointer grab of the program
  // has ended: the X server sends crossing events when a grab is released. SDL releases every grab
  // when its window's focus changes, at times twice in a row with one window event between.
  static bool ReportsRelease(const SDL_Event& event);
  // Puts those reports in SDL's queue, where they wake the event loop, in front of the event
  // filter in place (which may keep the X events out of the queue).
  void QueueReleaseReports();

 private:
  _XDisplay* display_;
  unsigned long playWindow_;
  static int Filter(void* self, SDL_Event* event);
  void RemoveBarriers();

  unsigned long window_ = 0;  // the InputOnly window the pointer is held in
  bool active_ = false;
  unsigned long barriers_[4] = {};
  bool hasBarriers_ = false;
  int (*nextFilter_)(void*, SDL_Event*) = nullptr;
  void* nextFilterData_ = nullptr;
  bool filtering_ = false;
};

}  // namespace sdlbackend
