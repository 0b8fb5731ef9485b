// The connection to the compositor: the display, its registry and the globals the toy binds, the
// outputs as the compositor describes them, and the reading of events.
//
// Every global is bound at the lower of the version our listeners know and the version offered
// (binding above what is offered is a protocol error). A compositor that lacks a global the toy
// needs is named in one line, with every global it lacks, before any window is made.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wayland/OutputChoice.h"

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_activation_v1;
struct xdg_wm_base;
struct zwp_pointer_constraints_v1;
struct zwp_relative_pointer_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace waylandbackend {

// No compositor to play on: none answered, it broke the connection, or it lacks what the toy
// needs. what() is the reason in words, naming WAYLAND_DISPLAY.
class WaylandUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WaylandConnection;

struct WaylandOutput {
  WaylandConnection* Connection = nullptr;
  wl_output* Output = nullptr;
  zxdg_output_v1* XdgOutput = nullptr;
  OutputFacts Facts;
  vcl::TPoint Mode;     // the current mode, as the output sends it (before its transform)
  bool Turned = false;  // a quarter turn: width and height change places on screen
};

class WaylandConnection {
 public:
  // Connects to the compositor on WAYLAND_DISPLAY and binds the globals. Throws
  // WaylandUnavailable, within `answerMs` when the compositor accepts and never answers.
  static std::unique_ptr<WaylandConnection> Open(int answerMs = 3000);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  wl_shm* Shm() const { return shm_; }
  wp_viewporter* Viewporter() const { return viewporter_; }
  xdg_wm_base* WmBase() const { return wmBase_; }
  wl_seat* Seat() const { return seat_; }
  // The seat's capabilities as last told (wl_seat.capabilities comes once it is bound, before any
  // seat of ours listens), and who hears of them from now on.
  std::uint32_t SeatCapabilities() const { return seatCapabilities_; }
  void OnSeatCapabilities(std::function<void(std::uint32_t)> listener) {
    seatListener_ = std::move(listener);
  }
  zwp_pointer_constraints_v1* Constraints() const { return constraints_; }
  zwp_relative_pointer_manager_v1* RelativePointers() const { return relative_; }
  // Optional: null where the compositor offers none.
  xdg_activation_v1* Activation() const { return activation_; }
  wp_fractional_scale_manager_v1* FractionalScales() const { return fractional_; }

  // In the order the compositor announced them.
  const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const { return outputs_; }
  const WaylandOutput* FindOutput(wl_output* output) const;
  std::vector<OutputFacts> OutputFactsNow() const;
  // Whether an output came, went or changed since the last call.
  bool TakeOutputChange();

  // Reads and dispatches what the compositor sent: waits up to `timeoutMs` (-1: for ever) for it
  // or for one of `extra` (whose revents are filled in). Ends the program with one line when the
  // connection is lost.
  void Wait(int timeoutMs, std::span<pollfd> extra = {});
  void DispatchPending();
  // Sends what is queued and waits until the compositor has answered all of it.
  void Roundtrip();
  void Flush();

 private:
  WaylandConnection() = default;
  void Bind(std::uint32_t name, const char* interface, std::uint32_t version);
  void AddOutput(std::uint32_t name, std::uint32_t version);
  void DescribeOutput(WaylandOutput& o);
  bool RoundtripWithin(int ms);
  std::string Missing() const;
  void CheckAlive();

  static void Global(void* self, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void* self, wl_registry* registry, std::uint32_t name);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_pointer_constraints_v1* constraints_ = nullptr;
  zwp_relative_pointer_manager_v1* relative_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  wp_fractional_scale_manager_v1* fractional_ = nullptr;
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  // The globals offered below the version the toy needs, by name.
  std::vector<std::string> tooOld_;
  bool outputsChanged_ = false;
  bool broken_ = false;  // the first round trips found the connection broken
  std::uint32_t seatCapabilities_ = 0;
  std::function<void(std::uint32_t)> seatListener_;

 public:
  // For the listeners.
  void MarkOutputsChanged() { outputsChanged_ = true; }
  void SetSeatCapabilities(std::uint32_t capabilities) {
    seatCapabilities_ = capabilities;
    if (seatListener_) seatListener_(capabilities);
  }
};

// The WAYLAND_DISPLAY a message names ("wayland-0" where it is not set, as libwayland takes).
std::string DisplayName();

// Ends the program with one line on stderr and exit status 1: the compositor has gone (or ended
// our connection).
[[noreturn]] void EndOnLostCompositor();

}  // namespace waylandbackend
