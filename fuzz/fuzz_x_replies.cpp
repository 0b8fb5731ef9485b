// Fuzzes what other X clients and the X server report to the session, through the functions
// that make values of it. The first byte picks: 'p', a window property of 32-bit items (its
// type, format and items, then an atom to put in or take out of the list, as _NET_WM_STATE is
// edited); 'm', the RandR monitor list (x, y, width and height, 32 bits each, and primary, 8 bits,
// of each); 'k', a key's text (XLookupString's, and SDL's text input) and the SDL key it came with.
#include <SDL_keyboard.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "platform/sdl/KeyTranslation.h"
#include "platform/sdl/x11/XReplies.h"

namespace {

using fuzzinput::Check;
using fuzzinput::Take;

void Property(std::string_view in) {
  const unsigned long type = Take<std::uint8_t>(in);
  const int format = Take<std::uint8_t>(in);
  const unsigned long atom = Take<std::uint8_t>(in);
  const bool on = Take<std::uint8_t>(in) & 1;
  std::vector<unsigned long> items;
  while (!in.empty()) items.push_back(Take<std::uint32_t>(in));
  const std::vector<unsigned long> read =
      sdlbackend::Property32Items(type, 4, format, items.size(), items.data());
  Check(read.empty() || read == items);
  const std::vector<unsigned long> edited = sdlbackend::WithAtom(read, atom, on);
  Check(std::count(edited.begin(), edited.end(), atom) == (on ? 1 : 0));
  sdlbackend::OneWindow(read);
}

void Monitors(std::string_view in) {
  std::vector<sdlbackend::ReportedMonitor> monitors;
  while (in.size() >= 17) {
    sdlbackend::ReportedMonitor m;
    // The protocol's fields are 16-bit, which Xlib widens to int: fuzzed at int's full width.
    m.X = Take<std::int32_t>(in);
    m.Y = Take<std::int32_t>(in);
    m.Width = Take<std::int32_t>(in);
    m.Height = Take<std::int32_t>(in);
    m.Primary = Take<std::uint8_t>(in) & 1;
    monitors.push_back(m);
  }
  const vcl::TRect whole{0, 0, 1920, 1080};
  const sdlbackend::XMonitor chosen = sdlbackend::ChooseMonitor(monitors, whole);
  Check(chosen.Bounds.Right > chosen.Bounds.Left && chosen.Bounds.Bottom > chosen.Bounds.Top);
  Check(chosen.Index >= 0 &&
        (monitors.empty() || chosen.Index < static_cast<int>(monitors.size())));
  // The window a window manager put on the first monitor, as the list gives it.
  if (!monitors.empty()) {
    const sdlbackend::ReportedMonitor& m = monitors.front();
    const vcl::TRect window{m.X, m.Y, static_cast<int>(static_cast<unsigned>(m.X) + m.Width),
                            static_cast<int>(static_cast<unsigned>(m.Y) + m.Height)};
    if (const auto covered = sdlbackend::MonitorCoveredBy(monitors, window)) {
      Check(covered->Bounds == window && covered->Index >= 0 &&
            covered->Index < static_cast<int>(monitors.size()));
    }
  }
}

void KeyText(std::string_view in) {
  SDL_Keysym key{};
  key.scancode = static_cast<SDL_Scancode>(Take<std::uint16_t>(in) % SDL_NUM_SCANCODES);
  key.sym = Take<std::int32_t>(in);
  key.mod = Take<std::uint16_t>(in);
  const bool keypadTypes = Take<std::uint8_t>(in) & 1;
  const sdlbackend::KeyDownTranslation down = sdlbackend::TranslateKeyDown(key, keypadTypes);
  Check(down.Key <= 0xFF);
  sdlbackend::ShiftStateFor(key.mod);
  for (const char c : sdlbackend::PrintableLatin1(in)) {
    const auto u = static_cast<unsigned char>(c);
    Check((u >= 0x20 && u < 0x7F) || u >= 0xA0);
  }
  const std::string text(in);  // SDL's text input is a C string
  sdlbackend::Latin1Characters(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in = fuzzinput::Bytes(data + 1, size - 1);
  if (data[0] == 'p') Property(in);
  if (data[0] == 'm') Monitors(in);
  if (data[0] == 'k') KeyText(in);
  return 0;
}
