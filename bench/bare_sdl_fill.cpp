// The bare SDL2 program the benchmark compares with: one borderless screen-sized window whose
// surface it fills with a new colour for every key, nothing else. Like the toy, it keeps SDL's
// window surface in X shared memory rather than an OpenGL texture.
#include <SDL.h>

#include <cstdlib>

namespace {

void Fill(SDL_Window* window, Uint32 rgb) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s) return;
  SDL_FillRect(s, nullptr,
               SDL_MapRGB(s->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Rect screen{};
  SDL_GetDisplayBounds(0, &screen);
  SDL_Window* window =
      SDL_CreateWindow("bare SDL2 fill", 0, 0, screen.w, screen.h, SDL_WINDOW_BORDERLESS);
  if (!window) return 1;
  Uint32 colour = 0x800000;
  Fill(window, colour);
  SDL_Event e;
  while (SDL_WaitEvent(&e)) {
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_KEYDOWN) {
      colour = static_cast<Uint32>(std::rand()) & 0xFFFFFF;
      Fill(window, colour);
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      Fill(window, colour);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
