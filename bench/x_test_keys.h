#pragma once
// Real key events through the X server (XTEST, as a keyboard's), to the window with a given
// title; shared by the benchmarks that time keys in the window.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

// The window titled `title` at or under `under`, or 0.
inline Window FindWindowTitled(Display* display, Window under, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool found = std::strcmp(name, title) == 0;
        XFree(name);
        if (found) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindWindowTitled(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

// XTestFakeKeyEvent(display, keycode, pressed, delay): libXtst, loaded when asked for, so a
// host without it still runs what else a benchmark measures.
using FakeKeyEvent = int (*)(Display*, unsigned, Bool, unsigned long);

// XTEST's key event, or null where libXtst.so.6 is not installed.
inline FakeKeyEvent LoadFakeKeyEvent() {
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    return xtest ? reinterpret_cast<FakeKeyEvent>(dlsym(xtest, "XTestFakeKeyEvent")) : nullptr;
}
