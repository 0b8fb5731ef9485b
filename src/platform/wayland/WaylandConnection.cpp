/*
 * Connects to the compositor, binds the globals the toy needs, and drives the reading and
 * dispatching of events. Open registers Global and GlobalRemove, runs two bounded roundtrips, and
 * throws WaylandUnavailable naming what was too old, missing or silent. Each bound wl_output gets
 * a WaylandOutput record whose listeners fill its Facts and set outputsChanged_, which
 * TakeOutputChange reads and clears. After start, a failed dispatch, flush, roundtrip, poll or
 * read ends the process through EndOnLostCompositor, which prints the last library message kept by
 * KeepLibraryMessage.
 */
#include "platform/wayland/WaylandConnection.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace waylandbackend {
namespace {

// What libwayland would print on stderr; kept for the reason of a failed start, and otherwise
// left unsaid: the program says what went wrong in a line of its own.
std::string g_lastLibraryMessage;

// vsnprintf cuts a message longer than the buffer. Only the latest message is kept, without its
// trailing newlines, so it fits inside a sentence.
void KeepLibraryMessage(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  g_lastLibraryMessage = line;
  while (!g_lastLibraryMessage.empty() && g_lastLibraryMessage.back() == '\n')
    g_lastLibraryMessage.pop_back();
}

// A global the toy binds: the version its listeners know, and the lowest it can work with.
struct Need {
  const wl_interface* Interface;
  // A global offered below Lowest is not bound; a required one is then reported as too old, an
  // optional one simply stays unbound.
  std::uint32_t Lowest;
  // The version bound is the lower of this and the one offered.
  std::uint32_t Known;
  bool Required;
};

// wl_compositor 4: damage_buffer. wl_seat 5: the pointer's frame and axis events (the keymap's
// private mapping of version 7 is what we do anyway). wl_output 2: the scale and done events.
const Need kNeeds[] = {
    {&wl_compositor_interface, 4, 4, true},
    {&wl_subcompositor_interface, 1, 1, true},
    {&wl_shm_interface, 1, 1, true},
    {&wp_viewporter_interface, 1, 1, true},
    {&xdg_wm_base_interface, 1, 1, true},
    {&wl_seat_interface, 1, 5, true},
    {&zwp_pointer_constraints_v1_interface, 1, 1, true},
    {&zwp_relative_pointer_manager_v1_interface, 1, 1, true},
    {&wl_output_interface, 2, 2, true},
    {&xdg_activation_v1_interface, 1, 1, false},
    {&wp_fractional_scale_manager_v1_interface, 1, 1, false},
    {&zxdg_output_manager_v1_interface, 1, 1, false},
};

// xdg_wm_base expects every ping to be answered with a pong carrying the same serial.
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {&Ping};

void SeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<WaylandConnection*>(data)->SetSeatCapabilities(capabilities);
}
// The seat's name is not used, but the listener needs an entry for it.
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {&SeatCapabilities, &SeatName};

WaylandOutput* OutputOf(void* data) {
  return static_cast<WaylandOutput*>(data);
}

// The mode arrives in the output's own orientation. For a quarter turn the size is swapped: a
// 1920x1080 mode gives 1080x1920. It is called from both the geometry and the mode event, as
// either may arrive last.
void Turn(WaylandOutput& o) {
  o.Facts.Physical = o.Turned ? vcl::TPoint{o.Mode.Y, o.Mode.X} : o.Mode;
}

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  WaylandOutput& o = *OutputOf(data);
  // This bit is set in every quarter-turn transform, flipped or not (90, 270 and their flipped
  // forms), and clear in the others.
  o.Turned = (transform & WL_OUTPUT_TRANSFORM_90) != 0;
  Turn(o);
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  // Only the current mode describes what the output shows; the other modes it lists are ignored.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  WaylandOutput& o = *OutputOf(data);
  o.Mode = {width, height};
  Turn(o);
}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // A non-positive factor is taken as 1.
  OutputOf(data)->Facts.IntegerScale = factor > 0 ? factor : 1;
}

// Done closes a batch of output events; the batch is only flagged here and read through
// TakeOutputChange.
void OutputDone(void* data, wl_output*) {
  OutputOf(data)->Connection->MarkOutputsChanged();
}

// The two null entries are the name and description events, which a version 2 output never sends.
const wl_output_listener kOutputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                            &OutputScale,    nullptr,     nullptr};

void XdgOutputPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void XdgOutputSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  OutputOf(data)->Facts.Logical = {width, height};
}
void XdgOutputDone(void* data, zxdg_output_v1*) {
  OutputOf(data)->Connection->MarkOutputsChanged();
}
// Name and description belong to later versions of the xdg output than the one bound, so they are
// null.
const zxdg_output_v1_listener kXdgOutputListener = {&XdgOutputPosition, &XdgOutputSize,
                                                    &XdgOutputDone, nullptr, nullptr};

}  // namespace

// Used only in messages; when WAYLAND_DISPLAY is unset or empty, libwayland's connect falls back
// to this same socket name.
std::string DisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

std::unique_ptr<WaylandConnection> WaylandConnection::Open(int answerMs) {
  static const wl_registry_listener listener = {&WaylandConnection::Global,
                                                &WaylandConnection::GlobalRemove};
  // Installed before connecting, so that a message printed during the connection attempt is kept
  // too.
  wl_log_set_handler_client(&KeepLibraryMessage);
  const std::string where = "WAYLAND_DISPLAY=" + DisplayName();
  std::unique_ptr<WaylandConnection> c(new WaylandConnection);
  c->display_ = wl_display_connect(nullptr);
  if (!c->display_)
    throw WaylandUnavailable("no Wayland compositor answered on " + where + " (" +
                             std::strerror(errno) + ")");
  c->registry_ = wl_display_get_registry(c->display_);
  wl_registry_add_listener(c->registry_, &listener, c.get());
  // Twice: the outputs' descriptions follow their binding.
  for (int i = 0; i < 2; ++i) {
    if (!c->RoundtripWithin(answerMs)) {
      const int error = wl_display_get_error(c->display_);
      if (!c->broken_)
        throw WaylandUnavailable("the Wayland compositor on " + where + " did not answer within " +
                                 std::to_string(answerMs) + " ms");
      // The kept library message is preferred, then the protocol error's text, then a generic
      // reason.
      const std::string detail = !g_lastLibraryMessage.empty() ? g_lastLibraryMessage
                                 : error != 0                  ? std::strerror(error)
                                                               : "it hung up";
      throw WaylandUnavailable("the Wayland compositor on " + where + " broke the connection (" +
                               detail + ")");
    }
    // Outputs bound before the xdg output manager got no xdg output in AddOutput; they get one
    // here, in time for the second roundtrip.
    if (i == 0 && c->xdgOutputs_)
      for (const auto& o : c->outputs_) c->DescribeOutput(*o);
  }
  if (const std::string missing = c->Missing(); !missing.empty())
    throw WaylandUnavailable("the Wayland compositor on " + where + " offers no " + missing);
  // Cleared so that the outputs found at start are not reported as a change.
  c->outputsChanged_ = false;
  return c;
}

// Names the globals too old (with the lowest version needed) and the required ones never bound,
// joined with commas.
std::string WaylandConnection::Missing() const {
  std::vector<std::string> names = tooOld_;
  const auto lacks = [&](const void* bound, const wl_interface& i) {
    if (!bound && std::find(names.begin(), names.end(), i.name) == names.end())
      names.push_back(i.name);
  };
  lacks(compositor_, wl_compositor_interface);
  lacks(subcompositor_, wl_subcompositor_interface);
  lacks(shm_, wl_shm_interface);
  lacks(viewporter_, wp_viewporter_interface);
  lacks(wmBase_, xdg_wm_base_interface);
  lacks(seat_, wl_seat_interface);
  lacks(constraints_, zwp_pointer_constraints_v1_interface);
  lacks(relative_, zwp_relative_pointer_manager_v1_interface);
  // Outputs count as present once at least one wl_output is bound; `this` serves only as a
  // non-null value.
  lacks(outputs_.empty() ? nullptr : this, wl_output_interface);
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A roundtrip with a deadline: a sync callback is sent and events are read until it fires, the
// time runs out, or the connection fails.
bool WaylandConnection::RoundtripWithin(int ms) {
  // wl_display_roundtrip would wait for ever on a compositor that never answers.
  struct Done {
    static void Callback(void* data, wl_callback*, std::uint32_t) {
      *static_cast<bool*>(data) = true;
    }
  };
  static const wl_callback_listener listener = {&Done::Callback};
  bool done = false;
  wl_callback* sync = wl_display_sync(display_);
  wl_callback_add_listener(sync, &listener, &done);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done) {
    // Queued events must be dispatched first, since prepare_read refuses while the queue holds
    // any.
    if (wl_display_dispatch_pending(display_) < 0) break;
    if (done) break;
    // Refused because events were queued meanwhile; the loop dispatches them and tries again.
    if (wl_display_prepare_read(display_) != 0) continue;
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      // The compositor's end is gone before it read what we sent.
      if (g_lastLibraryMessage.empty()) g_lastLibraryMessage = std::strerror(errno);
      wl_display_cancel_read(display_);
      broken_ = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    // With the deadline already passed poll is not called, and n of 0 ends the wait.
    const int n = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (n <= 0) {
      wl_display_cancel_read(display_);
      // An interrupted poll retries with the remaining time recomputed.
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (wl_display_read_events(display_) < 0) break;
  }
  wl_callback_destroy(sync);
  // A protocol error raised during dispatch also counts as broken.
  if (wl_display_get_error(display_) != 0) broken_ = true;
  // True only if the sync was answered on a connection that is still sound.
  return done && !broken_;
}

void WaylandConnection::Global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
  static_cast<WaylandConnection*>(data)->Bind(name, interface, version);
}

// Interfaces the toy does not list are ignored.
void WaylandConnection::Bind(std::uint32_t name, const char* interface, std::uint32_t offered) {
  const Need* need = nullptr;
  for (const Need& n : kNeeds)
    if (std::strcmp(interface, n.Interface->name) == 0) need = &n;
  if (!need) return;
  if (offered < need->Lowest) {
    if (need->Required)
      tooOld_.push_back(std::string(interface) + " version " + std::to_string(need->Lowest));
    return;
  }
  // For example, a seat offered at version 9 is bound at 5.
  const std::uint32_t version = std::min(need->Known, offered);
  const auto bind = [&](auto*& slot) {
    using T = std::remove_reference_t<decltype(*slot)>;
    // Only the first global of each kind is bound; later ones are ignored.
    if (!slot) slot = static_cast<T*>(wl_registry_bind(registry_, name, need->Interface, version));
  };
  const wl_interface* i = need->Interface;
  // Every output is bound, unlike the other globals.
  if (i == &wl_output_interface) {
    AddOutput(name, version);
  } else if (i == &wl_compositor_interface) {
    bind(compositor_);
  } else if (i == &wl_subcompositor_interface) {
    bind(subcompositor_);
  } else if (i == &wl_shm_interface) {
    bind(shm_);
  } else if (i == &wp_viewporter_interface) {
    bind(viewporter_);
  } else if (i == &xdg_wm_base_interface) {
    if (!wmBase_) {
      bind(wmBase_);
      xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
    }
  } else if (i == &wl_seat_interface) {
    if (!seat_) {
      bind(seat_);  // one seat: the first
      wl_seat_add_listener(seat_, &kSeatListener, this);
    }
  } else if (i == &zwp_pointer_constraints_v1_interface) {
    bind(constraints_);
  } else if (i == &zwp_relative_pointer_manager_v1_interface) {
    bind(relative_);
  } else if (i == &xdg_activation_v1_interface) {
    bind(activation_);
  } else if (i == &wp_fractional_scale_manager_v1_interface) {
    bind(fractional_);
  } else if (i == &zxdg_output_manager_v1_interface) {
    bind(xdgOutputs_);
  }
}

void WaylandConnection::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto o = std::make_unique<WaylandOutput>();
  o->Connection = this;
  o->Facts.Id = name;
  o->Output =
      static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, version));
  wl_output_add_listener(o->Output, &kOutputListener, o.get());
  // If the manager is bound already, the description is asked for at once; otherwise Open asks for
  // it after the first roundtrip.
  if (xdgOutputs_) DescribeOutput(*o);
  outputs_.push_back(std::move(o));
  outputsChanged_ = true;
}

void WaylandConnection::DescribeOutput(WaylandOutput& o) {
  // At most one xdg output per output.
  if (o.XdgOutput || !xdgOutputs_) return;
  o.XdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, o.Output);
  zxdg_output_v1_add_listener(o.XdgOutput, &kXdgOutputListener, &o);
}

void WaylandConnection::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandConnection*>(data);
  // Only outputs are matched by global name; the removal of any other global is ignored.
  std::erase_if(self->outputs_, [&](const std::unique_ptr<WaylandOutput>& o) {
    if (o->Facts.Id != name) return false;
    if (o->XdgOutput) zxdg_output_v1_destroy(o->XdgOutput);
    wl_output_destroy(o->Output);  // version 2: no release request
    self->outputsChanged_ = true;
    return true;
  });
}

const WaylandOutput* WaylandConnection::FindOutput(wl_output* output) const {
  for (const auto& o : outputs_)
    if (o->Output == output) return o.get();
  return nullptr;
}

std::vector<OutputFacts> WaylandConnection::OutputFactsNow() const {
  std::vector<OutputFacts> facts;
  for (const auto& o : outputs_)
    if (o->Facts.Physical.X > 0 && o->Facts.Physical.Y > 0) facts.push_back(o->Facts);
  return facts;
}

// Reads and clears, so each change is reported once.
bool WaylandConnection::TakeOutputChange() {
  const bool changed = outputsChanged_;
  outputsChanged_ = false;
  return changed;
}

// Objects are destroyed before the registry, and the flush sends those requests before
// disconnecting.
WaylandConnection::~WaylandConnection() {
  if (!display_) return;
  for (const auto& o : outputs_) {
    if (o->XdgOutput) zxdg_output_v1_destroy(o->XdgOutput);
    wl_output_destroy(o->Output);  // version 2: no release request
  }
  if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (fractional_) wp_fractional_scale_manager_v1_destroy(fractional_);
  if (activation_) xdg_activation_v1_destroy(activation_);
  if (relative_) zwp_relative_pointer_manager_v1_destroy(relative_);
  if (constraints_) zwp_pointer_constraints_v1_destroy(constraints_);
  if (seat_) {
    // Release tells the compositor the seat is no longer used; older seats have only a local
    // destroy.
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(seat_);
    } else {
      wl_seat_destroy(seat_);
    }
  }
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (shm_) wl_shm_destroy(shm_);
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

// Ends the process once a protocol error is set on the display.
void WaylandConnection::CheckAlive() {
  if (wl_display_get_error(display_) != 0) EndOnLostCompositor();
}

void WaylandConnection::DispatchPending() {
  if (wl_display_dispatch_pending(display_) < 0) EndOnLostCompositor();
}

// Ends the process on any other flush error.
void WaylandConnection::Flush() {
  // A full socket (EAGAIN) sends the rest at the next wait, which polls for room too.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) EndOnLostCompositor();
}

void WaylandConnection::Roundtrip() {
  if (wl_display_roundtrip(display_) < 0) EndOnLostCompositor();
}

// Sleeps until the compositor sends events, an `extra` descriptor is ready, or `timeoutMs` passes,
// then dispatches what arrived. The `revents` of `extra` are filled for the caller.
void WaylandConnection::Wait(int timeoutMs, std::span<pollfd> extra) {
  // libwayland's reading protocol: whoever reads announces it first, and whatever was queued
  // before is dispatched, so that no event waits in the queue while we sleep in poll().
  while (wl_display_prepare_read(display_) != 0) DispatchPending();
  bool unsent = false;
  if (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display_);
      EndOnLostCompositor();
    }
    // The unsent requests make the poll also wait for room on the socket.
    unsent = true;
  }
  std::vector<pollfd> fds;
  fds.reserve(1 + extra.size());
  fds.push_back(
      {wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0});
  for (const pollfd& p : extra) fds.push_back({p.fd, p.events, 0});
  const int n = poll(fds.data(), fds.size(), timeoutMs);
  if (n < 0) {
    wl_display_cancel_read(display_);
    if (errno != EINTR) EndOnLostCompositor();
    // After an interrupted poll the caller sees no descriptor ready.
    for (pollfd& p : extra) p.revents = 0;
    return;
  }
  for (std::size_t i = 0; i < extra.size(); ++i) extra[i].revents = fds[i + 1].revents;
  // A hangup or error is read too, so that the failure comes out of read_events rather than being
  // missed.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    if (wl_display_read_events(display_) < 0) EndOnLostCompositor();
  } else {
    wl_display_cancel_read(display_);
  }
  DispatchPending();
}

// Ends the process at once: `_exit` skips destructors and atexit handlers. The flag makes a second
// entry, such as one from inside this function, exit without printing.
void EndOnLostCompositor() {
  static std::atomic_flag ending = ATOMIC_FLAG_INIT;
  if (ending.test_and_set()) _exit(1);
  const std::string line =
      "kelpo: lost the connection to the Wayland compositor on WAYLAND_DISPLAY=" + DisplayName() +
      (g_lastLibraryMessage.empty() ? "" : " (" + g_lastLibraryMessage + ")") + "\n";
  // One write to the descriptor, with no stdio buffering left to flush before `_exit`.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace waylandbackend
