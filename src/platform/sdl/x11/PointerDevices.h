// The pointer devices of the X server and what the compositor behind Xwayland does to the pointer,
// watched through XInput 2 on SDL's own connection.
//
// Under Xwayland two things need the program's help that an X server with its own devices does
// not: (1) a warp lands only while the compositor's pointer is on one of Xwayland's windows;
// before that Xwayland moves its pointer where it is told, and when the compositor's pointer
// enters it puts it back where the compositor has it, in one move no device made. (2) A grab is
// turned into a compositor pointer lock only when it is taken while the seat has a pointer; a
// mouse that appears later (a device added to the X server) finds the grab without a lock.
#pragma once

#include "vcl/Types.h"

struct _XDisplay;
union _XEvent;

namespace sdlbackend {

class PointerDevices {
 public:
  // Selects device changes and raw motion on the root window, added to what SDL selected there.
  // Does nothing without XInput 2.
  explicit PointerDevices(_XDisplay* display);

  // The program has just warped the pointer to `position` (root coordinates). Under Xwayland the
  // first report of the pointer elsewhere, before any device has moved it, is answered with the
  // warp again.
  void NoteWarp(vcl::TPoint position);

  // Sees every X event SDL hands the session. Returns true when the pointer grab is to be taken
  // again from scratch: a pointer device has appeared, or the first motion after that.
  bool See(const _XEvent& event);

 private:
  void SeenAt(int x, int y);

  _XDisplay* display_;
  int inputOpcode_ = -1;  // XInput 2's major opcode; -1 without it
  bool xwayland_ = false;
  bool warpPending_ = false;
  vcl::TPoint warpTarget_{};
  bool takeAgainOnMotion_ = false;
};

}  // namespace sdlbackend
