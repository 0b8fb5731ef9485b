// The program entry: builds the play window from its stored description and runs it.
#include <exception>
#include <string>

#include "toy/CommandLine.h"
#include "toy/kelpo.h"
#include "vcl/Platform.h"

int main(int argc, char** argv) {
  // --help and --version answer without a display; nothing else on the command line counts.
  if (const char* text = toy::InformationRequested(argc, argv)) {
    vcl::ShowInformation(text);
    return 0;
  }
  try {
    vcl::SetActivePlatform(&vcl::DefaultPlatform());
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
