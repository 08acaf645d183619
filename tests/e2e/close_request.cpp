// Asks an X window to close the way a window manager does when the player clicks the close
// button or presses Alt+F4: a WM_DELETE_WINDOW client message. The test display has no
// window manager, and xdotool's windowclose destroys the window outright, which no player
// can do; this sends exactly the request the game must ignore.
//
//   close_request WINDOW_ID
// Exits 0 when the request was sent, 1 when the window does not take close requests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    // A window manager sends the message only to windows that list it among their
    // protocols; a window that does not would be killed instead.
    Atom* listed = nullptr;
    int count = 0;
    bool takesCloseRequests = false;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i) takesCloseRequests = takesCloseRequests || listed[i] == deleteWindow;
        XFree(listed);
    }
    if (!takesCloseRequests) {
        std::fprintf(stderr, "window 0x%lx does not take WM_DELETE_WINDOW\n", window);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
