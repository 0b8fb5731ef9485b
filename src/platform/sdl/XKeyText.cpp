#include "platform/sdl/XKeyText.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sdlbackend {
namespace {

int XType(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return 0;
  return event.syswm.msg->msg.x11.event.type;
}

}  // namespace

bool IsXKeyPress(const SDL_Event& event) {
  return XType(event) == KeyPress;
}

bool IsXKeyRelease(const SDL_Event& event) {
  return XType(event) == KeyRelease;
}

unsigned XKeycodeOf(const SDL_Event& event) {
  if (!IsXKeyPress(event) && !IsXKeyRelease(event)) return 0;
  return event.syswm.msg->msg.x11.event.xkey.keycode;
}

std::string Latin1TextOf(const SDL_Event& keyPress) {
  if (!IsXKeyPress(keyPress)) return {};
  XKeyEvent key = keyPress.syswm.msg->msg.x11.event.xkey;
  char text[16] = {};
  KeySym keysym = NoSymbol;
  // XLookupString answers in Latin-1 whatever the locale, with no input method and no compose
  // state of its own.
  const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
  // Printable characters only, as SDL's text input gives them: the control characters (Delete's
  // 127 among them) are the key translation's to give or not.
  std::string printable;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x20 && c < 0x7F) || c >= 0xA0) printable.push_back(text[i]);
  }
  return printable;
}

}  // namespace sdlbackend
