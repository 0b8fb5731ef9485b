// A pointer and keyboard on KDE's kwin through its fake-input protocol (org_kde_kwin_fake_input),
// driven by lines on stdin as the tests' input client on sway is:
//
//   move DX DY ...      relative motion; more pairs are more motions, sent at once
//   abs X Y             absolute motion to (X, Y) of the layout, in logical pixels
//   button CODE 1|0     press or release a button (evdev code: 272 left, 273 right)
//   click CODE          press and release
//   key KEYSYM          press and release the key that makes KEYSYM (an XKB name: a, Tab, Escape)
//   keydown KEYSYM, keyup KEYSYM
//
// Each line is answered "ok" once kwin has seen it (a round trip), or "error: ...". kwin takes the
// requests only from a client it trusts: run it with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in kwin's
// environment. Under kwin's nested X11 backend the X server's motion reaches a locked pointer only
// as absolute motion, which a lock ignores: this client's relative motion is what a mouse sends.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fakeInput;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
  }
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemove};

static struct xkb_keymap* keymap;

// The evdev code of the key that makes `name` at the first level, or -1.
static int KeyFor(const char* name) {
  xkb_keysym_t wanted = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (wanted == XKB_KEY_NoSymbol) return -1;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    const xkb_keysym_t* syms;
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < n; ++i) {
      if (syms[i] == wanted) return (int)code - 8;
    }
  }
  return -1;
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "kwin_input: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, NULL);
  wl_display_roundtrip(display);
  if (!fakeInput) {
    fprintf(stderr, "kwin_input: the compositor lacks org_kde_kwin_fake_input version 4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "kelpo tests", "drives the toy under test");

  // The keys are named by their evdev codes: the us layout's are the same as kwin's default one.
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!keymap) {
    fprintf(stderr, "kwin_input: cannot compile the us keymap (is xkb-data installed?)\n");
    return 1;
  }
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "kwin_input: the compositor refused the fake input\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char word[64];
    double x, y;
    unsigned code, state;
    const char* error = NULL;
    if (strncmp(line, "move ", 5) == 0) {
      double motion[16];
      int count = 0;
      const char* p = line + 5;
      for (char* end;; p = end) {
        const double v = strtod(p, &end);
        if (end == p) break;
        if (count == 16) {
          count = -1;
          break;
        }
        motion[count++] = v;
      }
      while (*p == ' ' || *p == '\n') ++p;
      if (count <= 0 || count % 2 != 0 || *p) {
        error = "move takes one to eight pairs of numbers";
      } else {
        for (int i = 0; i < count; i += 2) {
          org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_double(motion[i]),
                                                 wl_fixed_from_double(motion[i + 1]));
        }
      }
    } else if (sscanf(line, "abs %lf %lf", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(x),
                                                      wl_fixed_from_double(y));
    } else if (sscanf(line, "button %u %u", &code, &state) == 2) {
      org_kde_kwin_fake_input_button(fakeInput, code, state ? 1 : 0);
    } else if (sscanf(line, "click %u", &code) == 1) {
      org_kde_kwin_fake_input_button(fakeInput, code, 1);
      org_kde_kwin_fake_input_button(fakeInput, code, 0);
    } else if (sscanf(line, "%63s", word) == 1 &&
               (strcmp(word, "key") == 0 || strcmp(word, "keydown") == 0 ||
                strcmp(word, "keyup") == 0)) {
      char name[64];
      const int key = sscanf(line, "%*s %63s", name) == 1 ? KeyFor(name) : -1;
      if (key < 0) {
        error = "no key makes that keysym";
      } else {
        if (strcmp(word, "keyup") != 0) org_kde_kwin_fake_input_keyboard_key(fakeInput, key, 1);
        if (strcmp(word, "keydown") != 0) org_kde_kwin_fake_input_keyboard_key(fakeInput, key, 0);
      }
    } else {
      error = "unknown command";
    }
    if (wl_display_roundtrip(display) < 0) {
      printf("error: connection to the compositor lost\n");
      fflush(stdout);
      return 1;
    }
    if (error) {
      printf("error: %s\n", error);
    } else {
      printf("ok\n");
    }
    fflush(stdout);
  }
  return 0;
}
