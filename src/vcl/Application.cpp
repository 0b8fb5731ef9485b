#include "vcl/Application.h"

#include <cstdlib>

#include "media/IconImage.h"
#include "media/Resources.h"
#include "vcl/Platform.h"

namespace vcl {

namespace {
TApplication g_application;
TScreen g_screen;
}  // namespace

TApplication* Application = &g_application;
TScreen* Screen = &g_screen;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // Forms go before the application, the last created first.
  while (!forms_.empty()) forms_.pop_back();
}

void TApplication::Initialize() {
  // Brings the backend up before any form needs it, so that a missing display shows here.
  // A second start while one plays hands over to that one and ends here, before any window or
  // pointer call: the program's exit code is 0, as for an ordinary end.
  if (!ActivePlatform().ClaimSingleInstance()) std::exit(0);
  if (const auto image = media::LookupResource("MAINICON", media::ResourceType::Icon))
    icon_ = std::make_unique<media::IconImage>(media::ReadIconImage(*image));
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  if (!mainForm_) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::Run() {
  if (!mainForm_) return;
  Platform& platform = ActivePlatform();
  // Showing the main form activates it, as the window system does for a program's first window.
  mainForm_->SetVisible(true);
  mainForm_->Activate();
  // The first frame goes out at once, before the events the showing queued: a window system that
  // paints a newly shown window itself (WM_PAINT) then finds that frame ready to paint.
  mainForm_->PaintPending();
  Event event;
  while (!terminated_) {
    if (!platform.NextEvent(event, false)) {
      // Paint only once the queue is empty, so that a burst of events costs one frame.
      mainForm_->PaintPending();
      if (terminated_ || !platform.NextEvent(event, true)) break;
    }
    mainForm_->HandleEvent(event);
  }
}

int TScreen::Width() const {
  return ActivePlatform().ScreenSize().X;
}
int TScreen::Height() const {
  return ActivePlatform().ScreenSize().Y;
}

}  // namespace vcl
