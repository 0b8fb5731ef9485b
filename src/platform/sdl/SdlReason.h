// What SDL says went wrong, for the end of a message. SDL fails some calls without setting an
// error: then `otherwise`, so that no message ends in an empty reason.
#pragma once

#include <SDL.h>

#include <string>

namespace sdlbackend {

inline std::string SdlReason(const char* otherwise) {
  const char* said = SDL_GetError();
  return said && *said ? std::string(said) : std::string(otherwise);
}

}  // namespace sdlbackend
