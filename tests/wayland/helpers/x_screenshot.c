// The pixels of an X server's root window, or of a part of it, on stdout: 4 bytes a pixel, red,
// green, blue, then 255, row after row:
//
//   x_screenshot [LEFT TOP WIDTH HEIGHT]
//
// One XGetImage, for a screenshot of a nested compositor's X server many times a second
// (ImageMagick's import takes about a second for 1920 x 1080).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x_screenshot: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  int left = 0, top = 0;
  unsigned width = (unsigned)DisplayWidth(display, screen);
  unsigned height = (unsigned)DisplayHeight(display, screen);
  if (argc == 5) {
    left = atoi(argv[1]);
    top = atoi(argv[2]);
    width = (unsigned)atoi(argv[3]);
    height = (unsigned)atoi(argv[4]);
  } else if (argc != 1) {
    fprintf(stderr, "usage: x_screenshot [LEFT TOP WIDTH HEIGHT]\n");
    return 2;
  }
  XImage* image =
      XGetImage(display, RootWindow(display, screen), left, top, width, height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "x_screenshot: XGetImage failed\n");
    return 1;
  }
  if (image->bits_per_pixel != 32 || image->red_mask != 0xFF0000 || image->blue_mask != 0xFF) {
    fprintf(stderr, "x_screenshot: a %d-bit image with red mask %lx: only 24-bit RGB is read\n",
            image->bits_per_pixel, image->red_mask);
    return 1;
  }
  unsigned char* row = malloc(4u * width);
  for (unsigned y = 0; y < height; ++y) {
    const unsigned char* pixel =
        (const unsigned char*)image->data + (size_t)y * image->bytes_per_line;
    for (unsigned x = 0; x < width; ++x, pixel += 4) {
      const unsigned long v = *(const unsigned int*)pixel;  // the server's byte order is ours
      row[4 * x] = (unsigned char)(v >> 16);
      row[4 * x + 1] = (unsigned char)(v >> 8);
      row[4 * x + 2] = (unsigned char)v;
      row[4 * x + 3] = 255;
    }
    fwrite(row, 4, width, stdout);
  }
  free(row);
  XDestroyImage(image);
  XCloseDisplay(display);
  return fflush(stdout) == 0 ? 0 : 1;
}
