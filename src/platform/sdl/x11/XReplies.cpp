/*
 * Turns raw X replies into checked values. Each function works only on its arguments and answers a
 * malformed reply with an empty list, 0 or the fallback rectangle.
 */
#include "platform/sdl/x11/XReplies.h"

#include <algorithm>
#include <climits>

namespace sdlbackend {

std::vector<unsigned long> Property32Items(unsigned long actualType, unsigned long wantedType,
                                           int format, unsigned long count, const void* data) {
  // A null data pointer, or any other type or format, gives no items even when count is nonzero.
  if (actualType != wantedType || format != 32 || !data) return {};
  const auto* values = static_cast<const unsigned long*>(data);
  return std::vector<unsigned long>(values, values + count);
}

unsigned long OneWindow(const std::vector<unsigned long>& items) {
  // An empty list and a list of several windows both give 0.
  return items.size() == 1 ? items[0] : 0;
}

std::vector<unsigned long> WithAtom(std::vector<unsigned long> atoms, unsigned long atom, bool on) {
  // Every copy is removed first, so {A, B, A} becomes {B, A} with A on and {B} with A off.
  std::erase(atoms, atom);
  if (on) atoms.push_back(atom);
  return atoms;
}

XMonitor ChooseMonitor(const std::vector<ReportedMonitor>& monitors, const vcl::TRect& whole) {
  if (monitors.empty()) return {whole, 0};
  const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                    [](const ReportedMonitor& m) { return m.Primary; });
  // find_if takes the first primary when several claim it.
  const auto chosen = primary != monitors.end() ? primary : monitors.begin();
  // The X protocol's coordinates are 16-bit and its sizes unsigned 16-bit, but a reply is only
  // as good as its sender: keep the corners in range of int.
  const long long right = static_cast<long long>(chosen->X) + chosen->Width;
  const long long bottom = static_cast<long long>(chosen->Y) + chosen->Height;
  // For example, X 1920 and Width 1920 give right 3840. A monitor with no area, or with a corner
  // past INT_MAX, falls back to the screen as monitor 0.
  if (chosen->Width <= 0 || chosen->Height <= 0 || right > INT_MAX || bottom > INT_MAX) {
    return {whole, 0};
  }
  return {{chosen->X, chosen->Y, static_cast<int>(right), static_cast<int>(bottom)},
          static_cast<int>(chosen - monitors.begin())};
}

std::optional<XMonitor> MonitorCoveredBy(const std::vector<ReportedMonitor>& monitors,
                                         const vcl::TRect& window) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const ReportedMonitor& m = monitors[i];
    // A monitor with no area is skipped, so it can never match.
    if (m.Width <= 0 || m.Height <= 0) continue;
    // In long long: a reply is only as good as its sender.
    if (m.X == window.Left && m.Y == window.Top &&
        static_cast<long long>(m.X) + m.Width == window.Right &&
        static_cast<long long>(m.Y) + m.Height == window.Bottom) {
      return XMonitor{window, static_cast<int>(i)};
    }
  }
  return std::nullopt;
}

std::string PrintableLatin1(std::string_view text) {
  std::string printable;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Keeps 0x20–0x7E and 0xA0–0xFF, dropping the C0 controls, DEL and 0x80–0x9F.
    if ((u >= 0x20 && u < 0x7F) || u >= 0xA0) printable.push_back(c);
  }
  return printable;
}

}  // namespace sdlbackend
