#include "platform/sdl/SdlPlatform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/posix/SoundService.h"
#include "platform/sdl/DisplaySession.h"
#include "platform/sdl/KeyTranslation.h"
#include "platform/sdl/TerminationSignals.h"
#include "platform/sdl/XConnectionLoss.h"
#include "platform/sdl/XKeyText.h"
#include "platform/sdl/XScreenChanges.h"
#include "vcl/Painter.h"

namespace sdlbackend {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string MissingDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display ? "no X server answered on DISPLAY=" + std::string(display)
                             : std::string("DISPLAY is not set");
}

// SDL reports success on its headless drivers when no display can be opened. Those are only
// taken when the environment names them, as tests do.
void RequireDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name == "x11" || name == "wayland") return;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && SameName(asked, name)) return;
  SDL_Quit();
  throw std::runtime_error("needs a display: " + MissingDisplay());
}

bool IsZeroRgbFormat(std::uint32_t format) {
  // Both keep red in bits 16-23 and leave the top byte unused by the X server.
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// What SDL could not do for the screen: the program ends with this rather than show a wrong one.
[[noreturn]] void CannotDraw() {
  throw std::runtime_error(std::string("cannot draw on this screen: ") + SDL_GetError());
}

// A screen whose surface is not 0x00RRGGBB is drawn through a conversion: try it once on one
// pixel, so that a format SDL cannot convert to shows at the start.
void RequireConversionTo(const SDL_Surface& surface) {
  if (IsZeroRgbFormat(surface.format->format)) return;
  const std::uint32_t source = 0;
  std::uint32_t target = 0;  // room for one pixel of any format
  if (SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &source, 4, surface.format->format, &target,
                        4) != 0) {
    CannotDraw();
  }
}

std::uint32_t ButtonMask(std::uint8_t button) {
  return SDL_BUTTON(button);
}

}  // namespace

SdlPlatform::SdlPlatform() {
  // Without this SDL backs the window surface with an OpenGL texture, which loads Mesa's software
  // GL: tens of MiB and several ms per frame. Off, the surface is X shared memory.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A close request is the window's event; SDL_QUIT then only comes from SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL's automatic capture grabs the pointer on a button press and ungrabs it on the release,
  // which would replace, then drop, the confinement grab.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // Only the window systems, unless SDL_VIDEODRIVER says otherwise: the console's KMS driver would
  // take over the screen, and probing Wayland with no compositor prints errors of its own.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
  EndProgramOnLostDisplay();
  // SDL's signal handlers come with its event subsystem; ours wrap them before the display is
  // opened, which can hang on an X server that does not answer.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  EndAtOnceOnTerminationSignals();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error("needs a display: " + MissingDisplay());
  }
  RequireDisplay();
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    monitor_ = PrimaryMonitorOfDisplay();
    // No input method between the keys and the toy: the characters are taken from the keys.
    SDL_StopTextInput();
    ownKeyText_ = true;
  }
  const char* trace = std::getenv("KELPO_TRACE_FIRST_FRAME");
  traceFirstFrame_ = trace && std::string_view(trace) == "1";
}

SdlPlatform::~SdlPlatform() {
  focus_.reset();
  grab_.reset();
  serverPaint_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

vcl::TPoint SdlPlatform::ScreenSize() {
  if (monitor_) return {monitor_->Bounds.Width(), monitor_->Bounds.Height()};
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
  return {r.w, r.h};
}

vcl::TRect SdlPlatform::ToRoot(const vcl::TRect& r) const {
  if (!monitor_) return r;
  const vcl::TRect& m = monitor_->Bounds;
  return {r.Left + m.Left, r.Top + m.Top, r.Right + m.Left, r.Bottom + m.Top};
}

void SdlPlatform::OpenWindow(const vcl::WindowDescription& description) {
  const vcl::TRect b = ToRoot(description.Bounds);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (description.Borderless) flags |= SDL_WINDOW_BORDERLESS;
  window_ = SDL_CreateWindow("kelpo", b.Left, b.Top, b.Width() > 0 ? b.Width() : 1,
                             b.Height() > 0 ? b.Height() : 1, flags);
  if (!window_)
    throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  TakeCloseRoadOnTerminationSignals();
  // SDL gives no window surface for some screens (8-bit pseudo-colour among them): say so now,
  // before the pointer is confined, rather than play on a black window.
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) CannotDraw();
  RequireConversionTo(*surface);

  grab_ = PointerConfinement::ForWindow(window_);
  xDisplay_ = WatchScreenChanges(window_);
  if (monitor_) fullScreen_ = XFullScreen::ForWindow(window_, monitor_->Index);
  wantsFullScreen_ = description.Maximized;
  if (hasConfinement_) ApplyConfinement();
  serverPaint_ = XServerPaint::ForWindow(window_);
  focus_ = KeyboardFocus::ForWindow(window_);
  if (grab_) grab_->QueueReleaseReports();
  if (instance_) instance_->Publish(window_);

  // The sounds are opened and decoded on a thread of their own while the window comes up, so
  // that the first sound is ready by the first showing without delaying the first frame.
  sound::DefaultSoundService();
}

bool SdlPlatform::ClaimSingleInstance() {
  // Only on X: SDL's other drivers (the headless ones the tests ask for) have no display to share.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return true;
  instance_ = SingleInstance::Claim();
  return instance_ != nullptr;
}

void SdlPlatform::SetIcon(std::int32_t width, std::int32_t height,
                          std::span<const std::uint32_t> pixels) {
  if (!window_ || pixels.size() != static_cast<std::size_t>(width) * height) return;
  // SDL copies the pixels into the window's icon property; the surface only lends them.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width, height,
                                         32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlPlatform::SetWindowBounds(const vcl::TRect& bounds) {
  if (!window_) return;
  // The framework makes a maximized window's bounds the screen's: that is the full-screen state.
  const vcl::TPoint screen = ScreenSize();
  const bool full = bounds == vcl::TRect{0, 0, screen.X, screen.Y};
  // A window manager holds a full-screen window where it is: leave the state before moving.
  if (fullScreen_ && visible_ && !full && wantsFullScreen_) fullScreen_->Request(false);
  // A window manager also holds a full-screen window on its monitor: after a screen change the
  // window leaves the state, moves, and takes it again on the monitor that is now the screen.
  const bool again = screenMoved_ && full && wantsFullScreen_;
  screenMoved_ = false;
  if (fullScreen_ && visible_ && again) fullScreen_->Request(false);
  const vcl::TRect r = ToRoot(bounds);
  SDL_SetWindowPosition(window_, r.Left, r.Top);
  SDL_SetWindowSize(window_, r.Width(), r.Height());
  if (fullScreen_ && visible_ && full && (!wantsFullScreen_ || again)) fullScreen_->Request(true);
  wantsFullScreen_ = full;
}

void SdlPlatform::ShowWindow(bool visible) {
  if (!window_) return;
  if (visible) {
    if (fullScreen_) fullScreen_->BeforeMap(wantsFullScreen_);
    SDL_ShowWindow(window_);
    // SDL returns once the window is mapped, by then in the window manager's hands.
    if (fullScreen_ && wantsFullScreen_) fullScreen_->Request(true);
  } else {
    SDL_HideWindow(window_);
  }
  visible_ = visible;
  if (focus_) focus_->SetShown(visible);
  ReassertConfinement();
}

bool SdlPlatform::NextEvent(vcl::Event& event, bool wait) {
  while (pending_.empty()) {
    SDL_Event e;
    if (wait) {
      // Blocks in poll() on the X connection: no timer, no CPU while nothing happens.
      if (!SDL_WaitEvent(&e)) return false;
    } else if (!SDL_PollEvent(&e)) {
      return false;
    }
    // SDL releases every pointer grab when its window is mapped or gains or loses the focus (it
    // ungrabs whenever it holds no grab of its own). Take the confinement back at once: SDL has
    // queued the window event by the time it has done so, or the X server's report of the
    // release, which also comes for the releases no window event goes with.
    const bool released = PointerConfinement::ReportsRelease(e);
    if (released || e.type == SDL_WINDOWEVENT || SDL_HasEvent(SDL_WINDOWEVENT) ||
        (e.type == SDL_MOUSEMOTION && Escaped(e.motion.x, e.motion.y)))
      ReassertConfinement();
    if (ReportsScreenChange(e)) FollowScreen();
    Translate(e);
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

bool SdlPlatform::Escaped(int windowX, int windowY) const {
  // The X server drops a grab's confinement, though not the grab, when another program merely
  // tries to grab the pointer: the pointer is then found outside, and the grab is taken again.
  if (!grab_ || !grab_->Active() || !hasConfinement_ || !window_) return false;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  return !ConfinementOnRoot().Contains({windowX + wx, windowY + wy});
}

void SdlPlatform::FollowScreen() {
  if (!xDisplay_ || !monitor_) return;
  const XMonitor now = PrimaryMonitor(xDisplay_);
  if (now.Bounds == monitor_->Bounds && now.Index == monitor_->Index) return;
  monitor_ = now;
  if (fullScreen_) fullScreen_->SetMonitor(now.Index);
  screenMoved_ = true;
  // The confinement keeps its place on the screen, which now lies elsewhere on the X screen.
  ReassertConfinement();
  vcl::Event out;
  out.Kind = vcl::EventKind::ScreenChanged;
  pending_.push_back(out);
}

vcl::TShiftState SdlPlatform::MouseShiftState(std::uint32_t buttons) const {
  vcl::TShiftState s = ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()));
  if (buttons & SDL_BUTTON_LMASK) s |= vcl::ssLeft;
  if (buttons & SDL_BUTTON_RMASK) s |= vcl::ssRight;
  if (buttons & SDL_BUTTON_MMASK) s |= vcl::ssMiddle;
  return s;
}

void SdlPlatform::Translate(const SDL_Event& e) {
  vcl::Event out;
  // Text input belongs to a key only when it comes right after the key-down; the X key press a
  // key-down comes from, right before it.
  if (e.type != SDL_TEXTINPUT && e.type != SDL_TEXTEDITING) textFollows_ = false;
  if (e.type != SDL_KEYDOWN) keyText_.reset();
  const auto nextIs = [](std::uint32_t type) {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == type;
  };
  const auto pushText = [&](const std::string& text) {
    out.Kind = vcl::EventKind::KeyPress;
    out.Shift = ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()));
    for (const char c : text) {
      out.Char = static_cast<std::uint8_t>(c);
      pending_.push_back(out);
    }
  };
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (IsXKeyPress(e)) {
        const std::string text = Latin1TextOf(e);
        if (XKeycodeOf(e) == 0) {
          // What a compose sequence of Xlib's own made: its character, after the keys that did.
          pushText(text);
        } else if (!nextIs(SDL_KEYDOWN)) {
          // A key SDL has no name for, which it reports nothing of: still a key-down.
          out.Kind = vcl::EventKind::KeyDown;
          out.Key = kVkUnassigned;
          out.Shift = ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()));
          pending_.push_back(out);
          unnamedHeld_.set(XKeycodeOf(e) & 0xFF);
          pushText(text);
        } else {
          keyText_ = text;
        }
      } else if (IsXKeyRelease(e) && unnamedHeld_.test(XKeycodeOf(e) & 0xFF)) {
        // The X server repeats a held key as a release and a press; a repeat releases nothing.
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            IsXKeyPress(next) && XKeycodeOf(next) == XKeycodeOf(e))
          break;
        unnamedHeld_.reset(XKeycodeOf(e) & 0xFF);
        out.Kind = vcl::EventKind::KeyUp;
        out.Key = kVkUnassigned;
        out.Shift = ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()));
        pending_.push_back(out);
      }
      break;
    case SDL_KEYDOWN: {
      // Whether a keypad digit key typed its digit (Num Lock on) or acts as a navigation key:
      // SDL queues a key's text together with its key-down, and the X key press has it too.
      bool typed = false;
      if (IsKeypadDigit(e.key.keysym.scancode))
        typed = ownKeyText_ ? keyText_ && !keyText_->empty() : nextIs(SDL_TEXTINPUT);
      const KeyDownTranslation t = TranslateKeyDown(e.key.keysym, typed);
      keyDownCodes_[e.key.keysym.scancode] = t.Key;
      out.Kind = vcl::EventKind::KeyDown;
      out.Key = t.Key;
      out.Shift = ShiftStateFor(e.key.keysym.mod);
      pending_.push_back(out);
      if (t.Char) {
        out.Kind = vcl::EventKind::KeyPress;
        out.Char = *t.Char;
        pending_.push_back(out);
      } else if (ownKeyText_) {
        if (t.AcceptsText && keyText_) pushText(*keyText_);
      } else {
        // SDL posts the key's text as the very next event.
        textFollows_ = t.AcceptsText;
      }
      keyText_.reset();
      break;
    }
    case SDL_TEXTINPUT: {
      if (!textFollows_) break;
      textFollows_ = false;
      out.Kind = vcl::EventKind::KeyPress;
      out.Shift = ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()));
      for (const char c : Latin1Characters(e.text.text)) {
        out.Char = static_cast<std::uint8_t>(c);
        pending_.push_back(out);
      }
      break;
    }
    case SDL_KEYUP:
      out.Kind = vcl::EventKind::KeyUp;
      // The release carries the code its press had, whatever Num Lock did in between.
      out.Key = keyDownCodes_[e.key.keysym.scancode];
      if (!out.Key) out.Key = VirtualKeyFor(e.key.keysym, false);
      out.Shift = ShiftStateFor(e.key.keysym.mod);
      pending_.push_back(out);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      switch (e.button.button) {
        case SDL_BUTTON_LEFT:
          out.Button = vcl::mbLeft;
          break;
        case SDL_BUTTON_RIGHT:
          out.Button = vcl::mbRight;
          break;
        case SDL_BUTTON_MIDDLE:
          out.Button = vcl::mbMiddle;
          break;
        default:
          return;  // the side buttons have no VCL button
      }
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (down) {
        buttonsHeld_ |= ButtonMask(e.button.button);
      } else {
        buttonsHeld_ &= ~ButtonMask(e.button.button);
      }
      out.Kind = down ? vcl::EventKind::MouseDown : vcl::EventKind::MouseUp;
      out.Shift = MouseShiftState(buttonsHeld_);
      // Windows makes every second press of a quick series a double click: the third starts over.
      out.DoubleClick = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
      out.X = e.button.x;
      out.Y = e.button.y;
      pending_.push_back(out);
      break;
    }
    case SDL_MOUSEMOTION:
      out.Kind = vcl::EventKind::MouseMove;
      out.Shift = MouseShiftState(e.motion.state);
      out.X = e.motion.x;
      out.Y = e.motion.y;
      pending_.push_back(out);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.Kind = vcl::EventKind::CloseRequest;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.Kind = vcl::EventKind::FocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.Kind = vcl::EventKind::FocusLost;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = 0, h = 0;
          SDL_GetWindowSize(window_, &w, &h);
          out.Kind = vcl::EventKind::Expose;
          out.Area = {0, 0, w, h};
          break;
        }
        default:
          return;
      }
      pending_.push_back(out);
      break;
    case SDL_QUIT:  // SIGINT or SIGTERM
      out.Kind = vcl::EventKind::CloseRequest;
      pending_.push_back(out);
      break;
    default:
      break;
  }
}

vcl::FrameBuffer SdlPlatform::BeginFrame() {
  if (!window_) return {};
  // SDL makes a new surface after a resize; asking each time returns the current one.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) CannotDraw();
  // The surface's pages are left alone: only those under composed areas are ever touched, so
  // the rest of a screen-sized surface never becomes resident, here or in the X server.
  if (IsZeroRgbFormat(s->format->format)) {
    return {static_cast<vcl::Pixel*>(s->pixels), s->w, s->h, s->pitch / 4};
  }
  shadow_.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
  return {shadow_.data(), s->w, s->h, s->w};
}

int SdlPlatform::KeepPicture(std::int32_t width, std::int32_t height,
                             std::span<const vcl::Pixel> pixels,
                             std::span<const std::uint8_t> opaque) {
  return serverPaint_ ? serverPaint_->KeepPicture(width, height, pixels, opaque) : -1;
}

void SdlPlatform::PaintFrame(std::span<const vcl::SolidArea> solid,
                             std::span<const vcl::TRect> composed,
                             std::span<const vcl::PictureArea> pictures) {
  if (!window_ || (solid.empty() && composed.empty() && pictures.empty())) return;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) CannotDraw();
  const vcl::TRect whole{0, 0, s->w, s->h};
  const bool shadowed = !IsZeroRgbFormat(s->format->format);
  const bool shadowReady =
      shadow_.size() == static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h);
  rects_.clear();
  const auto send = [&](const vcl::TRect& a) {
    const vcl::TRect r = vcl::Intersect(a, whole);
    if (r.IsEmpty()) return;
    if (shadowed && shadowReady) {
      auto* dst = static_cast<std::uint8_t*>(s->pixels) + r.Top * s->pitch +
                  r.Left * s->format->BytesPerPixel;
      if (SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888,
                            shadow_.data() + static_cast<std::size_t>(r.Top) * s->w + r.Left,
                            s->w * 4, s->format->format, dst, s->pitch) != 0) {
        CannotDraw();
      }
    }
    rects_.push_back({r.Left, r.Top, r.Width(), r.Height()});
  };
  if (serverPaint_) {
    // Queued first: the X server paints the colour before it takes the composed pixels, all
    // from one flush, and the two never overlap.
    serverPaint_->Fill(solid, s->w, s->h);
    serverPaint_->Draw(pictures, s->w, s->h);
  } else {
    const vcl::FrameBuffer frame =
        shadowed && shadowReady
            ? vcl::FrameBuffer{shadow_.data(), s->w, s->h, s->w}
            : vcl::FrameBuffer{static_cast<vcl::Pixel*>(s->pixels), s->w, s->h, s->pitch / 4};
    for (const vcl::SolidArea& area : solid) {
      if (!shadowed || shadowReady) vcl::FillRect(frame, area.Area, area.Color);
      send(area.Area);
    }
  }
  for (const vcl::TRect& a : composed) send(a);
  if (!rects_.empty()) {
    // With X shared memory this returns once the X server has taken the whole batch.
    if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) !=
        0) {
      CannotDraw();
    }
  } else if (serverPaint_) {
    serverPaint_->Flush();
  }
  if (traceFirstFrame_ && visible_) {
    traceFirstFrame_ = false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "kelpo: first frame presented at %lld.%09ld\n",
                 static_cast<long long>(now.tv_sec), now.tv_nsec);
  }
}

void SdlPlatform::SetPointerVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlPlatform::ConfinePointer(const vcl::TRect* area) {
  hasConfinement_ = area != nullptr;
  if (area) confinement_ = *area;
  ApplyConfinement();
}

void SdlPlatform::ReassertConfinement() {
  if (!grab_ || !hasConfinement_) return;
  // While the window manager hides the shown window (minimised, another workspace, the desktop
  // shown) the pointer stays in its corner but works for the desktop there.
  if (visible_ && !grab_->PlayWindowViewable()) {
    grab_->ConfineWithoutGrab(ConfinementOnRoot());
  } else {
    grab_->Confine(ConfinementOnRoot());
  }
}

vcl::TRect SdlPlatform::ConfinementOnRoot() const {
  const vcl::TRect r = ToRoot(confinement_);
  // Never onto another monitor: a screen smaller than the corner holds the pointer at its edges.
  return monitor_ ? vcl::Intersect(r, monitor_->Bounds) : r;
}

void SdlPlatform::ApplyConfinement() {
  if (grab_) {
    if (hasConfinement_) {
      ReassertConfinement();
    } else {
      grab_->Release();
    }
    return;
  }
  // Without X (Wayland) only SDL's own rectangle is at hand: it holds while the window has focus.
  if (!window_) return;
  if (!hasConfinement_) {
    SDL_SetWindowMouseRect(window_, nullptr);
    return;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  const SDL_Rect r{confinement_.Left - wx, confinement_.Top - wy, confinement_.Width(),
                   confinement_.Height()};
  SDL_SetWindowMouseRect(window_, &r);
}

void SdlPlatform::WarpPointer(vcl::TPoint p) {
  const vcl::TRect r = ToRoot({p.X, p.Y, p.X, p.Y});
  SDL_WarpMouseGlobal(r.Left, r.Top);
}

vcl::TPoint SdlPlatform::PointerPosition() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const vcl::TRect origin = ToRoot({});
  return {x - origin.Left, y - origin.Top};
}

}  // namespace sdlbackend
