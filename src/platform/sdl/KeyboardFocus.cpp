#include "platform/sdl/KeyboardFocus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace sdlbackend {

std::unique_ptr<KeyboardFocus> KeyboardFocus::ForWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return std::make_unique<KeyboardFocus>(info.info.x11.display, info.info.x11.window);
}

KeyboardFocus::KeyboardFocus(Display* display, unsigned long window)
    : display_(display), window_(window) {
  // Focus changes of the root window come only to a client that asks for them; SDL's own mask on
  // the root is kept.
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  XSelectInput(display_, root, attributes.your_event_mask | FocusChangeMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(&KeyboardFocus::Filter, this);
}

KeyboardFocus::~KeyboardFocus() {
  SDL_SetEventFilter(nullptr, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

int KeyboardFocus::Filter(void* userdata, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  auto* self = static_cast<KeyboardFocus*>(userdata);
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message && message->subsystem == SDL_SYSWM_X11) {
    const XEvent& e = message->msg.x11.event;
    const bool fellToNoWindow =
        e.type == FocusIn && e.xfocus.window == DefaultRootWindow(self->display_) &&
        (e.xfocus.detail == NotifyDetailNone || e.xfocus.detail == NotifyPointerRoot);
    XWindowAttributes attributes{};
    // Only a viewable window can take the focus; a window on its way to being mapped takes it
    // with its first showing anyway.
    if (fellToNoWindow && self->shown_ &&
        XGetWindowAttributes(self->display_, self->window_, &attributes) &&
        attributes.map_state == IsViewable) {
      XSetInputFocus(self->display_, self->window_, RevertToParent, CurrentTime);
      XFlush(self->display_);
    }
  }
  return 0;  // the X events themselves stay out of SDL's queue
}

}  // namespace sdlbackend
