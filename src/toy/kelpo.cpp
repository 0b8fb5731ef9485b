#include "toy/kelpo.h"

#include <algorithm>
#include <string>

#include "runtime/Runtime.h"
#include "toy/Kelpo_func.h"
#include "vcl/Keys.h"
#include "vcl/WinApi.h"

using namespace vcl;

TForm1* Form1 = nullptr;

std::uint8_t ColorLow = 0;
std::uint8_t ColorMid = 0;
std::uint8_t ColorHigh = 0;
std::int32_t BackColor = 0;

std::uint8_t CurrentAnimal = 0;
std::int32_t GrabX = 0;
std::int32_t GrabY = 0;
std::int32_t FollowPointer = 0;

namespace {

constexpr std::int32_t kOn = -1;
constexpr std::int32_t kGrab = 100;
constexpr std::uint32_t kFarewellWaitMs = 1500;
// The pointer's corner of the screen: absolute screen coordinates, not a width and a height.
constexpr std::int32_t kPointerRight = 400;
constexpr std::int32_t kPointerBottom = 300;

void PlayResource(const char* name) {
  PlaySoundA(name, HInstance, SND_RESOURCE | SND_ASYNC);
}

std::uint8_t RandomComponent() {
  return static_cast<std::uint8_t>(runtime::Trunc(runtime::Random() * 256));
}

// Hands the shown animal over from picture `from` to picture `to`, at the same top-left corner.
void SwapAnimal(TImage* from, TImage* to, std::uint8_t animal, const char* voice) {
  FollowPointer = kOn;
  GrabX = kGrab;
  GrabY = kGrab;
  CurrentAnimal = animal;
  to->SetLeft(from->Left());
  to->SetTop(from->Top());
  to->SetVisible(true);
  from->SetVisible(false);
  // Picture coordinates serve as screen coordinates: the maximized window's client area starts at
  // the screen's corner. The confinement may hold the pointer short of the point.
  SetCursorPos(to->Left() + kGrab, to->Top() + kGrab);
  PlayResource(voice);
}

// The centred place on one axis, unless the confined pointer could never reach it there: a
// picture whose centred corner lies at or past the pointer's far edge is placed with its grab point
// on the last pixel the pointer can reach, where a small screen's picture comes after its first
// move.
int ReachablePlace(int windowSize, int pictureSize, int pointerEdge) {
  const int centred = static_cast<int>(runtime::Round((windowSize - pictureSize) / 2.0));
  return centred >= pointerEdge ? pointerEdge - 1 - kGrab : centred;
}

void CenterImage(TImage* image) {
  image->SetLeft(ReachablePlace(Form1->Width(), image->Width(), kPointerRight));
  image->SetTop(ReachablePlace(Form1->Height(), image->Height(), kPointerBottom));
}

// Whether the confined pointer can land on the picture: the part of the pointer's corner that the
// window covers.
bool WithinReach(const TImage* image) {
  const TRect reach{0, 0, std::min(kPointerRight, Form1->Width()),
                    std::min(kPointerBottom, Form1->Height())};
  return !Intersect(image->BoundsRect(), reach).IsEmpty();
}

void FollowThePointer(TImage* image, int X, int Y) {
  if (FollowPointer == 0) return;
  image->SetLeft(image->Left() + X - GrabX);
  image->SetTop(image->Top() + Y - GrabY);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  InitInheritedComponent(
      "TFORM1",
      {{
           {"FormKeyPress", TKeyPressEvent([this](TObject* s, char& k) { FormKeyPress(s, k); })},
           {"FormCreate", TNotifyEvent([this](TObject* s) { FormCreate(s); })},
           {"FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); })},
           {"FormClose", TCloseEvent([this](TObject* s, TCloseAction& a) { FormClose(s, a); })},
           {"FormKeyDown",
            TKeyEvent([this](TObject* s, Word& k, TShiftState sh) { FormKeyDown(s, k, sh); })},
           {"imgCaoMouseDown", TMouseEvent([this](TObject* s, TMouseButton b, TShiftState sh, int x,
                                                  int y) { imgCaoMouseDown(s, b, sh, x, y); })},
           {"imgCaoMouseMove", TMouseMoveEvent([this](TObject* s, TShiftState sh, int x, int y) {
              imgCaoMouseMove(s, sh, x, y);
            })},
           {"imgGatoMouseDown",
            TMouseEvent([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
              imgGatoMouseDown(s, b, sh, x, y);
            })},
           {"imgGatoMouseMove", TMouseMoveEvent([this](TObject* s, TShiftState sh, int x, int y) {
              imgGatoMouseMove(s, sh, x, y);
            })},
       },
       {Field("imgCao", imgCao), Field("imgGato", imgGato)}});
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  SetDoubleBuffered(true);
  SetHeight(Screen->Height());
  SetWidth(Screen->Width());
  TRect clip = ClientRect();
  const TPoint corner = ClientToScreen({clip.Left, clip.Top});
  clip.Left = corner.X;
  clip.Top = corner.Y;
  clip.Right = kPointerRight;
  clip.Bottom = kPointerBottom;
  ClipCursor(&clip);
  runtime::Randomize();
}

void TForm1::FormActivate(TObject* /*Sender*/) {
  SetWindowState(wsMaximized);
  CenterAnimals();
  SetCursor(crNone);
  ResetAnimals();
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  ClipCursor(nullptr);
  SetVisible(false);
  FinishPlay();
}

void TForm1::FormKeyDown(TObject* /*Sender*/, Word& Key, TShiftState /*Shift*/) {
  ColorLow = RandomComponent();
  ColorMid = RandomComponent();
  ColorHigh = RandomComponent();
  // Weights 255 and 65025, not 256 and 65536: the components overlap in the colour's bytes.
  BackColor =
      std::int32_t{ColorLow} + 255 * std::int32_t{ColorMid} + 65025 * std::int32_t{ColorHigh};
  SetColor(BackColor);
  const int n = static_cast<int>(runtime::Trunc(runtime::Random() * 14)) + 1;
  if (Key == VK_ESCAPE) {
    PlayResource("IDR_WAVE_TCHA");
  } else {
    PlayResource(("IDR_WAVE" + std::to_string(n)).c_str());
  }
}

void TForm1::Resize() {
  // A screen that changed under the window (a monitor gone, a lower resolution) may leave a
  // picture where the pointer cannot reach it: it is placed again as at the first showing. A
  // picture within reach stays where it is. Before the first showing places them, nothing is
  // placed.
  if (CurrentAnimal == 0) return;
  for (TImage* image : {imgGato, imgCao})
    if (image && !WithinReach(image)) CenterImage(image);
}

void TForm1::FormKeyPress(TObject* /*Sender*/, char& Key) {
  if (Key == '\x1b') FinishPlay();
}

void TForm1::imgCaoMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  AnimalButton(Button);
}

void TForm1::imgGatoMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  AnimalButton(Button);
}

void TForm1::imgCaoMouseMove(TObject*, TShiftState, int X, int Y) {
  FollowThePointer(imgCao, X, Y);
}

void TForm1::imgGatoMouseMove(TObject*, TShiftState, int X, int Y) {
  FollowThePointer(imgGato, X, Y);
}

void FinishPlay() {
  // The farewell sound plays on during the wait; no event is handled meanwhile.
  Sleep(kFarewellWaitMs);
  Form1->SetWindowState(wsNormal);
  ClipCursor(nullptr);
  Application->Terminate();
}

void AnimalButton(TMouseButton Button) {
  // The state decides, not the picture pressed: left stands for the cat, right for the dog, and
  // the middle button always swaps.
  if (CurrentAnimal == Dog) {
    if (Button == mbRight) {
      PlayResource("IDR_WAVE_CAO");
    } else {
      SwapAnimal(Form1->imgCao, Form1->imgGato, Cat, "IDR_WAVE_GATO");
    }
  } else {
    if (Button == mbLeft) {
      PlayResource("IDR_WAVE_GATO");
    } else {
      SwapAnimal(Form1->imgGato, Form1->imgCao, Dog, "IDR_WAVE_CAO");
    }
  }
}

void CenterAnimals() {
  CenterImage(Form1->imgGato);
  CenterImage(Form1->imgCao);
}

void ResetAnimals() {
  CurrentAnimal = Dog;
  AnimalButton(mbLeft);
  FollowPointer = kOn;
  GrabX = kGrab;
  GrabY = kGrab;
}
