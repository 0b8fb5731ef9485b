#include "platform/sdl/x11/XKeyText.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sdlbackend {

std::string Latin1TextOf(const XEvent& keyPress) {
  if (keyPress.type != KeyPress) return {};
  XKeyEvent key = keyPress.xkey;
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
