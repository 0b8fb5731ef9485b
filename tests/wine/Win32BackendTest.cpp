// Drives the Win32 backend through the platform seam under a real window system (Wine under Xvfb,
// or Windows): input goes in with SendInput, so it takes the same road as a person's keys and
// clicks, through TranslateMessage and the window procedure.
//
//   Win32BackendTest.exe <screen width> <screen height> <assets folder>
//
// windows.h is included here, so the virtual-key codes are its macros, not vcl/Keys.h.
//
// Prints one line per failed check and closes with "N passed, N failed"; exits 1 on a failure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/Resources.h"
#include "platform/win32/Win32KeyboardTrust.h"
#include "platform/win32/Win32PointerConfinement.h"
#include "vcl/Platform.h"

namespace {

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
  }
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The media file of a resource: <folder>/<name> or <folder>/<name>.<extension>.
std::string AssetPath(const std::string& folder, const std::string& name) {
  const std::string plain = folder + "/" + name;
  if (GetFileAttributesA(plain.c_str()) != INVALID_FILE_ATTRIBUTES) return plain;
  WIN32_FIND_DATAA found;
  const std::string pattern = plain + ".*";
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return {};
  FindClose(h);
  return folder + "/" + found.cFileName;
}

bool SameBytes(std::optional<std::span<const std::uint8_t>> got,
               const std::vector<std::uint8_t>& want) {
  return got && !want.empty() && got->size() == want.size() &&
         std::equal(got->begin(), got->end(), want.begin());
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
  return TRUE;
}

std::vector<WORD> Languages(LPCSTR type, LPCSTR name) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(GetModuleHandleA(nullptr), type, name, &CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

void TestResources(const std::string& assets) {
  constexpr WORD kBrazilianPortuguese = 1046;
  const char* waves[] = {
      "IDR_WAVE1",  "IDR_WAVE2",  "IDR_WAVE3",     "IDR_WAVE4",     "IDR_WAVE5",   "IDR_WAVE6",
      "IDR_WAVE7",  "IDR_WAVE8",  "IDR_WAVE9",     "IDR_WAVE10",    "IDR_WAVE11",  "IDR_WAVE12",
      "IDR_WAVE13", "IDR_WAVE14", "IDR_WAVE_TCHA", "IDR_WAVE_GATO", "IDR_WAVE_CAO"};
  for (const char* name : waves) {
    const auto file = ReadFile(AssetPath(assets, name));
    Check(SameBytes(media::LookupResource(name, media::ResourceType::Wave), file),
          std::string(name) + " is the bytes of its asset file");
    Check(Languages("WAVE", name) == std::vector<WORD>{kBrazilianPortuguese},
          std::string(name) + " has language 1046 only");
  }
  Check(SameBytes(media::LookupResource("TFORM1", media::ResourceType::FormDescription),
                  ReadFile(AssetPath(assets, "TFORM1"))),
        "TFORM1 is the bytes of its asset file");

  // The icon lookup gives the image behind the .ico file's first directory entry.
  const auto ico = ReadFile(AssetPath(assets, "MAINICON"));
  std::vector<std::uint8_t> image;
  if (ico.size() >= 22) {
    const auto u32 = [&](std::size_t at) {
      return ico[at] | ico[at + 1] << 8 | ico[at + 2] << 16 |
             static_cast<std::uint32_t>(ico[at + 3]) << 24;
    };
    const std::uint32_t size = u32(6 + 8), offset = u32(6 + 12);
    if (offset + size <= ico.size())
      image.assign(ico.begin() + offset, ico.begin() + offset + size);
  }
  Check(SameBytes(media::LookupResource("MAINICON", media::ResourceType::Icon), image),
        "MAINICON gives the image of the icon file");
  Check(Languages(RT_GROUP_ICON, "MAINICON") == std::vector<WORD>{kBrazilianPortuguese},
        "MAINICON has language 1046 only");

  // Absent names and names of another type are not found.
  Check(!media::LookupResource("IDR_WAVE15", media::ResourceType::Wave), "no IDR_WAVE15");
  Check(!media::LookupResource("IDR_WAVE0", media::ResourceType::Wave), "no IDR_WAVE0");
  Check(!media::LookupResource("TFORM1", media::ResourceType::Wave), "TFORM1 is no WAVE");
  Check(!media::LookupResource("IDR_WAVE1", media::ResourceType::FormDescription),
        "IDR_WAVE1 is no window description");
  Check(!media::LookupResource("TFORM2", media::ResourceType::Icon), "no icon TFORM2");

  // The application manifest: per-monitor DPI awareness, with the older entry as a fallback.
  std::string manifest;
  if (HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    if (HGLOBAL loaded = LoadResource(nullptr, r))
      manifest.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, r));
  }
  Check(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>") != std::string::npos &&
            manifest.find(">true/pm</dpiAware>") != std::string::npos,
        "the manifest declares PerMonitorV2 and the older dpiAware entry");
  // Read by the loader before the program runs: no call made it so.
  Check(IsProcessDPIAware(), "the process starts DPI aware");
  using Context = HANDLE;
  // FARPROC goes to the function's own type through void (*)(), the generic function pointer
  // that -Wcast-function-type accepts.
  const auto user32 = [](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), name));
  };
  const auto threadContext =
      reinterpret_cast<Context(WINAPI*)()>(user32("GetThreadDpiAwarenessContext"));
  const auto awareness =
      reinterpret_cast<int(WINAPI*)(Context)>(user32("GetAwarenessFromDpiAwarenessContext"));
  constexpr int kPerMonitorAware = 2;
  Check(threadContext && awareness && awareness(threadContext()) == kPerMonitorAware,
        "the process is aware of each monitor's scale");
}

// Pumps the backend until `count` events of interest have come (or 3 s have passed), then a
// little longer so that unexpected extra events are seen too.
template <class Filter>
std::vector<vcl::Event> Collect(vcl::Platform& p, std::size_t count, Filter interesting) {
  std::vector<vcl::Event> got;
  const DWORD start = GetTickCount();
  DWORD settle = 0;
  for (;;) {
    vcl::Event e;
    while (p.NextEvent(e, false))
      if (interesting(e)) got.push_back(e);
    const DWORD now = GetTickCount();
    if (got.size() >= count && settle == 0) settle = now;
    if (settle && now - settle > 150) break;
    if (now - start > 3000) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return got;
}

// One of Wine's X11 driver settings: a value of "Managed" under HKCU\<key>, or none.
struct Setting {
  std::string Key;
  std::optional<std::string> Value;

  std::optional<std::string> Read() const {
    char text[256] = "";
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, Key.c_str(), "Managed", RRF_RT_REG_SZ, nullptr, text,
                     &size) != ERROR_SUCCESS)
      return std::nullopt;
    return std::string(text);
  }
  void Write() const {
    if (Value) {
      RegSetKeyValueA(HKEY_CURRENT_USER, Key.c_str(), "Managed", REG_SZ, Value->c_str(),
                      static_cast<DWORD>(Value->size() + 1));
    } else {
      RegDeleteKeyValueA(HKEY_CURRENT_USER, Key.c_str(), "Managed");
    }
  }
};

// Whether Wine lets the window manager manage the windows, as its X11 driver reads its settings:
// the program's own key first, then the driver's, the first letter of the value deciding, and
// managed where nothing is set. A program name of its own keeps this process's setting untouched;
// the driver's setting is put back as it was.
void TestWindowManagerSetting() {
  const std::string program = "kelpo-setting-check.exe";
  const std::string driverKey = "Software\\Wine\\X11 Driver";
  const std::string programKey = "Software\\Wine\\AppDefaults\\" + program + "\\X11 Driver";
  const Setting before{driverKey, Setting{driverKey, std::nullopt}.Read()};
  using Value = std::optional<std::string>;
  const struct {
    Value Driver, Program;
    bool Managed;
  } cases[] = {
      {std::nullopt, std::nullopt, true},
      {"N", std::nullopt, false},
      {"n", std::nullopt, false},
      {"false", std::nullopt, false},
      {"0", std::nullopt, false},
      {"", std::nullopt, false},
      {"Y", std::nullopt, true},
      {"true", std::nullopt, true},
      {"1", std::nullopt, true},
      {"N", "Y", true},
      {"N", "yes", true},
      {"Y", "N", false},
      {std::nullopt, "n", false},
  };
  for (const auto& c : cases) {
    Setting{driverKey, c.Driver}.Write();
    Setting{programKey, c.Program}.Write();
    Check(vcl::WineLetsWindowManagerManage(program) == c.Managed,
          "Managed \"" + c.Driver.value_or("(none)") + "\" for the driver, \"" +
              c.Program.value_or("(none)") +
              "\" for the program: " + (c.Managed ? "managed" : "not managed"));
  }
  Setting{programKey, std::nullopt}.Write();
  RegDeleteKeyA(HKEY_CURRENT_USER, programKey.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + program).c_str());
  before.Write();
}

bool IsKey(const vcl::Event& e) {
  return e.Kind == vcl::EventKind::KeyDown || e.Kind == vcl::EventKind::KeyUp ||
         e.Kind == vcl::EventKind::KeyPress || e.Kind == vcl::EventKind::CloseRequest;
}
bool IsButton(const vcl::Event& e) {
  return e.Kind == vcl::EventKind::MouseDown || e.Kind == vcl::EventKind::MouseUp;
}
bool IsFocus(const vcl::Event& e) {
  return e.Kind == vcl::EventKind::FocusGained || e.Kind == vcl::EventKind::FocusLost;
}

void Drain(vcl::Platform& p) {
  Collect(p, 0, [](const vcl::Event&) { return false; });
}

// Another program's window taking the front while it lives: a window of another thread, which has
// an input queue of its own as another program would.
class OtherWindow {
 public:
  OtherWindow()
      : taken_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_([this] {
          HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 500, 500, 50, 50,
                                   nullptr, nullptr, nullptr, nullptr);
          SetForegroundWindow(w);
          SetEvent(taken_);
          while (MsgWaitForMultipleObjects(1, &release_, FALSE, INFINITE, QS_ALLINPUT) !=
                 WAIT_OBJECT_0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
          }
          DestroyWindow(w);
        }) {
    WaitForSingleObject(taken_, 5000);
  }
  ~OtherWindow() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(taken_);
    CloseHandle(release_);
  }

 private:
  HANDLE taken_;
  HANDLE release_;
  std::thread thread_;
};

bool Confined(const RECT& area) {
  RECT clip;
  return GetClipCursor(&clip) && clip.left == area.left && clip.top == area.top &&
         clip.right == area.right && clip.bottom == area.bottom;
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

INPUT Button(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  return in;
}

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Presses the keys in order and releases them in reverse.
std::vector<INPUT> Chord(std::initializer_list<WORD> keys) {
  std::vector<INPUT> in;
  for (WORD k : keys) in.push_back(Key(k, false));
  for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) in.push_back(Key(*k, true));
  return in;
}

struct ExpectedKey {
  vcl::EventKind Kind;
  vcl::Word Key;  // the key, or the character of a KeyPress
  vcl::TShiftState Shift;
};

std::string Describe(const vcl::Event& e) {
  const char* kinds[] = {"KeyDown",   "KeyUp",        "KeyPress",    "MouseDown", "MouseUp",
                         "MouseMove", "CloseRequest", "FocusGained", "FocusLost", "Expose"};
  const unsigned value = e.Kind == vcl::EventKind::KeyPress ? e.Char : e.Key;
  return std::string(kinds[static_cast<int>(e.Kind)]) + "(" + Hex(value) + ", shift " +
         Hex(e.Shift) + ")";
}

void TestKeys(vcl::Platform& p) {
  using vcl::EventKind;
  constexpr vcl::TShiftState kNone = 0;
  struct Case {
    const char* What;
    std::vector<INPUT> Input;
    std::vector<ExpectedKey> Expected;
  };
  const std::vector<Case> cases = {
      {"a letter",
       Chord({'A'}),
       {{EventKind::KeyDown, 'A', kNone},
        {EventKind::KeyPress, 'a', kNone},
        {EventKind::KeyUp, 'A', kNone}}},
      {"Shift+A",
       Chord({VK_SHIFT, 'A'}),
       {{EventKind::KeyDown, VK_SHIFT, vcl::ssShift},
        {EventKind::KeyDown, 'A', vcl::ssShift},
        {EventKind::KeyPress, 'A', vcl::ssShift},
        {EventKind::KeyUp, 'A', vcl::ssShift},
        {EventKind::KeyUp, VK_SHIFT, kNone}}},
      {"Escape",
       Chord({VK_ESCAPE}),
       {{EventKind::KeyDown, VK_ESCAPE, kNone},
        {EventKind::KeyPress, 27, kNone},
        {EventKind::KeyUp, VK_ESCAPE, kNone}}},
      {"Ctrl+[ gives the Escape character under its own key",
       Chord({VK_CONTROL, VK_OEM_4}),
       {{EventKind::KeyDown, VK_CONTROL, vcl::ssCtrl},
        {EventKind::KeyDown, VK_OEM_4, vcl::ssCtrl},
        {EventKind::KeyPress, 27, vcl::ssCtrl},
        {EventKind::KeyUp, VK_OEM_4, vcl::ssCtrl},
        {EventKind::KeyUp, VK_CONTROL, kNone}}},
      {"Tab is passed on like any key",
       Chord({VK_TAB}),
       {{EventKind::KeyDown, VK_TAB, kNone},
        {EventKind::KeyPress, 9, kNone},
        {EventKind::KeyUp, VK_TAB, kNone}}},
      {"Alt alone, then a letter: no system menu takes the letter",
       [] {
         auto in = Chord({VK_MENU});
         for (const INPUT& k : Chord({'B'})) in.push_back(k);
         return in;
       }(),
       {{EventKind::KeyDown, VK_MENU, vcl::ssAlt},
        {EventKind::KeyUp, VK_MENU, kNone},
        {EventKind::KeyDown, 'B', kNone},
        {EventKind::KeyPress, 'b', kNone},
        {EventKind::KeyUp, 'B', kNone}}},
      {"F10, then a letter",
       [] {
         auto in = Chord({VK_F10});
         for (const INPUT& k : Chord({'C'})) in.push_back(k);
         return in;
       }(),
       {{EventKind::KeyDown, VK_F10, kNone},
        {EventKind::KeyUp, VK_F10, kNone},
        {EventKind::KeyDown, 'C', kNone},
        {EventKind::KeyPress, 'c', kNone},
        {EventKind::KeyUp, 'C', kNone}}},
      {"Alt+X: a system key-down, and its system character is no key press",
       Chord({VK_MENU, 'X'}),
       {{EventKind::KeyDown, VK_MENU, vcl::ssAlt},
        {EventKind::KeyDown, 'X', vcl::ssAlt},
        {EventKind::KeyUp, 'X', vcl::ssAlt},
        {EventKind::KeyUp, VK_MENU, kNone}}},
      {"Alt+Esc: the Escape key without the Escape character",
       Chord({VK_MENU, VK_ESCAPE}),
       {{EventKind::KeyDown, VK_MENU, vcl::ssAlt},
        {EventKind::KeyDown, VK_ESCAPE, vcl::ssAlt},
        {EventKind::KeyUp, VK_ESCAPE, vcl::ssAlt},
        {EventKind::KeyUp, VK_MENU, kNone}}},
      {"Alt+F4 asks the window to close",
       Chord({VK_MENU, VK_F4}),
       {{EventKind::KeyDown, VK_MENU, vcl::ssAlt},
        {EventKind::KeyDown, VK_F4, vcl::ssAlt},
        {EventKind::CloseRequest, 0, kNone},
        {EventKind::KeyUp, VK_F4, vcl::ssAlt},
        {EventKind::KeyUp, VK_MENU, kNone}}},
  };
  for (const Case& c : cases) {
    Send(c.Input);
    const auto got = Collect(p, c.Expected.size(), IsKey);
    bool same = got.size() == c.Expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
      const ExpectedKey& want = c.Expected[i];
      const unsigned value = got[i].Kind == EventKind::KeyPress ? got[i].Char : got[i].Key;
      const vcl::TShiftState keyShift = got[i].Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt);
      same = got[i].Kind == want.Kind && value == want.Key && keyShift == want.Shift;
    }
    std::string seen;
    for (const auto& e : got) seen.append(" ").append(Describe(e));
    Check(same, std::string(c.What) + ": got" + seen);
  }
}

void TestMouse(vcl::Platform& p, HWND window) {
  using vcl::EventKind;
  // The window away from the screen's corner, so client and screen coordinates differ.
  p.SetWindowBounds({100, 50, 700, 450});
  Drain(p);
  SetCursorPos(150, 110);
  const auto moves =
      Collect(p, 1, [](const vcl::Event& e) { return e.Kind == EventKind::MouseMove; });
  Check(!moves.empty() && moves.back().X == 50 && moves.back().Y == 60,
        "a move reports client coordinates (50, 60)");

  struct Case {
    const char* What;
    std::vector<INPUT> Input;
    std::vector<vcl::Event> Expected;  // Kind, Button, DoubleClick, Shift
  };
  auto down = [](vcl::TMouseButton b, vcl::TShiftState shift, bool dbl = false) {
    vcl::Event e;
    e.Kind = EventKind::MouseDown;
    e.Button = b;
    e.Shift = shift;
    e.DoubleClick = dbl;
    return e;
  };
  auto up = [](vcl::TMouseButton b, vcl::TShiftState shift) {
    vcl::Event e;
    e.Kind = EventKind::MouseUp;
    e.Button = b;
    e.Shift = shift;
    return e;
  };
  const INPUT ld = Button(MOUSEEVENTF_LEFTDOWN), lu = Button(MOUSEEVENTF_LEFTUP);
  const INPUT rd = Button(MOUSEEVENTF_RIGHTDOWN), ru = Button(MOUSEEVENTF_RIGHTUP);
  const INPUT md = Button(MOUSEEVENTF_MIDDLEDOWN), mu = Button(MOUSEEVENTF_MIDDLEUP);
  const std::vector<Case> cases = {
      {"left click", {ld, lu}, {down(vcl::mbLeft, vcl::ssLeft), up(vcl::mbLeft, 0)}},
      {"right click", {rd, ru}, {down(vcl::mbRight, vcl::ssRight), up(vcl::mbRight, 0)}},
      {"middle click", {md, mu}, {down(vcl::mbMiddle, vcl::ssMiddle), up(vcl::mbMiddle, 0)}},
      {"left double click: the second press is a press marked double",
       {ld, lu, ld, lu},
       {down(vcl::mbLeft, vcl::ssLeft), up(vcl::mbLeft, 0),
        down(vcl::mbLeft, vcl::ssLeft | vcl::ssDouble, true), up(vcl::mbLeft, 0)}},
      {"middle double click",
       {md, mu, md, mu},
       {down(vcl::mbMiddle, vcl::ssMiddle), up(vcl::mbMiddle, 0),
        down(vcl::mbMiddle, vcl::ssMiddle | vcl::ssDouble, true), up(vcl::mbMiddle, 0)}},
      {"right press while the left is held",
       {ld, rd, ru, lu},
       {down(vcl::mbLeft, vcl::ssLeft), down(vcl::mbRight, vcl::ssLeft | vcl::ssRight),
        up(vcl::mbRight, vcl::ssLeft), up(vcl::mbLeft, 0)}},
      {"Shift+click",
       {Key(VK_SHIFT, false), ld, lu, Key(VK_SHIFT, true)},
       {down(vcl::mbLeft, vcl::ssLeft | vcl::ssShift), up(vcl::mbLeft, vcl::ssShift)}},
  };
  int at = 0;
  for (const Case& c : cases) {
    // A fresh place for each case, far from the last, so no two cases make a double click.
    at = (at + 1) % 2;
    SetCursorPos(at ? 400 : 200, at ? 300 : 150);
    Drain(p);
    Send(c.Input);
    const auto got = Collect(p, c.Expected.size(), IsButton);
    bool same = got.size() == c.Expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
      const vcl::Event& want = c.Expected[i];
      same = got[i].Kind == want.Kind && got[i].Button == want.Button &&
             got[i].DoubleClick == want.DoubleClick && got[i].Shift == want.Shift &&
             got[i].X == (at ? 300 : 100) && got[i].Y == (at ? 250 : 100);
    }
    std::string seen;
    for (const auto& e : got) {
      seen.append(" ").append(std::to_string(static_cast<int>(e.Kind)));
      seen.append("/").append(std::to_string(static_cast<int>(e.Button)));
      seen.append("/").append(Hex(e.Shift));
      seen.append("@").append(std::to_string(e.X)).append(",").append(std::to_string(e.Y));
    }
    Check(same, std::string(c.What) + ": got" + seen);
  }

  // With the left button held the window keeps the mouse: a move off the window still comes, with
  // coordinates left of and above the client area.
  SetCursorPos(200, 150);
  Drain(p);
  Send({ld});
  Collect(p, 1, IsButton);
  SetCursorPos(20, 10);
  const auto outside =
      Collect(p, 1, [](const vcl::Event& e) { return e.Kind == EventKind::MouseMove; });
  Check(!outside.empty() && outside.back().X == -80 && outside.back().Y == -40 &&
            (outside.back().Shift & vcl::ssLeft),
        "a held left button reports a move off the window at (-80, -40)");
  Send({lu});
  Collect(p, 1, IsButton);
  Check(GetCapture() == nullptr, "releasing the button releases the mouse");
  (void)window;
}

void TestPointer(vcl::Platform& p, HWND window) {
  const vcl::TRect corner{0, 0, 400, 300};
  p.ConfinePointer(&corner);
  p.WarpPointer({900, 700});
  Check(p.PointerPosition() == vcl::TPoint{399, 299}, "a warp is held inside the confinement");
  RECT clip;
  GetClipCursor(&clip);
  Check(clip.left == 0 && clip.top == 0 && clip.right == 400 && clip.bottom == 300,
        "the confinement is the rectangle given");
  p.ConfinePointer(nullptr);
  p.WarpPointer({900, 700});
  Check(p.PointerPosition() == vcl::TPoint{900, 700}, "released, the pointer goes anywhere");

  p.WarpPointer({200, 200});
  Drain(p);
  p.SetPointerVisible(false);
  Check(GetCursor() == nullptr, "hiding the pointer over the window empties its shape at once");
  p.WarpPointer({210, 205});
  Drain(p);
  Check(GetCursor() == nullptr, "the pointer stays hidden as it moves over the window");
  p.SetPointerVisible(true);
  Check(GetCursor() != nullptr, "showing the pointer gives it a shape again");
  (void)window;
}

void TestFrame(vcl::Platform& p, HWND window) {
  vcl::FrameBuffer frame = p.BeginFrame();
  Check(frame.Width == 600 && frame.Height == 400 && frame.Stride == 600,
        "the frame buffer has the client area's size");
  auto fill = [&](vcl::Pixel colour) {
    for (int y = 0; y < frame.Height; ++y)
      for (int x = 0; x < frame.Width; ++x) frame.Row(y)[x] = colour;
  };
  // Pixels are 0x00RRGGBB; GetPixel answers 0x00BBGGRR.
  fill(0x123456);
  const vcl::TRect all{0, 0, frame.Width, frame.Height};
  p.Present({&all, 1});
  HDC dc = GetDC(window);
  Check(GetPixel(dc, 10, 10) == RGB(0x12, 0x34, 0x56),
        "a presented frame reaches the window: " + Hex(GetPixel(dc, 10, 10)));
  Check(GetPixel(dc, 599, 399) == RGB(0x12, 0x34, 0x56), "the last pixel is presented too");

  fill(0xAA0000);
  const vcl::TRect part{10, 20, 30, 40};
  p.Present({&part, 1});
  Check(GetPixel(dc, 15, 25) == RGB(0xAA, 0, 0), "the presented part shows the new frame");
  Check(GetPixel(dc, 35, 45) == RGB(0x12, 0x34, 0x56), "outside it the window keeps the old one");

  // A repaint asked by the window system comes from the buffer, without a present.
  RECT r{0, 0, 50, 50};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InvalidateRect(window, &r, FALSE);
  UpdateWindow(window);
  Check(GetPixel(dc, 5, 5) == RGB(0xAA, 0, 0), "WM_PAINT draws from the frame buffer");

  // A solid area is painted by GDI in its colour; the buffer under it is neither read nor written.
  const vcl::SolidArea solid{{60, 60, 200, 120}, 0x2050F0};
  const vcl::TRect picture{200, 60, 260, 120};
  p.PaintFrame({&solid, 1}, {&picture, 1}, {});
  Check(GetPixel(dc, 100, 80) == RGB(0x20, 0x50, 0xF0),
        "a solid area shows its colour: " + Hex(GetPixel(dc, 100, 80)));
  Check(frame.Row(80)[100] == 0xAA0000, "the buffer under a solid area is left alone");
  Check(GetPixel(dc, 230, 80) == RGB(0xAA, 0, 0), "the composed area beside it shows the buffer");
  // The window system asks for the whole region again, erasing first as it does for exposures:
  // each part comes back as it was shown, not as the buffer holds it.
  r = RECT{50, 50, 270, 130};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InvalidateRect(window, &r, TRUE);
  UpdateWindow(window);
  Check(GetPixel(dc, 100, 80) == RGB(0x20, 0x50, 0xF0) &&
            GetPixel(dc, 199, 119) == RGB(0x20, 0x50, 0xF0),
        "WM_PAINT fills the solid area again: " + Hex(GetPixel(dc, 100, 80)));
  Check(GetPixel(dc, 230, 80) == RGB(0xAA, 0, 0) && GetPixel(dc, 55, 55) == RGB(0xAA, 0, 0),
        "WM_PAINT blits the composed areas again: " + Hex(GetPixel(dc, 230, 80)));
  ReleaseDC(window, dc);

  // A new size gives a new buffer that keeps what fits of the old picture.
  p.SetWindowBounds({100, 50, 300, 150});
  frame = p.BeginFrame();
  Check(frame.Width == 200 && frame.Height == 100 && frame.Stride == 200,
        "the buffer follows a resize");
  Check(frame.Width == 200 && frame.Row(99)[199] == 0xAA0000, "a resize keeps the picture");
  p.SetWindowBounds({100, 50, 700, 450});
  frame = p.BeginFrame();
  Check(frame.Width == 600 && frame.Row(0)[0] == 0xAA0000 && frame.Row(399)[599] == 0,
        "growing keeps the old part and clears the new");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: %s <screen width> <screen height> <assets folder>\n", argv[0]);
    return 2;
  }
  const vcl::TPoint screen{std::atoi(argv[1]), std::atoi(argv[2])};
  const std::string assets = argv[3];

  TestResources(assets);
  TestWindowManagerSetting();

  vcl::Platform& p = vcl::DefaultPlatform();
  Check(p.ScreenSize() == screen, "the screen size is the display's");

  p.OpenWindow({.Bounds = {0, 0, screen.X, screen.Y}, .Borderless = true, .Maximized = true});
  HWND window = FindWindowA("KelpoPlayWindow", nullptr);
  Check(window != nullptr, "the window exists");
  if (!window) return 1;
  Check(!IsWindowVisible(window), "the window is created hidden");
  Check((GetWindowLongA(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME)) == WS_POPUP,
        "the window is a borderless popup");
  Check((GetClassLongA(window, GCL_STYLE) & CS_DBLCLKS) != 0, "the class takes double clicks");
  Check(GetClassLongPtrA(window, GCLP_HICON) != 0, "the window has the program's icon");
  RECT bounds;
  GetWindowRect(window, &bounds);
  Check(
      bounds.left == 0 && bounds.top == 0 && bounds.right == screen.X && bounds.bottom == screen.Y,
      "the window lies at the bounds asked for");

  // A posted message wakes a waiting NextEvent.
  PostMessageA(window, WM_CLOSE, 0, 0);
  vcl::Event e;
  Check(p.NextEvent(e, true) && e.Kind == vcl::EventKind::CloseRequest,
        "a close request comes as an event");
  Check(IsWindow(window), "the window outlives a close request");
  vcl::Event none;
  Check(!p.NextEvent(none, false), "with nothing queued NextEvent returns at once");

  // The program confines the pointer while its window is still hidden; showing and activating
  // the window must not undo that.
  const vcl::TRect corner{0, 0, 400, 300};
  ClipCursor(reinterpret_cast<const RECT*>(&corner));
  p.ShowWindow(true);
  const auto shown = Collect(p, 1, IsFocus);
  Check(IsWindowVisible(window), "the window is shown");
  Check(shown.size() == 1 && shown[0].Kind == vcl::EventKind::FocusGained,
        "showing gives the window the focus, reported once");
  RECT clip;
  GetClipCursor(&clip);
  Check(clip.left == 0 && clip.top == 0 && clip.right == 400 && clip.bottom == 300,
        "a confinement made before the window was shown holds once it is shown: " +
            std::to_string(clip.right) + "x" + std::to_string(clip.bottom));
  p.WarpPointer({900, 700});
  Check(p.PointerPosition() == vcl::TPoint{399, 299}, "and holds a warp");
  // Through the seam: a release by ClipCursor this soon after the activation would be taken for
  // Wine's and undone.
  p.ConfinePointer(nullptr);

  TestKeys(p);
  TestPointer(p, window);
  TestMouse(p, window);
  TestFrame(p, window);

  // Another program's window taking the front, and giving it back. The confinement made while the
  // window was in front holds again once it is back.
  p.SetWindowBounds({0, 0, screen.X, screen.Y});
  ClipCursor(reinterpret_cast<const RECT*>(&corner));
  Drain(p);
  const RECT cornerRect{0, 0, 400, 300};
  {
    OtherWindow other;
    const auto lost = Collect(p, 1, IsFocus);
    Check(lost.size() == 1 && lost[0].Kind == vcl::EventKind::FocusLost, "losing the focus");
    Check(!Confined(cornerRect), "another window in front: the pointer is free");
    // Confined again while the window is not in front (Windows keeps a clip across a change of the
    // foreground window; under Wine with some window managers the window never gets the front):
    // let go at the next batch of messages, for the window in front.
    ClipCursor(&cornerRect);
    PostMessageA(window, WM_NULL, 0, 0);
    vcl::Event any;
    p.NextEvent(any, false);
    Check(!Confined(cornerRect), "a confinement while another window is in front is let go");
    SetForegroundWindow(window);
    SetFocus(window);
    const auto back = Collect(p, 1, IsFocus);
    Check(back.size() == 1 && back[0].Kind == vcl::EventKind::FocusGained, "getting it back");
    GetClipCursor(&clip);
    Check(Confined(cornerRect), "back in front, the pointer is confined again: " +
                                    std::to_string(clip.right) + "x" + std::to_string(clip.bottom));
  }

  // Settled and in front: another program releases the confinement (here another thread) while the
  // backend waits for a message. It is set again as soon as the backend runs, and a later
  // activation would set it again too.
  Sleep(vcl::Win32PointerConfinement::kSettleMs + 100);
  Drain(p);
  bool released = false;
  std::thread releaser([&] {
    Sleep(200);
    ClipCursor(nullptr);
    RECT now;
    released = GetClipCursor(&now) && !(now.right == 400 && now.bottom == 300);
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  vcl::Event got;
  while (p.NextEvent(got, true) && got.Kind != vcl::EventKind::CloseRequest) {
  }
  releaser.join();
  p.NextEvent(got, false);
  GetClipCursor(&clip);
  Check(released && clip.left == 0 && clip.top == 0 && clip.right == 400 && clip.bottom == 300,
        "a release by another program is undone: " + std::to_string(clip.right) + "x" +
            std::to_string(clip.bottom));
  p.WarpPointer({900, 700});
  Check(p.PointerPosition() == vcl::TPoint{399, 299}, "and the confinement holds a warp again");

  // Alt+Tab under Wine with a window manager: the confinement is dropped while the program's code
  // runs, with the window still in front as far as it knows, and only then does the window hear
  // that another one took the front. That release is no doing of the program's: back in front,
  // the pointer is confined again.
  Sleep(vcl::Win32PointerConfinement::kSettleMs + 100);
  Drain(p);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Check(p.NextEvent(got, true) && got.Kind == vcl::EventKind::CloseRequest, "an event to handle");
  std::thread([] { ClipCursor(nullptr); }).join();
  Drain(p);
  {
    OtherWindow other;
    const auto lost = Collect(p, 1, IsFocus);
    SetForegroundWindow(window);
    SetFocus(window);
    const auto back = Collect(p, 1, IsFocus);
    Check(lost.size() == 1 && back.size() == 1 && Confined(cornerRect),
          "a release just before another window takes the front is undone once the window is "
          "back");
  }

  // A release by the program's own ClipCursor, between the backend's calls, is kept.
  Sleep(vcl::Win32PointerConfinement::kSettleMs + 100);
  Drain(p);
  ClipCursor(nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Collect(p, 1, IsKey);
  p.WarpPointer({900, 700});
  Check(p.PointerPosition() == vcl::TPoint{900, 700},
        "a release by the program after the activation has settled is kept");

  p.ShowWindow(false);
  Check(!IsWindowVisible(window), "the window hides");

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed ? 1 : 0;
}
