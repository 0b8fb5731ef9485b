// Keeps the program's pointer confinement across foreground changes.
//
// The program confines the pointer with ClipCursor itself and expects the confinement to hold
// until it releases it. Wine releases it whenever the foreground moves to another thread, the first
// showing of the window included: its server at once, then its desktop thread, some milliseconds
// later and sometimes more than once, the X pointer grab and even the confinement set again in
// between. So the backend notes the confinement while its window is in front, sets it again when
// the window is activated, and keeps setting it at every event for a short while afterwards; a
// release seen outside that while is the program's and is kept.
#pragma once

#include <windows.h>

namespace vcl {

// Frees the pointer if a confinement is in force: for the roads out of the program that skip the
// toy's own release (a failure, the end of the process).
void ReleaseConfinementInForce();

class Win32PointerConfinement {
 public:
  // How long after an activation Wine's late releases are undone.
  static constexpr DWORD kSettleMs = 1500;

  ~Win32PointerConfinement();

  // Takes the confinement in force as the program's (before the first showing, or after a call
  // through the seam).
  void Note();
  // The window came to the front at `now` (GetTickCount): set the noted confinement again.
  void Activated(DWORD now);
  // An event is about to be handled while the window is in front.
  void BeforeEvent(DWORD now);

 private:
  void Apply();

  bool wanted_ = false;
  RECT area_{};
  DWORD activatedAt_ = 0;
  bool settling_ = false;
  bool desktopOpened_ = false;
  HANDLE desktop_ = nullptr;
};

}  // namespace vcl
