// Keeps the program's pointer confinement for the whole run, whatever releases it.
//
// The program confines the pointer with ClipCursor itself and expects the confinement to hold
// until it releases it on its way out. Windows drops it at Ctrl+Alt+Del, at a lock screen and
// whenever another program calls ClipCursor; Wine drops it whenever the foreground moves to
// another thread, the first showing of the window included: its server at once, then its desktop
// thread, some milliseconds later and sometimes more than once, the X pointer grab and even the
// confinement set again in between. Both drop it when the resolution or the monitors change.
//
// So the backend tells the program's own changes from the others': what changes while the
// program's code runs (between the backend handing over an event and being called again), with
// the window in front throughout, is the program's. Every other release is undone: each time the
// window is activated or the screen changes, at every event while it is in front (also when the
// pointer is seen outside the area: Wine can lose its X grab while still answering the area), and
// now and then (a timer, never a wait) while an activation or a screen change settles. A release by
// the program is kept: that is how it ends. It is told from Wine's release at Alt+Tab, which also
// comes while the window still counts as in front, by the window staying in front for a while.
//
// Whether the confinement is to be in force at all is the rule every backend follows
// (platform/shared/PointerHold.h): only while the play window is shown and in front, and the
// program is not ending. While another program is in front the pointer is that program's: the
// backend lets the confinement go (Windows keeps a clip across a change of the foreground window,
// and a window that never gets the front, as under Wine with some window managers, would hold the
// pointer away from the desktop for good) and sets it again once the window is back.
#pragma once

#include <windows.h>

#include "platform/shared/PointerHold.h"

namespace vcl {

// Frees the pointer if a confinement is in force: for the roads out of the program that skip the
// toy's own release (a failure, the end of the process).
void ReleaseConfinementInForce();

class Win32PointerConfinement {
 public:
  // How long after an activation or a screen change late releases are undone without being seen.
  static constexpr DWORD kSettleMs = 1500;
  // How often the confinement is set again meanwhile.
  static constexpr UINT kSettleStepMs = 50;

  ~Win32PointerConfinement();

  // Takes the confinement in force as the program's (before the first showing, or after a call
  // through the seam).
  void Note();
  // Whether the rule holds the pointer now, given the window's state: the program wants a
  // confinement, and the window is shown, in front, and not at its end.
  bool Holds(const sharedplatform::HoldInputs& window) const;
  // Makes the confinement in force what the rule says (`hold`, from Holds()): sets the program's
  // confinement again where the system dropped it or the pointer is seen outside it, or lets it
  // go while the rule says the pointer is free. The one place the backend changes it.
  void Follow(bool hold);
  // The system may have dropped the confinement at `now` (GetTickCount): the window came to the
  // front, or the screen changed. Takes no change for the program's until this settles.
  void Unsettled(DWORD now, bool hold);
  // A step of the settling; false once it is over.
  bool Settle(bool hold, DWORD now);
  // The backend hands over to the program's code, with an event or with none.
  void HandOver(bool inFront);
  // The backend is called again: the program's code has run since HandOver. Takes what the
  // program changed for its own.
  void ProgramRan(bool inFront, DWORD now);

 private:
  void Take(const RECT& clip);
  void Apply();

  bool wanted_ = false;
  RECT area_{};
  DWORD unsettledAt_ = 0;
  bool settling_ = false;
  unsigned upsets_ = 0;
  // The state when the program's code last got control.
  bool handedOver_ = false;
  bool inFrontThen_ = false;
  unsigned upsetsThen_ = 0;
  RECT clipThen_{};
  // A release seen while the program's code ran, not yet taken for the program's.
  bool releaseSeen_ = false;
  DWORD releaseSeenAt_ = 0;
};

}  // namespace vcl
