#include "platform/sdl/SdlPlatform.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/posix/SoundService.h"
#include "platform/sdl/CloseSignals.h"
#include "platform/sdl/KeyTranslation.h"
#include "platform/sdl/SdlReason.h"
#include "platform/sdl/SessionChoice.h"
#include "platform/sound/SdlSoundService.h"

namespace sdlbackend {
namespace {

// How long the first showing waits for the sound output to play: a PipeWire stream takes about
// 80 ms after the window is ready (the graph's two long cycles before it takes the stream's);
// a missing or hung server delays the first frame by this, no more.
constexpr auto kFirstShowingWait = std::chrono::milliseconds(200);

}  // namespace

SdlPlatform::SdlPlatform() {
  // SDL's window surface paints only where no session paints by itself (the plain session of
  // SDL's headless drivers, an X screen too coarse or colour-mapped for the X server's own
  // drawing). Without this SDL would back it with an OpenGL texture, which loads Mesa's software
  // GL: tens of MiB and several ms per frame. Off, it is the video driver's own frame buffer (X
  // shared memory on X11).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A close request is the window's event; SDL_QUIT then only comes from SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL's automatic capture grabs the pointer on a button press and ungrabs it on the release,
  // which would replace, then drop, the confinement grab.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  PrepareVideoDrivers();
  // SDL's signal handlers come with its event subsystem; ours wrap them before the display is
  // opened, which can hang on an X server that does not answer.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    throw std::runtime_error("cannot start SDL: " + SdlReason("SDL gives no reason"));
  }
  EndAtOnceOnTerminationSignals();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(NoDisplayMessage());
  }
  session_ = ChooseSession();
  // The sound device is opened and the sounds decoded on a thread of their own while the window
  // comes up; the cat's voice first, so that it is ready by the first showing.
  sound_ = std::make_unique<soundoutput::SdlSoundService>();
  sound::SetActiveSoundService(sound_.get());
}

SdlPlatform::~SdlPlatform() {
  // The sound service's thread ends first: SDL_Quit must not pull SDL's audio from under it (exit
  // then hangs joining SDL's audio thread). A thread held by a sound server that does not answer
  // is left behind, with SDL's audio: only the video is shut down then.
  sound::SetActiveSoundService(nullptr);
  const bool soundEnded = sound_->Stop(soundoutput::SdlSoundService::kStopLimit);
  painter_.reset();
  session_.reset();
  if (window_) SDL_DestroyWindow(window_);
  if (soundEnded) {
    SDL_Quit();
  } else {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  sound_.reset();
}

vcl::TPoint SdlPlatform::ScreenSize() {
  const vcl::TRect screen = session_->Screen();
  return {screen.Width(), screen.Height()};
}

vcl::TPoint SdlPlatform::Origin() {
  const vcl::TRect screen = session_->Screen();
  return {screen.Left, screen.Top};
}

vcl::TRect SdlPlatform::ToGlobal(const vcl::TRect& r) {
  const vcl::TPoint o = Origin();
  return {r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y};
}

void SdlPlatform::OpenWindow(const vcl::WindowDescription& description) {
  const vcl::TRect b = ToGlobal(description.Bounds);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (description.Borderless) flags |= SDL_WINDOW_BORDERLESS;
  window_ = SDL_CreateWindow("kelpo", b.Left, b.Top, b.Width() > 0 ? b.Width() : 1,
                             b.Height() > 0 ? b.Height() : 1, flags);
  if (!window_)
    throw std::runtime_error("cannot create the window: " + SdlReason("SDL gives no reason"));
  TakeCloseRoadOnTerminationSignals();
  painter_ = session_->Attach(window_, description.Maximized);
}

bool SdlPlatform::ClaimSingleInstance() {
  return session_->ClaimSingleInstance();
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
  placement_ = ToGlobal(bounds);
  placementFullScreen_ = bounds == vcl::TRect{0, 0, screen.X, screen.Y};
}

void SdlPlatform::PlaceWindow() {
  if (!placement_) return;
  const vcl::TRect bounds = *placement_;
  placement_.reset();
  session_->PlaceWindow(bounds, placementFullScreen_);
}

void SdlPlatform::ShowWindow(bool visible) {
  if (!window_) return;
  if (visible && !shownOnce_) {
    // The cat shows with its voice: hold the first showing until the voice plays, for as long as
    // a sound server that is slow to answer may take, no longer.
    shownOnce_ = true;
    sound_->WaitUntilPlaying(std::chrono::steady_clock::now() + kFirstShowingWait);
  }
  if (visible) PlaceWindow();
  session_->ShowWindow(visible);
  visible_ = visible;
}

bool SdlPlatform::NextEvent(vcl::Event& event, bool wait) {
  PlaceWindow();
  while (pending_.empty()) {
    SDL_Event e;
    if (!SDL_PollEvent(&e)) {
      session_->AfterEvents();
      // Blocks in poll() on the X connection: no timer, no CPU while nothing happens.
      if (!wait || !SDL_WaitEvent(&e)) return false;
    }
    if (session_->BeforeTranslate(e)) Translate(e);
    if (session_->TakeScreenChange()) FollowScreen();
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlPlatform::FollowScreen() {
  // The confinement keeps its place on the framework's screen, which now lies elsewhere.
  if (confinement_) {
    const vcl::TRect global = ToGlobal(*confinement_);
    session_->Confine(&global);
  }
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
  // Text input belongs to a key only when it comes right after the key-down.
  if (e.type != SDL_TEXTINPUT && e.type != SDL_TEXTEDITING) textFollows_ = false;
  switch (e.type) {
    case SDL_KEYDOWN: {
      // Whether a keypad digit key typed its digit (Num Lock on) or acts as a navigation key:
      // its characters tell, from the session, or from SDL's text input, which SDL queues right
      // after the key-down.
      const std::optional<std::string> text = session_->KeyText();
      bool typed = false;
      if (text) {
        typed = !text->empty();
      } else if (IsKeypadDigit(e.key.keysym.scancode)) {
        SDL_Event next;
        typed = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_TEXTINPUT;
      }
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
      } else if (text) {
        out.Kind = vcl::EventKind::KeyPress;
        if (t.AcceptsText) {
          for (const char c : *text) {
            out.Char = static_cast<std::uint8_t>(c);
            pending_.push_back(out);
          }
        }
      } else {
        // SDL posts the key's text as the very next event.
        textFollows_ = t.AcceptsText;
      }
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
      vcl::TMouseButton button;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT:
          button = vcl::mbLeft;
          break;
        case SDL_BUTTON_RIGHT:
          button = vcl::mbRight;
          break;
        case SDL_BUTTON_MIDDLE:
          button = vcl::mbMiddle;
          break;
        default:
          return;  // the side buttons have no VCL button
      }
      // SDL counts the presses of a quick series (e.button.clicks).
      pending_.push_back(buttons_.Button(
          button, e.type == SDL_MOUSEBUTTONDOWN, e.button.clicks, {e.button.x, e.button.y},
          ShiftStateFor(static_cast<std::uint16_t>(SDL_GetModState()))));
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
  PlaceWindow();
  return painter_ ? painter_->BeginFrame() : vcl::FrameBuffer{};
}

int SdlPlatform::KeepPicture(std::int32_t width, std::int32_t height,
                             std::span<const vcl::Pixel> pixels,
                             std::span<const std::uint8_t> opaque) {
  return painter_ ? painter_->KeepPicture(width, height, pixels, opaque) : -1;
}

void SdlPlatform::PaintFrame(std::span<const vcl::SolidArea> solid,
                             std::span<const vcl::TRect> composed,
                             std::span<const vcl::PictureArea> pictures) {
  if (!painter_ || (solid.empty() && composed.empty() && pictures.empty())) return;
  painter_->PaintFrame(solid, composed, pictures);
  firstFrame_.Presented(visible_);
}

void SdlPlatform::SetPointerVisible(bool visible) {
  session_->SetPointerVisible(visible);
}

bool SdlPlatform::ConfinePointer(const vcl::TRect* area) {
  confinement_.reset();
  if (!area) return session_->Confine(nullptr);
  PlaceWindow();  // a session may confine to the window
  confinement_ = *area;
  const vcl::TRect global = ToGlobal(*area);
  return session_->Confine(&global);
}

void SdlPlatform::WarpPointer(vcl::TPoint p) {
  const vcl::TPoint o = Origin();
  session_->Warp({p.X + o.X, p.Y + o.Y});
}

vcl::TPoint SdlPlatform::PointerPosition() {
  const vcl::TPoint p = session_->PointerPosition();
  const vcl::TPoint o = Origin();
  return {p.X - o.X, p.Y - o.Y};
}

}  // namespace sdlbackend
