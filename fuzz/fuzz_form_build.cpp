// Fuzzes building a form from a window description: the reader, then the loader that sets every
// property, makes the child pictures and binds the handlers, then one composed frame, on the null
// backend. Whatever the loader accepts must leave the framework's arithmetic in range.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/FormDescription.h"
#include "media/MediaError.h"
#include "platform/null/NullPlatform.h"
#include "vcl/Form.h"
#include "vcl/Image.h"

namespace {

// Composing a frame bigger than this would only measure the machine's memory.
constexpr std::int64_t kMaxPaintedPixels = 4096 * 4096;

class TFuzzForm : public vcl::TForm {
 public:
  explicit TFuzzForm(const media::ObjectDescription& description) : TForm(nullptr) {
    const auto notify = vcl::TNotifyEvent([](vcl::TObject*) {});
    const auto mouse =
        vcl::TMouseEvent([](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {});
    const auto move = vcl::TMouseMoveEvent([](vcl::TObject*, vcl::TShiftState, int, int) {});
    InitInheritedComponent(
        description,
        {{
             {"FormCreate", notify},
             {"FormActivate", notify},
             {"FormClose", vcl::TCloseEvent([](vcl::TObject*, vcl::TCloseAction&) {})},
             {"FormKeyDown", vcl::TKeyEvent([](vcl::TObject*, vcl::Word&, vcl::TShiftState) {})},
             {"FormKeyPress", vcl::TKeyPressEvent([](vcl::TObject*, char&) {})},
             {"imgCaoMouseDown", mouse},
             {"imgCaoMouseMove", move},
             {"imgGatoMouseDown", mouse},
             {"imgGatoMouseMove", move},
         },
         {vcl::Field("imgCao", imgCao), vcl::Field("imgGato", imgGato)}});
  }
  vcl::TImage* imgCao = nullptr;
  vcl::TImage* imgGato = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static nullplatform::NullPlatform platform({640, 480});
  vcl::SetActivePlatform(&platform);
  try {
    TFuzzForm form(media::ParseFormDescription(std::span(data, size)));
    if (static_cast<std::int64_t>(form.Width()) * form.Height() <= kMaxPaintedPixels) {
      form.SetVisible(true);
      form.PaintPending();
    }
  } catch (const media::MediaError&) {
  }
  platform.ClearCalls();
  return 0;
}
