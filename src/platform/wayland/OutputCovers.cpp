/*
 * Keeps one full-screen toplevel on each listed output, each showing a single transparent 1x1 shm
 * pixel that a viewport stretches over the output. Cover reconciles the set of sheets with a list
 * of output ids, and flushes only when a sheet was made or destroyed. Each Sheet carries its
 * owner, so the static listener callbacks can reach the shared connection, the shared pixel buffer
 * and the close callback.
 */
#include "platform/wayland/OutputCovers.h"

#include <wayland-client.h>

#include <algorithm>

#include "platform/wayland/ShmBuffers.h"
#include "platform/wayland/WaylandConnection.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace waylandbackend {

OutputCovers::OutputCovers(WaylandConnection& connection, std::function<void()> close)
    : connection_(connection), close_(std::move(close)) {}

OutputCovers::~OutputCovers() {
  // An empty list destroys every sheet's Wayland objects before covers_ frees the sheets.
  Cover({});
}

std::optional<std::uint32_t> OutputCovers::OutputOf(const wl_surface* surface) const {
  // A null surface matches no sheet.
  for (const auto& c : covers_)
    if (surface && c->Surface == surface) return c->Output;
  return std::nullopt;
}

void OutputCovers::Cover(std::span<const std::uint32_t> outputs) {
  const auto wanted = [&](std::uint32_t id) {
    return std::find(outputs.begin(), outputs.end(), id) != outputs.end();
  };
  bool changed = false;
  // Sheets for outputs no longer listed are torn down first, with their Wayland objects destroyed
  // before erase frees the Sheet.
  std::erase_if(covers_, [&](std::unique_ptr<Sheet>& c) {
    if (wanted(c->Output)) return false;
    Destroy(*c);
    changed = true;
    return true;
  });
  // A duplicate id in the list makes only one sheet, since the id already has one by its second
  // time.
  for (const std::uint32_t id : outputs) {
    if (std::any_of(covers_.begin(), covers_.end(), [&](const auto& c) { return c->Output == id; }))
      continue;
    // An id the connection no longer lists gets no sheet, and this does not count as a change.
    if (std::unique_ptr<Sheet> c = Make(id)) {
      covers_.push_back(std::move(c));
      changed = true;
    }
  }
  if (changed) connection_.Flush();
}

std::unique_ptr<OutputCovers::Sheet> OutputCovers::Make(std::uint32_t output) {
  static const xdg_surface_listener xdgListener = {&OutputCovers::Configure};
  static const xdg_toplevel_listener toplevelListener = {
      &OutputCovers::ToplevelConfigure, &OutputCovers::ToplevelClose, nullptr, nullptr};
  const auto& all = connection_.Outputs();
  const auto o =
      std::find_if(all.begin(), all.end(), [&](const auto& w) { return w->Facts.Id == output; });
  if (o == all.end()) return nullptr;
  // The buffer is made with the first sheet and shared by every sheet. Configure attaches it, so
  // it must exist before any configure arrives. A pixel value of 0 is fully transparent in
  // ARGB8888.
  if (!clear_) {
    clear_ = ShmBuffer::Make(connection_.Shm(), 1, 1, WL_SHM_FORMAT_ARGB8888);
    clear_->Pixels()[0] = 0;
  }
  auto c = std::make_unique<Sheet>();
  // The static callbacks receive only the Sheet, so this pointer is their way back to the shared
  // state.
  c->Owner = this;
  c->Output = output;
  c->Surface = wl_compositor_create_surface(connection_.Compositor());
  c->Viewport = wp_viewporter_get_viewport(connection_.Viewporter(), c->Surface);
  c->XdgSurface = xdg_wm_base_get_xdg_surface(connection_.WmBase(), c->Surface);
  xdg_surface_add_listener(c->XdgSurface, &xdgListener, c.get());
  c->Toplevel = xdg_surface_get_toplevel(c->XdgSurface);
  xdg_toplevel_add_listener(c->Toplevel, &toplevelListener, c.get());
  xdg_toplevel_set_title(c->Toplevel, "kelpo");
  xdg_toplevel_set_app_id(c->Toplevel, "org.kelpodevs.kelpo");
  // Named: each cover on its own output, whichever the compositor would choose.
  xdg_toplevel_set_fullscreen(c->Toplevel, (*o)->Output);
  // This first commit carries no buffer, as xdg-shell requires before its first configure.
  // Configure attaches the pixel later.
  wl_surface_commit(c->Surface);
  return c;
}

void OutputCovers::Destroy(Sheet& c) {
  // The role before its surface, as xdg-shell asks.
  xdg_toplevel_destroy(c.Toplevel);
  xdg_surface_destroy(c.XdgSurface);
  wp_viewport_destroy(c.Viewport);
  wl_surface_destroy(c.Surface);
}

void OutputCovers::ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                     std::int32_t height, wl_array*) {
  auto* c = static_cast<Sheet*>(data);
  // The size is stored for the xdg_surface configure that follows. A zero size leaves the choice
  // to the client.
  c->Width = width;
  c->Height = height;
}

void OutputCovers::Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* c = static_cast<Sheet*>(data);
  // The acknowledgement comes before the commit, so that commit answers this configure.
  xdg_surface_ack_configure(surface, serial);
  // The output's size where the compositor leaves it to the window; the pixel stretched over it.
  std::int32_t width = c->Width;
  std::int32_t height = c->Height;
  // When the size is left to the client, the output's logical size is used, or its physical size
  // where no logical size was told.
  if (width <= 0 || height <= 0) {
    for (const auto& o : c->Owner->connection_.Outputs()) {
      if (o->Facts.Id != c->Output) continue;
      width = o->Facts.Logical.X > 0 ? o->Facts.Logical.X : o->Facts.Physical.X;
      height = o->Facts.Logical.Y > 0 ? o->Facts.Logical.Y : o->Facts.Physical.Y;
    }
  }
  // A vanished output or unknown size falls back to 1x1, since the viewport destination must be
  // positive.
  if (width <= 0 || height <= 0) width = height = 1;
  wp_viewport_set_destination(c->Viewport, width, height);
  wl_surface_attach(c->Surface, c->Owner->clear_->Buffer(), 0, 0);
  // The damage covers the whole destination, because the single pixel is stretched over all of it.
  wl_surface_damage(c->Surface, 0, 0, width, height);
  wl_surface_commit(c->Surface);
  c->Owner->connection_.Flush();
}

void OutputCovers::ToplevelClose(void* data, xdg_toplevel*) {
  auto* c = static_cast<Sheet*>(data);
  // Closing any one sheet calls the shared close callback, when one was given.
  if (c->Owner->close_) c->Owner->close_();
}

}  // namespace waylandbackend
