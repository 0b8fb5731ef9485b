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

#include "platform/sdl/TerminationSignals.h"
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
  static_cast<WaylandOutput*>(data)->Turned = (transform & WL_OUTPUT_TRANSFORM_90) != 0;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* o = static_cast<WaylandOutput*>(data);
  o->Width = width;
  o->Height = height;
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<WaylandOutput*>(data)->Scale = factor > 0 ? factor : 1;
}

// Bound at version 2: the name and description events of later versions never come.
const wl_output_listener kOutputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                            &OutputScale, nullptr, nullptr};

}  // namespace

void WaylandConnection::Global(void* data, wl_registry* registry, unsigned name,
                               const char* interface, unsigned /*version*/) {
  auto* self = static_cast<WaylandConnection*>(data);
  const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
  if (is(wl_compositor_interface) && !self->compositor_) {
    // Version 4 has damage_buffer.
    self->compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, 4);
  } else if (is(wl_subcompositor_interface) && !self->subcompositor_) {
    self->subcompositor_ = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, 1);
  } else if (is(wl_shm_interface) && !self->shm_) {
    self->shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, 1);
  } else if (is(wp_viewporter_interface) && !self->viewporter_) {
    self->viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, 1);
  } else if (is(wl_output_interface)) {
    // Version 2 tells the scale.
    auto o = std::make_unique<WaylandOutput>();
    o->Name = name;
    o->Output = Bind<wl_output>(registry, name, &wl_output_interface, 2);
    wl_output_add_listener(o->Output, &kOutputListener, o.get());
    self->outputs_.push_back(std::move(o));
  } else if (is(xdg_activation_v1_interface) && !self->activation_) {
    self->activation_ = Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, 1);
  }
}

void WaylandConnection::GlobalRemove(void* data, wl_registry*, unsigned name) {
  auto* self = static_cast<WaylandConnection*>(data);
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
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(c->registry_, &listener, c.get());
  c->Roundtrip();
  c->Roundtrip();  // the outputs' descriptions follow their binding
  if (c->Broken()) throw std::runtime_error("the connection to the Wayland compositor broke");
  const char* missing = !c->compositor_      ? "wl_compositor"
                        : !c->subcompositor_ ? "wl_subcompositor"
                        : !c->shm_           ? "wl_shm"
                        : !c->viewporter_    ? "wp_viewporter"
                                             : nullptr;
  if (missing)
    throw std::runtime_error(std::string("the Wayland compositor does not offer ") + missing);
  return c;
}

WaylandConnection::~WaylandConnection() {
  if (watch_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stopWatch_, &one, sizeof one);
    watch_.join();
  }
  if (stopWatch_ >= 0) close(stopWatch_);
  for (const auto& o : outputs_) wl_output_destroy(o->Output);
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
  if (watch_.joinable()) return;
  stopWatch_ = eventfd(0, EFD_CLOEXEC);
  if (stopWatch_ < 0) return;
  const int fd = wl_display_get_fd(display_);
  watch_ = std::thread([this, fd] {
    BlockTerminationSignalsOnThisThread();
    // No events asked for: poll() reports only a hang-up or an error on the compositor's socket,
    // and never reads from it.
    pollfd p[2] = {{fd, 0, 0}, {stopWatch_, POLLIN, 0}};
    while (poll(p, 2, -1) < 0 && errno == EINTR) {
    }
    if (p[1].revents) return;
    if (p[0].revents & (POLLHUP | POLLERR)) EndOnLostCompositor();
  });
}

bool WaylandConnection::Broken() const {
  return wl_display_get_error(display_) != 0;
}

void EndOnLostCompositor() {
  // The watching thread and the main thread may both find the connection gone: one line only.
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string line =
      std::string("kelpo: lost the connection to the Wayland compositor on WAYLAND_DISPLAY=") +
      (name ? name : "") + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace sdlbackend
