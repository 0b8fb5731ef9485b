// The Win32 backend: one borderless window, a 32-bit DIB section as the frame buffer, window
// messages translated into the framework's event values, and the pointer calls of user32.
#include "platform/win32/Win32Platform.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>

#include "platform/win32/Win32KeyboardTrust.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32PointerConfinement.h"
#include "platform/win32/Win32SingleInstance.h"
#include "platform/win32/Win32WindowPaint.h"
#include "vcl/Platform.h"

namespace vcl {
namespace {

constexpr char kWindowClass[] = "KelpoPlayWindow";
constexpr char kIconName[] = "MAINICON";
constexpr UINT_PTR kSettleTimer = 1;
constexpr UINT_PTR kScreenWatchTimer = 2;
// How often the screen is looked at for a change nobody announced (see WatchScreen).
constexpr UINT kScreenWatchMs = 250;

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string s(text, length);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

RECT ToRect(const TRect& r) {
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TShiftState KeyboardShift() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// What the window and the confinement depend on: the primary monitor, which Windows always puts
// at (0, 0) with the screen's size, and where the other monitors lie.
struct ScreenLayout {
  int Width = 0;
  int Height = 0;
  RECT Desktop{};
  int Monitors = 0;

  static ScreenLayout Current() {
    ScreenLayout layout;
    layout.Width = GetSystemMetrics(SM_CXSCREEN);
    layout.Height = GetSystemMetrics(SM_CYSCREEN);
    layout.Desktop.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    layout.Desktop.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    layout.Desktop.right = layout.Desktop.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    layout.Desktop.bottom = layout.Desktop.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    layout.Monitors = GetSystemMetrics(SM_CMONITORS);
    return layout;
  }

  bool operator==(const ScreenLayout& o) const {
    return Width == o.Width && Height == o.Height && Desktop.left == o.Desktop.left &&
           Desktop.top == o.Desktop.top && Desktop.right == o.Desktop.right &&
           Desktop.bottom == o.Desktop.bottom && Monitors == o.Monitors;
  }
};

// Mouse messages carry the buttons and Shift/Ctrl in wParam; Alt has to be asked for.
TShiftState MouseShift(WPARAM flags) {
  TShiftState shift = 0;
  if (flags & MK_SHIFT) shift |= ssShift;
  if (flags & MK_CONTROL) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  if (flags & MK_LBUTTON) shift |= ssLeft;
  if (flags & MK_RBUTTON) shift |= ssRight;
  if (flags & MK_MBUTTON) shift |= ssMiddle;
  return shift;
}

class Win32Platform final : public Platform {
 public:
  // The program's manifest makes it aware of each monitor's scale (kelpo.manifest): the screen
  // size, the pointer's 400 x 300 and the pictures are physical pixels on a scaled display.
  Win32Platform() = default;

  ~Win32Platform() override {
    if (window_) {
      SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    ReleaseFrame();
  }

  TPoint ScreenSize() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

  void OpenWindow(const WindowDescription& description) override {
    if (window_) return;
    RegisterWindowClass();
    style_ = description.Borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    const RECT outer = OuterRect(description.Bounds);
    // The description's Maximized is carried by its bounds, which the framework makes the
    // screen's: a popup has no frame to maximize and is placed exactly where it is asked to be.
    window_ = CreateWindowExA(0, kWindowClass, "", style_, outer.left, outer.top,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              ProgramInstance(), this);
    if (!window_) throw std::runtime_error("cannot create the window: " + LastErrorText());
    screen_ = ScreenLayout::Current();
    SetTimer(window_, kScreenWatchTimer, kScreenWatchMs, nullptr);
  }

  bool ClaimSingleInstance() override { return vcl::ClaimSingleInstance(kWindowClass); }

  void SetWindowBounds(const TRect& bounds) override {
    if (!window_) return;
    const RECT outer = OuterRect(bounds);
    SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void ShowWindow(bool visible) override {
    if (!window_) return;
    if (visible) {
      // Showing moves the foreground here, which releases the pointer under Wine: the
      // confinement the program set while the window was hidden is noted first, and kept.
      confinement_.Note();
      shown_ = true;
      ::ShowWindow(window_, SW_SHOW);
      SetForegroundWindow(window_);
      SetFocus(window_);
    } else {
      shown_ = false;
      ::ShowWindow(window_, SW_HIDE);
    }
    FollowHoldRule();
  }

  bool NextEvent(Event& event, bool wait) override {
    // The program calls ClipCursor itself, from its handlers: what changed since the backend last
    // handed over is the program's doing, unless the screen changed meanwhile, which is looked at
    // first.
    WatchScreen();
    confinement_.ProgramRan(InFront(), GetTickCount());
    FollowHoldRule();
    const bool got = NextQueued(event, wait);
    // The batch of messages is handled: the pointer held or freed as they left the window.
    FollowHoldRule();
    confinement_.HandOver(InFront());
    return got;
  }

  bool NextQueued(Event& event, bool wait) {
    while (queue_.empty()) {
      if (closed_) return false;
      MSG msg;
      if (wait) {
        // GetMessage sleeps in the system until a message comes: no polling while idle.
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
          closed_ = true;
          return false;
        }
      } else {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
        if (msg.message == WM_QUIT) {
          closed_ = true;
          return false;
        }
      }
      // Makes WM_CHAR/WM_SYSCHAR from the key messages, after the key-down it belongs to.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    event = queue_.front();
    queue_.pop_front();
    return true;
  }

  FrameBuffer BeginFrame() override {
    const TPoint size = ClientSize();
    if (!bits_ || size.X != frameWidth_ || size.Y != frameHeight_) RemakeFrame(size);
    // GDI batches its drawing: what it still owes the section (the old picture copied in when
    // the section was made anew) must land before the framework writes pixels into it.
    GdiFlush();
    FrameBuffer frame;
    frame.Pixels = static_cast<Pixel*>(bits_);
    frame.Width = frameWidth_;
    frame.Height = frameHeight_;
    frame.Stride = frameWidth_;
    return frame;
  }

  // Keeps no pictures (KeepPicture answers -1): under Wine, GDI draws in the program's own memory
  // anyway, so pictures are composed in the DIB section and come without picture areas.
  void PaintFrame(std::span<const SolidArea> solid, std::span<const TRect> composed,
                  std::span<const PictureArea> /*pictures*/) override {
    if (!window_) return;
    // The frame is recorded, and its areas are painted by one WM_PAINT, now: brush fills of the
    // solid areas and blits of the composed ones, under one update region. A hidden window keeps
    // the record for the WM_PAINT of its showing.
    paint_.Record(solid, composed);
    for (const SolidArea& s : solid) Invalidate(s.Area);
    for (const TRect& area : composed) Invalidate(area);
    UpdateWindow(window_);
  }

  void SetPointerVisible(bool visible) override {
    pointerVisible_ = visible;
    // WM_SETCURSOR keeps the shape from the next move on; set it now for a pointer already over
    // the window.
    POINT p;
    if (window_ && GetCursorPos(&p) && WindowFromPoint(p) == window_) ApplyPointerShape();
  }

  bool ConfinePointer(const TRect* area) override {
    BOOL held = FALSE;
    if (area) {
      const RECT r = ToRect(*area);
      held = ClipCursor(&r);
    } else {
      held = ClipCursor(nullptr);
    }
    confinement_.Note();
    return held != FALSE;
  }

  void WarpPointer(TPoint screenPosition) override {
    SetCursorPos(screenPosition.X, screenPosition.Y);
  }

  TPoint PointerPosition() override {
    POINT p{0, 0};
    GetCursorPos(&p);
    return {p.x, p.y};
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
      LRESULT result = 0;
      if (self->Handle(hwnd, message, wParam, lParam, result)) return result;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }

  // Returns true when the message is answered here with `result`, false to leave it to
  // DefWindowProc.
  bool Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_KEYDOWN:
        KeyHeard();
        Push(KeyEvent(EventKind::KeyDown, wParam));
        return true;
      case WM_SYSKEYDOWN:
        KeyHeard();
        Push(KeyEvent(EventKind::KeyDown, wParam));
        // Alt+F4 stays the system's way to ask the window to close (WM_CLOSE); every other
        // system key is kept from DefWindowProc, so Alt and F10 open no system menu.
        return !(wParam == VK_F4 && (lParam & (1 << 29)));
      case WM_KEYUP:
      case WM_SYSKEYUP:
        KeyHeard();
        Push(KeyEvent(EventKind::KeyUp, wParam));
        return true;
      case WM_SYSCHAR:
        // Alt with a key types nothing, as on the other platforms: Alt+Esc must not end the
        // program. Answered here, DefWindowProc does not beep for a missing menu.
        return true;
      case WM_CHAR: {
        Event e;
        e.Kind = EventKind::KeyPress;
        // The window is an ANSI one: the character arrives in the program's 8-bit code page.
        e.Char = static_cast<std::uint8_t>(wParam & 0xFF);
        e.Shift = KeyboardShift();
        Push(e);
        return true;
      }
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) return true;
        return false;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        MouseButton(EventKind::MouseDown, mbLeft, message == WM_LBUTTONDBLCLK, wParam, lParam);
        return true;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
        MouseButton(EventKind::MouseDown, mbRight, message == WM_RBUTTONDBLCLK, wParam, lParam);
        return true;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK:
        MouseButton(EventKind::MouseDown, mbMiddle, message == WM_MBUTTONDBLCLK, wParam, lParam);
        return true;
      case WM_LBUTTONUP:
        MouseButton(EventKind::MouseUp, mbLeft, false, wParam, lParam);
        return true;
      case WM_RBUTTONUP:
        MouseButton(EventKind::MouseUp, mbRight, false, wParam, lParam);
        return true;
      case WM_MBUTTONUP:
        MouseButton(EventKind::MouseUp, mbMiddle, false, wParam, lParam);
        return true;
      case WM_MOUSEMOVE: {
        Event e;
        e.Kind = EventKind::MouseMove;
        e.Shift = MouseShift(wParam);
        e.X = GET_X_LPARAM(lParam);
        e.Y = GET_Y_LPARAM(lParam);
        Push(e);
        return true;
      }
      case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
          ApplyPointerShape();
          result = TRUE;
          return true;
        }
        return false;
      case WM_CLOSE:
        // The framework decides what a close request does; DefWindowProc would destroy the window.
        Push(Event{.Kind = EventKind::CloseRequest});
        return true;
      case WM_ACTIVATE:
        SetFocused(LOWORD(wParam) != WA_INACTIVE);
        return false;  // DefWindowProc gives the window the keyboard focus
      case WM_ACTIVATEAPP:
        // Another program's window came to the front: the window may hear no WM_ACTIVATE of its
        // own first (a foreground change that the system makes on another thread's behalf).
        if (!wParam) SetFocused(false);
        return false;
      case WM_DISPLAYCHANGE:
        WatchScreen();
        return false;
      case WM_TIMER:
        if (wParam == kScreenWatchTimer) {
          WatchScreen();
          return true;
        }
        if (wParam != kSettleTimer) return false;
        if (!confinement_.Settle(HoldsPointer(), GetTickCount())) KillTimer(hwnd, kSettleTimer);
        return true;
      case WM_SETFOCUS:
        SetFocused(true);
        return true;
      case WM_KILLFOCUS:
        SetFocused(false);
        return true;
      case WM_ERASEBKGND:
        // WM_PAINT paints every pixel it can from the record, each once, in the colour it ends
        // with; an erase first would show the class's colour, or the window's under a picture.
        result = 1;
        return true;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint_.Paint(dc, frameDc_);
        EndPaint(hwnd, &ps);
        return true;
      }
      case WM_DESTROY:
        window_ = nullptr;
        closed_ = true;
        return true;
      default:
        return false;
    }
  }

  void RegisterWindowClass() {
    if (classRegistered_) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // CS_DBLCLKS: the second press of a double click comes as WM_xBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Win32Platform::WindowProc;
    wc.hInstance = ProgramInstance();
    wc.hIcon = LoadIconA(ProgramInstance(), kIconName);
    wc.hIconSm = static_cast<HICON>(LoadImageA(ProgramInstance(), kIconName, IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kWindowClass;
    RegisterClassExA(&wc);
    classRegistered_ = true;
  }

  RECT OuterRect(const TRect& client) const {
    RECT r = ToRect(client);
    AdjustWindowRectEx(&r, style_, FALSE, 0);
    return r;
  }

  TPoint ClientSize() const {
    RECT r{0, 0, 0, 0};
    if (window_) GetClientRect(window_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }

  // A top-down 32-bit DIB section: its memory is the frame buffer, 0x00RRGGBB per pixel (bytes
  // B, G, R, 0), rows of exactly Width pixels. What fits of the old picture is kept.
  void RemakeFrame(TPoint size) {
    const int width = std::max(size.X, 1);
    const int height = std::max(size.Y, 1);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return;  // keep the old buffer rather than hand out none
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // The system hands the section's memory out zeroed, and untouched: only the pages under
    // composed areas are ever written, so a screen-sized buffer costs little resident memory.
    if (frameDc_) {
      BitBlt(dc, 0, 0, std::min(width, frameWidth_), std::min(height, frameHeight_), frameDc_, 0, 0,
             SRCCOPY);
      GdiFlush();
    }
    ReleaseFrame();
    frameDc_ = dc;
    frameBitmap_ = bitmap;
    previousBitmap_ = previous;
    bits_ = bits;
    frameWidth_ = width;
    frameHeight_ = height;
  }

  void ReleaseFrame() {
    if (frameDc_) {
      SelectObject(frameDc_, previousBitmap_);
      DeleteDC(frameDc_);
    }
    if (frameBitmap_) DeleteObject(frameBitmap_);
    frameDc_ = nullptr;
    frameBitmap_ = nullptr;
    previousBitmap_ = nullptr;
    bits_ = nullptr;
    frameWidth_ = frameHeight_ = 0;
  }

  void Invalidate(const TRect& area) {
    const RECT r = ToRect(area);
    InvalidateRect(window_, &r, FALSE);
  }

  void ApplyPointerShape() {
    SetCursor(pointerVisible_ ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
  }

  Event KeyEvent(EventKind kind, WPARAM key) {
    Event e;
    e.Kind = kind;
    e.Key = static_cast<Word>(key);
    e.Shift = KeyboardShift();
    return e;
  }

  void MouseButton(EventKind kind, TMouseButton button, bool doubleClick, WPARAM wParam,
                   LPARAM lParam) {
    Event e;
    e.Kind = kind;
    e.Button = button;
    e.DoubleClick = doubleClick;
    e.Shift = MouseShift(wParam);
    if (doubleClick) e.Shift |= ssDouble;
    e.X = GET_X_LPARAM(lParam);
    e.Y = GET_Y_LPARAM(lParam);
    // While a button is held the window keeps the mouse, even if the pointer leaves it.
    if (kind == EventKind::MouseDown) {
      SetCapture(window_);
    } else if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
      ReleaseCapture();
    }
    Push(e);
  }

  // Follows a change of resolution or of the monitors: the confinement, which Windows and Wine
  // drop or clamp on the way, is set again, and the framework is told to cover the new screen.
  // Windows announces the change with WM_DISPLAYCHANGE; Wine 8 announces one it did not make
  // itself (xrandr, a monitor unplugged) to no window at all, though its screen metrics follow:
  // so the layout is also looked at now and then, and at every event.
  void WatchScreen() {
    const ScreenLayout now = ScreenLayout::Current();
    if (now == screen_) return;
    screen_ = now;
    if (window_) {
      confinement_.Unsettled(GetTickCount(), HoldsPointer());
      SetTimer(window_, kSettleTimer, Win32PointerConfinement::kSettleStepMs, nullptr);
    }
    Push(Event{.Kind = EventKind::ScreenChanged});
  }

  bool InFront() const { return focused_ && window_ && GetForegroundWindow() == window_; }

  // In front, and known to have the keyboard: where the system's word is not enough
  // (Win32KeyboardTrust.h), a key has come to the window since it came to the front.
  bool HasKeyboard() const { return InFront() && (keyHeard_ || !keyboardInDoubt_); }

  // The pointer rule, for this window: shown, in front with the keyboard, and not at its end.
  bool HoldsPointer() const {
    return confinement_.Holds({.Asked = std::nullopt,
                               .Shown = shown_ && window_ && IsWindowVisible(window_),
                               .Focused = HasKeyboard(),
                               .Ending = closed_});
  }
  void FollowHoldRule() { confinement_.Follow(HoldsPointer()); }

  void SetFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    keyHeard_ = false;
    if (focused) {
      Unsettled();
    } else {
      // At once: the pointer is the window's that took the front.
      FollowHoldRule();
    }
    Push(Event{.Kind = focused ? EventKind::FocusGained : EventKind::FocusLost});
  }

  // The window came to the front, or its keyboard was proven there: the confinement may be
  // dropped by the system for a while.
  void Unsettled() {
    confinement_.Unsettled(GetTickCount(), HoldsPointer());
    // Wine's late releases come from other threads while this one waits for messages: set the
    // confinement again now and then while the activation settles, without waiting for them.
    SetTimer(window_, kSettleTimer, Win32PointerConfinement::kSettleStepMs, nullptr);
  }

  // A key came to the window: the keys are the window's, whatever the system said before.
  void KeyHeard() {
    if (keyHeard_) return;
    keyHeard_ = true;
    if (keyboardInDoubt_ && InFront()) Unsettled();
  }

  void Push(const Event& e) { queue_.push_back(e); }

  HWND window_ = nullptr;
  DWORD style_ = WS_POPUP;
  bool classRegistered_ = false;
  bool closed_ = false;
  bool focused_ = false;
  bool shown_ = false;
  const bool keyboardInDoubt_ = ForegroundMayLackKeyboard();
  bool keyHeard_ = false;
  Win32PointerConfinement confinement_;
  ScreenLayout screen_;
  bool pointerVisible_ = true;
  std::deque<Event> queue_;

  Win32WindowPaint paint_;
  HDC frameDc_ = nullptr;
  HBITMAP frameBitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  void* bits_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
};

}  // namespace

Platform& Win32PlayWindowPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace vcl
