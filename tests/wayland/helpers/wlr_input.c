// A virtual pointer and keyboard on a wlroots compositor (sway), driven by lines on stdin:
//
//   move DX DY ...      relative motion; more pairs are more motions, sent at once
//   abs X Y W H         absolute motion to (X, Y) in a W x H layout
//   button CODE 1|0     press or release a button (evdev code: 272 left, 273 right)
//   click CODE          press and release
//   key KEYSYM          press and release the key that makes KEYSYM (an XKB name: a, Tab, Escape)
//   press KEYSYM        press it and hold it (the compositor repeats it for the focused client)
//   release KEYSYM      let it go
//
// Each line is answered "ok" once the compositor has seen it (a round trip), or "error: ..." so
// the test can go on in step with what it sent. One keymap is sent at the start and kept: a new
// keymap per key races Xwayland, which then misreads the key.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-client-protocol.h"
#include "virtual-pointer-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* pointerManager;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointerManager =
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboardManager =
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  }
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemove};

static uint32_t Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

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
    fprintf(stderr, "wlr_input: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, NULL);
  wl_display_roundtrip(display);
  if (!seat || !pointerManager || !keyboardManager) {
    fprintf(stderr, "wlr_input: the compositor lacks %s\n",
            !seat ? "a seat"
                  : (!pointerManager ? "zwlr_virtual_pointer_manager_v1"
                                     : "zwp_virtual_keyboard_manager_v1"));
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
  struct zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);

  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!keymap) {
    fprintf(stderr, "wlr_input: cannot compile the us keymap (is xkb-data installed?)\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  size_t size = strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
    perror("wlr_input: keymap file");
    return 1;
  }
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
  close(fd);
  free(text);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "wlr_input: the compositor refused the virtual devices\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char word[64];
    unsigned x, y, w, h, code, state;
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
          zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_double(motion[i]),
                                         wl_fixed_from_double(motion[i + 1]));
          zwlr_virtual_pointer_v1_frame(pointer);
        }
      }
    } else if (sscanf(line, "abs %u %u %u %u", &x, &y, &w, &h) == 4) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, w, h);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "button %u %u", &code, &state) == 2) {
      zwlr_virtual_pointer_v1_button(pointer, Now(), code, state ? 1 : 0);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "click %u", &code) == 1) {
      zwlr_virtual_pointer_v1_button(pointer, Now(), code, 1);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Now(), code, 0);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (sscanf(line, "press %63s", word) == 1 || sscanf(line, "release %63s", word) == 1) {
      int key = KeyFor(word);
      if (key < 0) {
        error = "no key makes that keysym";
      } else {
        zwp_virtual_keyboard_v1_key(keyboard, Now(), (uint32_t)key, line[0] == 'p' ? 1 : 0);
      }
    } else if (sscanf(line, "key %63s", word) == 1) {
      int key = KeyFor(word);
      if (key < 0) {
        error = "no key makes that keysym";
      } else {
        zwp_virtual_keyboard_v1_key(keyboard, Now(), (uint32_t)key, 1);
        zwp_virtual_keyboard_v1_key(keyboard, Now(), (uint32_t)key, 0);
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
