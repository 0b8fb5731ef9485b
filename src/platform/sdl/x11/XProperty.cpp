/*
 * Reads a property of 32-bit items with XGetWindowProperty and leaves the checks of type, format
 * and items to Property32Items.
 */
#include "platform/sdl/x11/XProperty.h"

#include <X11/Xlib.h>

#include "platform/sdl/x11/XReplies.h"

namespace sdlbackend {

std::vector<unsigned long> ReadProperty32(Display* display, unsigned long window,
                                          unsigned long property, unsigned long type,
                                          long maxItems) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Asks for up to maxItems 32-bit units from offset 0, without deleting the property.
  if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType, &format,
                         &count, &after, &data) == Success) {
    items = Property32Items(actualType, type, format, count, data);
  }
  // The reply is freed whatever the outcome, after its items have been copied into the vector.
  if (data) XFree(data);
  return items;
}

}  // namespace sdlbackend
