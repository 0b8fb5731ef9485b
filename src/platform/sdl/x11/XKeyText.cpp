#include "platform/sdl/x11/XKeyText.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/sdl/x11/XReplies.h"

namespace sdlbackend {

std::string Latin1TextOf(const XEvent& keyPress) {
  if (keyPress.type != KeyPress) return {};
  XKeyEvent key = keyPress.xkey;
  char text[16] = {};
  KeySym keysym = NoSymbol;
  // XLookupString answers in Latin-1 whatever the locale, with no input method and no compose
  // state of its own.
  const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
  // Printable characters only, as SDL's text input gives them.
  return PrintableLatin1(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
}

}  // namespace sdlbackend
