// The play window: a full-screen window that answers every key with a new colour and a sound, and
// carries a cat or a dog picture on the invisible pointer.
#pragma once

#include <cstdint>

#include "vcl/Application.h"
#include "vcl/Form.h"
#include "vcl/Image.h"

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* Owner);

  vcl::TImage* imgCao = nullptr;
  vcl::TImage* imgGato = nullptr;

  void FormKeyPress(vcl::TObject* Sender, char& Key);
  void FormCreate(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void imgCaoMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
  void imgCaoMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void imgGatoMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                        int X, int Y);
  void imgGatoMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);

 protected:
  // A screen that changed under the window may leave a picture out of the pointer's reach.
  void Resize() override;
};

extern TForm1* Form1;

// The play state, shared by the handlers.
constexpr std::uint8_t Dog = 1;
constexpr std::uint8_t Cat = 2;

extern std::uint8_t ColorLow;
extern std::uint8_t ColorMid;
extern std::uint8_t ColorHigh;
extern std::int32_t BackColor;

extern std::uint8_t CurrentAnimal;
extern std::int32_t GrabX;
extern std::int32_t GrabY;
extern std::int32_t FollowPointer;  // 0 off, -1 on

// Blocks 1.5 s, returns the window to its normal state, frees the pointer and ends the program.
void FinishPlay();
// The reaction to a mouse button on the shown animal.
void AnimalButton(vcl::TMouseButton Button);
// Places both pictures in the middle of the window, the cat first; on an axis where the middle
// lies beyond the pointer's reach, where the pointer's far corner holds the grab point.
void CenterAnimals();
// Shows the cat where the centred dog was, sends the pointer onto it and plays its voice.
void ResetAnimals();
