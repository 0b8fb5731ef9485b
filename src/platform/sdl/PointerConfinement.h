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

  explicit PointerConfinement(_XDisplay* display) : display_(display) {}
  ~PointerConfinement();
  PointerConfinement(const PointerConfinement&) = delete;
  PointerConfinement& operator=(const PointerConfinement&) = delete;

  // Confines the pointer to `area` (screen coordinates, right and bottom exclusive). Returns false
  // when the X server refused the grab (another program holds one).
  bool Confine(const vcl::TRect& area);
  void Release();
  bool Active() const { return active_; }

  // Whether an event (SDL's SDL_SYSWMEVENT of an X event) shows that a pointer grab of the program
  // has ended: the X server sends crossing events when a grab is released. SDL releases every grab
  // when its window's focus changes, at times twice in a row with one window event between.
  static bool ReportsRelease(const SDL_Event& event);
  // Puts those reports in SDL's queue, where they wake the event loop, in front of the event
  // filter in place (which may keep the X events out of the queue). From then on it also watches
  // the pointer devices and the motion they make (XInput 2).
  void QueueReleaseReports();

  // The program has just warped the pointer to (x, y) (root coordinates). Under Xwayland a warp
  // lands only while the compositor's pointer is on one of the server's windows; until then
  // Xwayland moves its pointer where it is told, and on entry puts it back where the compositor's
  // pointer is. So, under Xwayland, the first report of the pointer elsewhere before a pointer
  // device is seen to move is answered with the warp again.
  void NoteWarp(int x, int y);

 private:
  _XDisplay* display_;
  static int Filter(void* self, SDL_Event* event);

  void WatchDevices();
  void HandleDeviceEvent(const void* cookie);
  // The server reports the pointer at (x, y): elsewhere than a pending warp sent it, the warp is
  // made again.
  void SeenAt(int x, int y);
  // Takes the grab again from scratch: Xwayland turns a grab into a compositor pointer lock only
  // when it is taken while a pointer is present.
  void TakeAgain();

  unsigned long window_ = 0;  // the InputOnly window the pointer is held in
  bool active_ = false;
  vcl::TRect area_{};
  int inputOpcode_ = -1;  // XInput 2's major opcode, -1 without it
  bool xwayland_ = false;
  bool warpPending_ = false;
  bool takeAgainOnMotion_ = false;
  int warpX_ = 0, warpY_ = 0;
  int (*nextFilter_)(void*, SDL_Event*) = nullptr;
  void* nextFilterData_ = nullptr;
  bool filtering_ = false;
};

}  // namespace sdlbackend
