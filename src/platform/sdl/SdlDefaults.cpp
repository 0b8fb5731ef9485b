// The backend and the sound service the program is linked with, each made on first use.
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlSoundService.h"

vcl::Platform& vcl::DefaultPlatform() {
  static sdlbackend::SdlPlatform platform;
  // The sound device is opened and the sounds decoded on a thread of their own while the window
  // comes up, the cat's voice first, so that it is ready by the first showing. Made once the
  // platform is, the service is also ended before it: the platform's SDL_Quit must not pull
  // SDL's audio from under the service's thread (exit then hangs joining SDL's audio thread).
  static const bool soundStarted = (sound::DefaultSoundService(), true);
  static_cast<void>(soundStarted);
  return platform;
}

sound::SoundService& sound::DefaultSoundService() {
  static sdlbackend::SdlSoundService service;
  return service;
}
