// A plain Win32 program that shows one window, asks for the foreground as any program does at
// start, and says what it gets: whether its window is the foreground window and has the keyboard
// focus, what GetClipCursor answers, and which keys come to it. It holds no rule of its own about
// the pointer, so what it meets is the system's doing (Wine's, the window manager's), not the
// toy's.
//
//   focus_probe [clip LEFT TOP RIGHT BOTTOM]
//
// It prints a line at the start and at every change, looked at every 50 ms and at each
// activation message:
//
//   foreground 0|1 focus 0|1 clip LEFT TOP RIGHT BOTTOM
//
// and "key CODE" at each key that comes to the window. With "clip" it calls ClipCursor with that
// area once the window is shown, whether the window is in front or not. It ends when its
// standard input closes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND window = nullptr;
std::string last;

void Report() {
  RECT clip{};
  GetClipCursor(&clip);
  char line[160];
  std::snprintf(line, sizeof line, "foreground %d focus %d clip %ld %ld %ld %ld",
                GetForegroundWindow() == window ? 1 : 0, GetFocus() == window ? 1 : 0, clip.left,
                clip.top, clip.right, clip.bottom);
  if (last == line) return;
  last = line;
  std::printf("%s\n", line);
  std::fflush(stdout);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (window) Report();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      std::printf("key %u\n", static_cast<unsigned>(wParam));
      std::fflush(stdout);
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Closes the window once standard input ends, so that a test ends the program when it likes.
DWORD WINAPI WatchInput(void*) {
  char buffer[64];
  DWORD got = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  PostMessageA(window, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RECT area{};
  bool clip = false;
  if (argc == 6 && std::strcmp(argv[1], "clip") == 0) {
    clip = true;
    area = RECT{std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5])};
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: focus_probe [clip LEFT TOP RIGHT BOTTOM]\n");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "FocusProbe";
  RegisterClassA(&wc);
  window = CreateWindowExA(0, wc.lpszClassName, "focus probe", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                           200, nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) {
    std::fprintf(stderr, "cannot create the window (error %lu)\n", GetLastError());
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  if (clip) ClipCursor(&area);
  Report();
  SetTimer(window, 1, 50, nullptr);
  CloseHandle(CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (clip) ClipCursor(nullptr);
  return 0;
}
