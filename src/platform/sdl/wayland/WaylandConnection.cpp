/*
 * Watches a Wayland connection on an event queue of its own: the registry and every object bound
 * from it report there, and their events are dispatched only when this class dispatches that
 * queue. Open binds the globals through two round trips and throws unless the required ones are
 * offered. Global and SeatCapabilities bind and create objects as the compositor announces them,
 * and RelativeMotion collects pointer steps into motion_, which TakeMotion hands out and clears.
 * EndProgramWhenLost runs a thread that ends the process on a hang-up of the socket; the
 * destructor stops that thread before destroying anything.
 */
#include "platform/sdl/wayland/WaylandConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/posix/ThreadSignals.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace sdlbackend {
namespace {

template <typename T>
T* Bind(wl_registry* registry, unsigned name, const wl_interface* interface, unsigned version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  // Every transform with the 90 bit swaps width and height: for example 270 (value 3) and
  // flipped-90 (value 5) both mark the output as turned.
  static_cast<WaylandOutput*>(data)->Turned = (transform & WL_OUTPUT_TRANSFORM_90) != 0;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  // Only the current mode is recorded; other advertised modes are ignored.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<WaylandOutput*>(data);
  o->Width = width;
  o->Height = height;
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // A factor of zero or less is taken as 1.
  static_cast<WaylandOutput*>(data)->Scale = factor > 0 ? factor : 1;
}

// Our wl_pointer (version 5: no high-resolution wheel events) exists only to carry our relative
// pointer: SDL's gets the same enters and buttons, and handles them.
void PointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
}
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {
    &PointerEnter, &PointerLeave,      &PointerMotion,   &PointerButton,       &PointerAxis,
    &PointerFrame, &PointerAxisSource, &PointerAxisStop, &PointerAxisDiscrete, nullptr};

void SeatName(void*, wl_seat*, const char*) {}

// Bound at version 2: the name and description events of later versions never come.
const wl_output_listener kOutputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                            &OutputScale,    nullptr,     nullptr};

}  // namespace

void WaylandConnection::Global(void* data, wl_registry* registry, unsigned name,
                               const char* interface, unsigned /*version*/) {
  auto* self = static_cast<WaylandConnection*>(data);
  const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
  // Only the first global of each kind is bound and later duplicates are ignored, except outputs,
  // of which every one is kept.
  if (is(wl_compositor_interface) && !self->compositor_) {
    // Version 4 has damage_buffer.
    self->compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, 4);
  } else if (is(wl_subcompositor_interface) && !self->subcompositor_) {
    self->subcompositor_ = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, 1);
  } else if (is(wl_shm_interface) && !self->shm_) {
    self->shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, 1);
  } else if (is(wp_viewporter_interface) && !self->viewporter_) {
    self->viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, 1);
  } else if (is(wl_seat_interface) && !self->seat_) {
    static const wl_seat_listener seatListener = {&WaylandConnection::SeatCapabilities, &SeatName};
    // Version 5 has the pointer's frame and axis events that SDL's listener also takes.
    self->seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface, 5);
    wl_seat_add_listener(self->seat_, &seatListener, self);
  } else if (is(zwp_relative_pointer_manager_v1_interface) && !self->relativeManager_) {
    self->relativeManager_ = Bind<zwp_relative_pointer_manager_v1>(
        registry, name, &zwp_relative_pointer_manager_v1_interface, 1);
  } else if (std::strcmp(interface, "zwp_pointer_constraints_v1") == 0) {
    self->constraints_ = true;  // SDL's to bind: it locks the pointer
  } else if (is(wl_output_interface)) {
    // Version 2 tells the scale.
    auto o = std::make_unique<WaylandOutput>();
    // The registry name lets GlobalRemove find this output again.
    o->Name = name;
    o->Output = Bind<wl_output>(registry, name, &wl_output_interface, 2);
    // The listener's data is the WaylandOutput itself; it lives in a unique_ptr, so its address
    // stays valid while outputs_ grows.
    wl_output_add_listener(o->Output, &kOutputListener, o.get());
    self->outputs_.push_back(std::move(o));
  } else if (is(xdg_activation_v1_interface) && !self->activation_) {
    self->activation_ = Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, 1);
  }
}

// This can arrive again whenever the seat's capabilities change: the pointer is made on the first
// announcement of one and released when it disappears.
void WaylandConnection::SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  static const zwp_relative_pointer_v1_listener relativeListener = {
      &WaylandConnection::RelativeMotion};
  auto* self = static_cast<WaylandConnection*>(data);
  const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && !self->pointer_) {
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
    if (self->relativeManager_) {
      // A relative pointer is made only if the manager was already bound when the pointer appears.
      self->relative_ = zwp_relative_pointer_manager_v1_get_relative_pointer(self->relativeManager_,
                                                                             self->pointer_);
      zwp_relative_pointer_v1_add_listener(self->relative_, &relativeListener, self);
    }
    // This tells the next TakeMotion caller that a new pointer was created.
    self->motion_.PointerAppeared = true;
  } else if (!has && self->pointer_) {
    // The relative pointer, which was made from the pointer, is destroyed before the pointer is
    // released.
    if (self->relative_) zwp_relative_pointer_v1_destroy(self->relative_);
    self->relative_ = nullptr;
    wl_pointer_release(self->pointer_);
    self->pointer_ = nullptr;
  }
}

void WaylandConnection::RelativeMotion(void* data, zwp_relative_pointer_v1*, std::uint32_t,
                                       std::uint32_t, wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t,
                                       wl_fixed_t) {
  // Accelerated, as the compositor moves its own pointer.
  auto* self = static_cast<WaylandConnection*>(data);
  // The accelerated pair is kept and the unaccelerated pair is ignored; wl_fixed_t is 24.8 fixed
  // point, so 384 becomes 1.5.
  self->motion_.Steps.push_back({wl_fixed_to_double(dx), wl_fixed_to_double(dy)});
}

WaylandConnection::Motion WaylandConnection::TakeMotion() {
  // Only events already read into our queue are dispatched; this neither reads the socket nor
  // blocks.
  DispatchPending();
  Motion taken = std::move(motion_);
  // This reset empties Steps and clears PointerAppeared whatever the moved-from object holds.
  motion_ = {};
  return taken;
}

void WaylandConnection::GlobalRemove(void* data, wl_registry*, unsigned name) {
  auto* self = static_cast<WaylandConnection*>(data);
  // Only an output with the removed name is destroyed; other removed globals stay bound.
  std::erase_if(self->outputs_, [&](const std::unique_ptr<WaylandOutput>& o) {
    if (o->Name != name) return false;
    wl_output_destroy(o->Output);
    return true;
  });
}

std::unique_ptr<WaylandConnection> WaylandConnection::Open(wl_display* display) {
  static const wl_registry_listener listener = {&WaylandConnection::Global,
                                                &WaylandConnection::GlobalRemove};
  std::unique_ptr<WaylandConnection> c(new WaylandConnection(display));
  c->queue_ = wl_display_create_queue(display);
  // The registry, and every object made from what it binds, reports on our queue.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), c->queue_);
  c->registry_ = wl_display_get_registry(wrapper);
  // The registry keeps its queue once created, so the wrapper is no longer needed.
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(c->registry_, &listener, c.get());
  // The first round trip brings the globals, which Global binds.
  c->Roundtrip();
  c->Roundtrip();  // the outputs' descriptions follow their binding
  if (c->Broken()) throw std::runtime_error("the connection to the Wayland compositor broke");
  // The first absent global in this order is named; the seat, outputs and activation are optional.
  const char* missing = !c->compositor_        ? "wl_compositor"
                        : !c->subcompositor_   ? "wl_subcompositor"
                        : !c->shm_             ? "wl_shm"
                        : !c->viewporter_      ? "wp_viewporter"
                        : !c->relativeManager_ ? "zwp_relative_pointer_manager_v1"
                        : !c->constraints_     ? "zwp_pointer_constraints_v1"
                                               : nullptr;
  if (missing)
    throw std::runtime_error(std::string("the Wayland compositor does not offer ") + missing);
  return c;
}

WaylandConnection::~WaylandConnection() {
  if (watch_.joinable()) {
    const std::uint64_t one = 1;
    // Writing 1 to the eventfd makes the thread's poll return with the stop descriptor readable,
    // so it returns and can be joined before the descriptor is closed.
    [[maybe_unused]] const ssize_t n = write(stopWatch_, &one, sizeof one);
    watch_.join();
  }
  if (stopWatch_ >= 0) close(stopWatch_);
  // Objects are destroyed before the ones they were made from, and the queue goes last after every
  // proxy on it.
  for (const auto& o : outputs_) wl_output_destroy(o->Output);
  if (relative_) zwp_relative_pointer_v1_destroy(relative_);
  if (pointer_) wl_pointer_release(pointer_);
  if (relativeManager_) zwp_relative_pointer_manager_v1_destroy(relativeManager_);
  if (seat_) wl_seat_release(seat_);
  if (activation_) xdg_activation_v1_destroy(activation_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (shm_) wl_shm_destroy(shm_);
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (queue_) wl_event_queue_destroy(queue_);
}

void WaylandConnection::DispatchPending() {
  wl_display_dispatch_queue_pending(display_, queue_);
}

void WaylandConnection::Roundtrip() {
  wl_display_roundtrip_queue(display_, queue_);
}

void WaylandConnection::Flush() {
  wl_display_flush(display_);
}

void WaylandConnection::EndProgramWhenLost() {
  // Only one watching thread is started, and a later call does nothing.
  if (watch_.joinable()) return;
  stopWatch_ = eventfd(0, EFD_CLOEXEC);
  // Without an eventfd the connection is not watched at all.
  if (stopWatch_ < 0) return;
  const int fd = wl_display_get_fd(display_);
  watch_ = std::thread([this, fd] {
    // Termination signals stay blocked here, so they are handled on a thread other than this one.
    posixsignals::BlockTerminationSignalsOnThisThread();
    // No events asked for: poll() reports only a hang-up or an error on the compositor's socket,
    // and never reads from it.
    pollfd p[2] = {{fd, 0, 0}, {stopWatch_, POLLIN, 0}};
    // A signal interrupting poll() only restarts the wait.
    while (poll(p, 2, -1) < 0 && errno == EINTR) {
    }
    // A stop request from the destructor wins over anything seen on the socket.
    if (p[1].revents) return;
    // POLLHUP and POLLERR are reported even though no events were asked for.
    if (p[0].revents & (POLLHUP | POLLERR)) EndOnLostCompositor();
  });
}

bool WaylandConnection::Broken() const {
  // The value is nonzero after any protocol or connection error on the display.
  return wl_display_get_error(display_) != 0;
}

void EndOnLostCompositor() {
  // The watching thread and the main thread may both find the connection gone: one line only.
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  // A second caller parks for ever, so only the first writes its line and ends the process.
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  // An unset variable leaves the name empty in the message.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string line =
      std::string("kelpo: lost the connection to the Wayland compositor on WAYLAND_DISPLAY=") +
      (name ? name : "") + "\n";
  // The line goes straight to the descriptor, and _exit ends the process from whichever thread
  // without running destructors or atexit handlers.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace sdlbackend
