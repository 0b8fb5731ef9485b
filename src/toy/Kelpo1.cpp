// The program entry: builds the play window from its stored description and runs it.
#include <exception>
#include <string>

#include "toy/kelpo.h"
#include "vcl/Platform.h"

int main() {
  try {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  } catch (const std::exception& e) {
    // A missing display or damaged built-in media: say what is wrong and end with a failure.
    vcl::ReportFailure(std::string("kelpo: ") + e.what());
    return 1;
  }
  return 0;
}
