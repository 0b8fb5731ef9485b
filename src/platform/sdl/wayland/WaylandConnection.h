// The session's own objects on SDL's connection to the compositor: its globals, bound on an event
// queue of its own so that SDL's dispatching never runs our listeners and ours never runs SDL's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_pointer;
struct wl_seat;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wp_viewporter;
struct xdg_activation_v1;

namespace sdlbackend {

// An output as the compositor describes it: its current mode in physical pixels and its scale.
struct WaylandOutput {
  wl_output* Output = nullptr;
  std::uint32_t Name = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Scale = 1;
  bool Turned = false;  // rotated a quarter turn: width and height change places on screen
};

class WaylandConnection {
 public:
  // Binds the globals the session paints with. Throws std::runtime_error naming the first one the
  // compositor does not offer. xdg-activation is optional (Activation() is then null).
  static std::unique_ptr<WaylandConnection> Open(wl_display* display);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  wl_shm* Shm() const { return shm_; }
  wp_viewporter* Viewporter() const { return viewporter_; }
  xdg_activation_v1* Activation() const { return activation_; }
  // The pointer's relative motion, as our own relative pointer on our own wl_pointer reports
  // it: the same motion SDL's locked pointer gets, on our queue. Takes what came since the last
  // call, each motion on its own and in order, in logical pixels (a held pointer stops at the
  // confinement's edge motion by motion: summed, a move out past the edge and back would cancel
  // out), and whether a pointer appeared since then.
  struct Step {
    double Dx = 0;
    double Dy = 0;
  };
  struct Motion {
    std::vector<Step> Steps;
    bool PointerAppeared = false;
  };
  Motion TakeMotion();
  // In the order the compositor announced them, the order of SDL's displays.
  const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const { return outputs_; }

  // Runs the listeners of events already read from the connection (by SDL or by us).
  void DispatchPending();
  // Sends what is queued and waits until the compositor has answered all of it.
  void Roundtrip();
  // Sends what is queued without waiting.
  void Flush();
  // Whether the connection has broken (the compositor went away or reported a protocol error).
  bool Broken() const;
  // From now on a thread of ours watches the connection and ends the program the moment the
  // compositor closes it: SDL would take that for a close request, or stop waiting for events.
  void EndProgramWhenLost();

 private:
  explicit WaylandConnection(wl_display* display) : display_(display) {}
  static void Global(void* self, wl_registry* registry, unsigned name, const char* interface,
                     unsigned version);
  static void GlobalRemove(void* self, wl_registry* registry, unsigned name);

  wl_display* display_;
  wl_event_queue* queue_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  zwp_relative_pointer_manager_v1* relativeManager_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  Motion motion_;
  bool constraints_ = false;
  static void SeatCapabilities(void* self, wl_seat* seat, std::uint32_t capabilities);
  static void RelativeMotion(void* self, zwp_relative_pointer_v1* pointer, std::uint32_t,
                             std::uint32_t, std::int32_t dx, std::int32_t dy, std::int32_t,
                             std::int32_t);
  int stopWatch_ = -1;  // an eventfd that ends the watching thread
  std::thread watch_;
};

// Ends the program with one line on stderr and exit status 1: the compositor has gone (or ended our
// connection). Nothing of SDL's is touched again: its clean-up would only meet the broken
// connection.
[[noreturn]] void EndOnLostCompositor();

}  // namespace sdlbackend
