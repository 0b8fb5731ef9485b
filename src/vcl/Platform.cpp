#include "vcl/Platform.h"

#include <chrono>
#include <thread>

namespace vcl {

void Platform::Pause(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vcl
