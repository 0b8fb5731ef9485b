// The backend and the sound service the program is linked with, each made on first use.
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlSoundService.h"

vcl::Platform& vcl::DefaultPlatform() {
  static sdlbackend::SdlPlatform platform;
  return platform;
}

sound::SoundService& sound::DefaultSoundService() {
  static sdlbackend::SdlSoundService service;
  return service;
}
