/*
 * Matches each argument after the program name against the two options and hands back one of two
 * fixed texts, which the caller prints before any window exists.
 */
#include "toy/CommandLine.h"

#include <cstring>

namespace toy {

namespace {

constexpr const char kHelp[] =
    "Usage: kelpo [--help | --version]\n"
    "\n"
    "A full-screen keyboard-and-mouse toy for very young children. It covers the whole screen,\n"
    "hides the mouse pointer and keeps it in the screen's top-left corner. Every key (Tab aside)\n"
    "paints the screen a new colour and plays a sound; a cat or a dog rides on the pointer, and\n"
    "the mouse buttons swap them, each with its own voice.\n"
    "\n"
    "Press Escape to end it: it says goodbye and closes 1.5 seconds later.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Any other argument is ignored.\n";

// KELPO_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
constexpr const char kVersion[] = "kelpo " KELPO_VERSION
                                  "\n"
                                  "Copyright (c) 2026 the kelpo developers\n"
                                  "Free software under the MIT License: see the LICENSE file.\n";

}  // namespace

const char* InformationRequested(int argc, const char* const* argv) {
  // Matching is exact and case-sensitive, so "--Help" or "--help=1" are ignored; for "kelpo
  // --version --help" the earlier --version wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return kVersion;
  }
  // Also reached when argc is 0 or 1, since the loop then never runs.
  return nullptr;
}

}  // namespace toy
