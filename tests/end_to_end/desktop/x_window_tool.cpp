// A small X client for the desktop tests: asks a window to close as a window manager would
// (xdotool can only destroy it, and with no window manager the X error then kills the client),
// reads or sets the Num Lock state, and holds a window of its own for the program to draw into.
//
//   x_window_tool close WINDOW_ID     send WM_DELETE_WINDOW
//   x_window_tool numlock             print 1 when Num Lock is on, else 0
//   x_window_tool numlock on|off      set it
//   x_window_tool icon WINDOW_ID      print the size of the window's icon, or none
//   x_window_tool hold WIDTH HEIGHT [X Y]
//                                     make and show a window at X,Y (0,0 by default; white),
//                                     print its id, then take lines from standard input,
//                                     "resize W H" and "destroy", answering each with "done";
//                                     ends at the end of input

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int closeWindow(Display* display, const char* idText) {
    const Window window = std::strtoul(idText, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
    XSync(display, False);
    return 0;
}

unsigned int numLockMask(Display* display) {
    return XkbKeysymToModifiers(display, XStringToKeysym("Num_Lock"));
}

int numLock(Display* display, const char* wanted) {
    const unsigned int mask = numLockMask(display);
    if (mask == 0) return 1;
    if (wanted == nullptr) {
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        std::printf("%d\n", (state.locked_mods & mask) != 0 ? 1 : 0);
        return 0;
    }
    XkbLockModifiers(display, XkbUseCoreKbd, mask, std::strcmp(wanted, "on") == 0 ? mask : 0);
    XSync(display, False);
    return 0;
}

// The size of the first icon of _NET_WM_ICON: "WIDTHxHEIGHT".
int printIcon(Display* display, const char* idText) {
    const Window window = std::strtoul(idText, nullptr, 0);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success || data == nullptr || count < 2) {
        std::printf("none\n");
        if (data != nullptr) XFree(data);
        return 0;
    }
    // 32-bit properties come as longs, one a value.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::printf("%lux%lu\n", values[0], values[1]);
    XFree(data);
    return 0;
}

int holdWindow(Display* display, const char* widthText, const char* heightText, const char* xText,
               const char* yText) {
    const auto width = static_cast<unsigned>(std::strtoul(widthText, nullptr, 10));
    const auto height = static_cast<unsigned>(std::strtoul(heightText, nullptr, 10));
    const int x = static_cast<int>(std::strtol(xText, nullptr, 10));
    const int y = static_cast<int>(std::strtol(yText, nullptr, 10));
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0,
                                              WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        unsigned newWidth = 0;
        unsigned newHeight = 0;
        if (std::sscanf(line.c_str(), "resize %u %u", &newWidth, &newHeight) == 2) {
            XResizeWindow(display, window, newWidth, newHeight);
        } else if (line == "destroy") {
            XDestroyWindow(display, window);
        }
        XSync(display, False);
        std::printf("done\n");
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x_window_tool: cannot open the display\n");
        return 2;
    }
    int status = 2;
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) status = closeWindow(display, argv[2]);
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "numlock") == 0) {
        status = numLock(display, argc == 3 ? argv[2] : nullptr);
    }
    if (argc == 3 && std::strcmp(argv[1], "icon") == 0) status = printIcon(display, argv[2]);
    if ((argc == 4 || argc == 6) && std::strcmp(argv[1], "hold") == 0) {
        status = holdWindow(display, argv[2], argv[3], argc == 6 ? argv[4] : "0", argc == 6 ? argv[5] : "0");
    }
    if (status == 2) {
        std::fprintf(stderr, "usage: x_window_tool close WINDOW_ID | numlock [on|off] | icon WINDOW_ID |"
                             " hold WIDTH HEIGHT [X Y]\n");
    }
    XCloseDisplay(display);
    return status;
}
