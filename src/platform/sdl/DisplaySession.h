// The display server's part of the Linux backend: one interface, one session per server.
//
// The SDL core (SdlPlatform) does what SDL does the same on every video driver: it makes the one
// window, pumps SDL's events and turns them into the framework's, sets the icon, and holds the
// sound service. Everything whose right answer depends on the display server behind SDL's video
// driver goes through one DisplaySession, chosen once at start from the driver SDL opened
// (ChooseSession, in SessionChoice.h, the only place that names the drivers):
//   x11/      the X11 session (Xwayland included): the primary monitor, EWMH full screen, a
//             pointer grab, painting by the X server, one toy per display, keyboard focus without
//             a window manager;
//   plain/    any other driver (the headless ones tests ask for): SDL's own calls.
// The core asks no question about which session it has. Adding a session is a folder with a class
// that implements this interface and one line in SessionChoice.cpp.
//
// Coordinates. "Global" coordinates are SDL's: the ones SDL_CreateWindow and SDL_WarpMouseGlobal
// take (root window coordinates on X11). The framework's screen is Screen(); its top-left corner is
// the framework's (0, 0). The core converts between the two; every rectangle and point a session
// gets or gives here is global. Rectangles have exclusive right and bottom edges.
//
// Order of calls, all from the main thread: the session is made after SDL's video has started;
// Screen() and ClaimSingleInstance() may come before the window exists; Attach() comes once, right
// after the core made the (hidden) window; every other call may come before or after Attach().
// The session is destroyed before the window and before SDL_Quit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vcl/Platform.h"
#include "vcl/Types.h"

struct SDL_Window;
union SDL_Event;

namespace sdlbackend {

// Shows the framework's frames in the window; the three calls mean what vcl::Platform's calls of
// the same names mean. The core's SurfacePainter puts frames through SDL's window surface; a
// session may paint solid and picture areas itself over it, or own the painting entirely (a
// driver that gives no window surface: its buffer and its presenting are the session's).
class FramePainter {
 public:
  virtual ~FramePainter() = default;

  // The buffer to compose into, sized to the window's current client area; its contents survive
  // between frames. Throws std::runtime_error("cannot draw on this screen: ...") when the window
  // cannot be drawn on any more.
  virtual vcl::FrameBuffer BeginFrame() = 0;
  // Shows one frame all in one go: solid areas in their colour, picture areas from their kept
  // picture, composed areas from the buffer (window coordinates, not overlapping). Returns once
  // the display server has everything it needs to show the frame.
  virtual void PaintFrame(std::span<const vcl::SolidArea> solid,
                          std::span<const vcl::TRect> composed,
                          std::span<const vcl::PictureArea> pictures) = 0;
  // Keeps a picture for picture areas; its number, or -1 when this painter keeps none (the
  // framework then composes pictures into the buffer, and passes no picture areas).
  virtual int KeepPicture(std::int32_t width, std::int32_t height,
                          std::span<const vcl::Pixel> pixels,
                          std::span<const std::uint8_t> opaque) = 0;
};

class DisplaySession {
 public:
  // Gives back what the session took: the pointer, the focus watch, SDL's event filter, the claim
  // on the display (which then passes to the next start).
  virtual ~DisplaySession() = default;

  // The framework's screen, in global coordinates: the one monitor the toy plays on (the primary
  // one where the server has several). Empty when the server tells no size.
  virtual vcl::TRect Screen() = 0;

  // One toy per display (or desktop session): returns true when this start is the one that plays
  // and holds that claim until the session ends, however the program ends. Returns false when
  // another start already plays; the session has then brought that one's window to the front,
  // and this start ends without showing a window or touching the pointer. Where there is nothing
  // shared to claim, returns true.
  virtual bool ClaimSingleInstance() = 0;

  // The window is made: hidden, borderless, at its bounds. `fullScreen`: whether those bounds are
  // the whole screen. Returns what shows the frames in it; throws std::runtime_error("cannot draw
  // on this screen: ...") when nothing can, before the pointer is touched. From here on the
  // session acts on this window: it applies a confinement asked for earlier, starts watching the
  // keyboard focus, and tells later starts which window to bring to the front.
  virtual std::unique_ptr<FramePainter> Attach(SDL_Window* window, bool fullScreen) = 0;

  // Moves and sizes the window to `bounds`. `fullScreen`: those bounds are the whole screen, and a
  // shown window is to be in the full-screen state (above panels and docks); a window that
  // leaves that state is taken out of it before it moves, since a window manager holds a
  // full-screen window in place.
  virtual void PlaceWindow(const vcl::TRect& bounds, bool fullScreen) = 0;

  // Shows (maps) or hides the window; a window shown full screen is in the full-screen state once
  // this returns or soon after. While shown, the window keeps the keyboard focus wherever the
  // display server would otherwise leave it with no window (a window that goes away without a
  // window manager to pass the focus on); a focus taken by another program's window stays there.
  virtual void ShowWindow(bool visible) = 0;

  // Sees every SDL event before the core translates it, in queue order. It may rewrite the event
  // (pointer motion of a locked pointer, whose position the session keeps itself) or return false
  // to consume it, and it takes back what the driver lost on the way (a confinement that SDL
  // released on a focus change). A close request reaches the core as SDL_WINDOWEVENT_CLOSE or
  // SDL_QUIT; a session that learns of one otherwise pushes such an event.
  virtual bool BeforeTranslate(SDL_Event& event) = 0;

  // The core has handed on every event SDL had queued, and is about to wait for more: the end of
  // a batch, where a session makes what it holds follow what the batch brought (a focus lost or
  // gained, a grab dropped).
  virtual void AfterEvents() {}

  // Whether the screen changed since the last call: monitors came or went, another one is the
  // primary one, the resolution changed. Screen() then answers the new one; the core moves the
  // confinement onto it and has the framework cover it. Asked after every event BeforeTranslate
  // was shown.
  virtual bool TakeScreenChange() { return false; }

  // The characters of the key-down the core translates now (the SDL_KEYDOWN that BeforeTranslate
  // was last shown), where the session takes them from the keys itself and SDL's text input is
  // off: the printable Latin-1 characters the keyboard layout gives the key, possibly none.
  // Nothing where SDL's text input gives them, as the SDL_TEXTINPUT right after the key-down.
  virtual std::optional<std::string> KeyText() { return std::nullopt; }

  // The pointer's shape over the window: the arrow, or none.
  virtual void SetPointerVisible(bool visible) = 0;

  // Holds the pointer inside `area` against every move, warps by other programs included where the
  // server allows; nullptr releases it. Keeps holding it through focus changes and while the
  // window is hidden. Returns whether the pointer is now held as asked (or free, for nullptr);
  // false when the server refused (another program holds the pointer), which the session reports
  // once on stderr, not at every retry. Asked before Attach(), the area is kept and applied from
  // Attach() on, and the call returns true.
  virtual bool Confine(const vcl::TRect* area) = 0;

  // Moves the pointer to `position`, which the caller has already put inside any confinement.
  // Returns whether the pointer is now there.
  virtual bool Warp(vcl::TPoint position) = 0;

  // Where the pointer is, as the last warp or motion left it.
  virtual vcl::TPoint PointerPosition() = 0;
};

}  // namespace sdlbackend
