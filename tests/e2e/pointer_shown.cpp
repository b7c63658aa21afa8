// Says whether the mouse pointer shows where it is on the X display: "shown" when the cursor
// image the X server draws there has a pixel that is not transparent, "hidden" when it has
// none (as a program's hidden cursor is). Screenshots never hold the pointer; XFixes gives it.
//
//   kx_pointer_shown

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kx_pointer_shown: cannot open the display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "kx_pointer_shown: the X server has no XFixes\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "kx_pointer_shown: no cursor image\n");
        return 1;
    }
    bool shown = false;
    for (int i = 0; i < image->width * image->height && !shown; ++i)
        shown = (image->pixels[i] >> 24 & 0xff) != 0;  // ARGB: its alpha
    XFree(image);
    XCloseDisplay(display);
    std::puts(shown ? "shown" : "hidden");
    return 0;
}
