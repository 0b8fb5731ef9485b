/*
 * Creates a Wayland toplevel window and tracks what the compositor reports about it. The
 * constructor builds the surface, an optional fractional-scale object, the xdg_surface and the
 * toplevel, and registers static callbacks that get `this` back as user data. PrepareToShow
 * commits with no buffer and blocks until Configure has acknowledged the first configure.
 * Configure, surface enter/leave and PreferredScale set changed_ when something differs, and
 * TakeChange reads and clears it. Commit sends window geometry only when the size changed and asks
 * for a frame callback, and Hide resets the state so the next show starts from a first commit
 * again.
 */
#include "platform/wayland/WaylandWindow.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/WaylandConnection.h"
#include "xdg-shell-client-protocol.h"

namespace waylandbackend {
namespace {

// How long the compositor may take to configure a new window before the start gives up.
constexpr int kConfigureWaitMs = 10000;

}  // namespace

WaylandWindow::WaylandWindow(WaylandConnection& connection, Listener listener)
    : connection_(connection), listener_(std::move(listener)) {
  // These tables are shared by every window; the user data passed with each one tells the
  // callbacks which window the event is for.
  static const wl_surface_listener surfaceListener = {&WaylandWindow::SurfaceEnter,
                                                      &WaylandWindow::SurfaceLeave};
  static const xdg_surface_listener xdgListener = {&WaylandWindow::Configure};
  static const xdg_toplevel_listener toplevelListener = {
      &WaylandWindow::ToplevelConfigure, &WaylandWindow::ToplevelClose, nullptr, nullptr};
  static const wp_fractional_scale_v1_listener fractionalListener = {
      &WaylandWindow::PreferredScale};
  surface_ = wl_compositor_create_surface(connection_.Compositor());
  wl_surface_add_listener(surface_, &surfaceListener, this);
  // Without the manager, fractional_ stays null and Fractional120 stays 0.
  if (connection_.FractionalScales()) {
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(
        connection_.FractionalScales(), surface_);
    wp_fractional_scale_v1_add_listener(fractional_, &fractionalListener, this);
  }
  xdgSurface_ = xdg_wm_base_get_xdg_surface(connection_.WmBase(), surface_);
  xdg_surface_add_listener(xdgSurface_, &xdgListener, this);
  toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
  xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
  xdg_toplevel_set_title(toplevel_, "kelpo");
  xdg_toplevel_set_app_id(toplevel_, "org.kelpodevs.kelpo");
}

WaylandWindow::~WaylandWindow() {
  // The role before its surface, as xdg-shell asks.
  if (frame_) wl_callback_destroy(frame_);
  if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
  xdg_toplevel_destroy(toplevel_);
  xdg_surface_destroy(xdgSurface_);
  wl_surface_destroy(surface_);
  connection_.Flush();
}

void WaylandWindow::SetFullScreen(bool fullScreen) {
  // Asking for the state already requested sends nothing.
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  // No output named: the compositor puts the window where a new full-screen window goes (sway:
  // the focused output).
  if (fullScreen) {
    xdg_toplevel_set_fullscreen(toplevel_, nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(toplevel_);
  }
  connection_.Flush();
}

void WaylandWindow::PrepareToShow() {
  if (configuredOnce_) return;
  // The request goes out before the first commit, so the first configure can already carry the
  // full-screen state; after Hide this is sent again.
  if (fullScreen_) xdg_toplevel_set_fullscreen(toplevel_, nullptr);
  // The role's first commit carries no buffer; the compositor answers with the first configure,
  // which must be acknowledged before a buffer may be attached.
  wl_surface_commit(surface_);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kConfigureWaitMs);
  while (!configuredOnce_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The deadline is fixed once and each Wait gets only what is left: after 9,995 ms of waiting,
    // Wait gets 5 ms, and at 0 the start fails.
    if (left.count() <= 0)
      throw std::runtime_error("the Wayland compositor did not configure the window");
    connection_.Wait(static_cast<int>(left.count()));
  }
}

void WaylandWindow::Hide() {
  if (frame_) {
    wl_callback_destroy(frame_);
    frame_ = nullptr;
  }
  wl_surface_attach(surface_, nullptr, 0, 0);
  wl_surface_commit(surface_);
  connection_.Flush();
  // Shown again, the window starts over from the role's first commit.
  mapped_ = false;
  configuredOnce_ = false;
  // With {-1, -1}, the next Commit always resends the window geometry, whatever size it is given.
  geometry_ = {-1, -1};
}

void WaylandWindow::Commit(vcl::TPoint logicalSize) {
  static const wl_callback_listener frameListener = {&WaylandWindow::Frame};
  // The geometry is resent only on a size change; after construction or Hide, geometry_ is {-1,
  // -1}, so the first Commit always sends it.
  if (!(logicalSize == geometry_)) {
    xdg_surface_set_window_geometry(xdgSurface_, 0, 0, logicalSize.X, logicalSize.Y);
    geometry_ = logicalSize;
  }
  // An earlier callback that has not fired is dropped, so FrameDone reports only the latest
  // commit.
  if (frame_) wl_callback_destroy(frame_);
  frame_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_, &frameListener, this);
  wl_surface_commit(surface_);
  connection_.Flush();
}

void WaylandWindow::Frame(void* data, wl_callback* callback, std::uint32_t) {
  auto* self = static_cast<WaylandWindow*>(data);
  wl_callback_destroy(callback);
  // frame_ is cleared only when it is this callback, so a newer request is never forgotten.
  if (self->frame_ == callback) self->frame_ = nullptr;
  if (self->listener_.FrameDone) self->listener_.FrameDone();
}

bool WaylandWindow::TakeChange() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

void WaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto* self = static_cast<WaylandWindow*>(data);
  const WaylandOutput* o = self->connection_.FindOutput(output);
  if (!o) return;
  // Erasing before the push keeps each id once, with the latest entered last: entering 3 with [3,
  // 5] gives [5, 3].
  std::erase(self->entered_, o->Facts.Id);
  self->entered_.push_back(o->Facts.Id);
  self->changed_ = true;
}

void WaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output) {
  auto* self = static_cast<WaylandWindow*>(data);
  const WaylandOutput* o = self->connection_.FindOutput(output);
  if (!o) return;  // an output already gone: its removal took it from the list
  std::erase(self->entered_, o->Facts.Id);
  self->changed_ = true;
}

void WaylandWindow::ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                      std::int32_t height, wl_array* states) {
  auto* self = static_cast<WaylandWindow*>(data);
  self->pendingSize_ = {width, height};
  // A toplevel configure is full screen only if its states list it; the array's size is in bytes,
  // so 8 bytes hold two states.
  self->pendingFullScreen_ = false;
  const auto* begin = static_cast<const std::uint32_t*>(states->data);
  for (const std::uint32_t* s = begin; s < begin + states->size / sizeof(std::uint32_t); ++s)
    if (*s == XDG_TOPLEVEL_STATE_FULLSCREEN) self->pendingFullScreen_ = true;
}

void WaylandWindow::Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* self = static_cast<WaylandWindow*>(data);
  // The acknowledgement comes first, then the pending toplevel values become the applied ones;
  // changed_ is set only if either differs from the last applied configure.
  xdg_surface_ack_configure(surface, serial);
  self->configuredOnce_ = true;
  if (!(self->pendingSize_ == self->configured_) ||
      self->pendingFullScreen_ != self->configuredFullScreen_)
    self->changed_ = true;
  self->configured_ = self->pendingSize_;
  self->configuredFullScreen_ = self->pendingFullScreen_;
}

void WaylandWindow::ToplevelClose(void* data, xdg_toplevel*) {
  auto* self = static_cast<WaylandWindow*>(data);
  if (self->listener_.Close) self->listener_.Close();
}

void WaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  auto* self = static_cast<WaylandWindow*>(data);
  // The scale is in 120ths, so 180 means 1.5; resending the same value changes nothing.
  if (scale == self->fractional120_) return;
  self->fractional120_ = scale;
  self->changed_ = true;
}

}  // namespace waylandbackend
