// The application object: owns the forms, runs the event loop on the calling thread, and ends it
// on request. TScreen reports the primary screen.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Form.h"

namespace media {
struct IconImage;
}

namespace vcl {

class Platform;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize();

  // Creates a form of class T: sets `reference` first, then builds the form (its constructor
  // applies the stored description) and runs its OnCreate before returning. The first form
  // created becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
      form = new (memory) T(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    AddForm(std::unique_ptr<TForm>(form));
    form->AfterConstruction();
  }

  // Shows the main form in its stored window state and handles events until Terminate.
  void Run();
  // Ends the event loop once the running handler has returned.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // The program's icon, loaded from its MAINICON resource by Initialize.
  const media::IconImage* Icon() const { return icon_.get(); }

  TForm* MainForm() const { return mainForm_; }
  TForm* ActiveForm() const { return activeForm_; }
  void SetActiveForm(TForm* form) { activeForm_ = form; }

 private:
  void AddForm(std::unique_ptr<TForm> form);

  std::unique_ptr<media::IconImage> icon_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  TForm* activeForm_ = nullptr;
  bool terminated_ = false;
};

class TScreen {
 public:
  int Width() const;
  int Height() const;
};

// The one application object and screen of the program.
extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
