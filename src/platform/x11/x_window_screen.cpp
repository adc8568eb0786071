#include "platform/x11/x_window_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/options/usage_error.hpp"
#include "platform/raster/caption.hpp"
#include "platform/raster/changed_region.hpp"
#include "platform/raster/raster_scaling.hpp"
#include "platform/x11/x_server_probe.hpp"

namespace trazolin {
namespace {

constexpr int rasterWidth = DisplaySurface::width;
constexpr int rasterHeight = DisplaySurface::height;

// Errors on our connection are noted rather than ending the process, as Xlib's own handler
// would: the window is someone else's and may go at any moment. Errors on other connections
// (SDL's) go to the handler that was there before.
Display* watchedConnection = nullptr;
XID watchedWindow = 0;
bool windowErrored = false;
bool shmRefused = false;
XErrorHandler previousHandler = nullptr;

int noteError(Display* display, XErrorEvent* error) {
    if (display != watchedConnection) return previousHandler != nullptr ? previousHandler(display, error) : 0;
    if (error->resourceid == watchedWindow || error->error_code == BadWindow || error->error_code == BadDrawable) {
        windowErrored = true;
    }
    if (error->error_code == BadAccess) shmRefused = true;
    return 0;
}

std::string idText(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(id));
    return text;
}

// The pixel value of an 8-bit channel in a true-colour mask.
unsigned long channel(std::uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

} // namespace

struct XWindowScreen::State {
    XWindowChoice choice;
    Display* display = nullptr;
    Window window = 0;
    XWindowAttributes attributes{};
    GC gc = nullptr;
    bool open = false;
    bool destroyed = false;

    // The window's picture, borders and all, in the window's own pixel format.
    XImage* image = nullptr;
    std::vector<char> plainPixels;  // for XPutImage, without shared memory
    XShmSegmentInfo shared{};
    bool sharedAttached = false;
    bool bordersSent = false;
    ShownPicture shown;
    Placement target{};
    std::array<std::uint32_t, 16> colours{};

    std::string caption;
    CaptionLayout captionLayout;

    bool createImage();
    void freeImage(bool tellServer);
    // Sends `part` of the image to the window.
    void put(const Placement& part);
};

void XWindowScreen::State::put(const Placement& part) {
    const auto width = static_cast<unsigned>(part.width);
    const auto height = static_cast<unsigned>(part.height);
    if (sharedAttached) {
        XShmPutImage(display, window, gc, image, part.x, part.y, part.x, part.y, width, height, False);
    } else {
        XPutImage(display, window, gc, image, part.x, part.y, part.x, part.y, width, height);
    }
}

bool XWindowScreen::State::createImage() {
    const int width = attributes.width;
    const int height = attributes.height;
    if (width <= 0 || height <= 0) return true;
    shmRefused = false;
    if (XShmQueryExtension(display)) {
        image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                &shared, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image != nullptr) {
            shared.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
            shared.shmaddr = shared.shmid >= 0 ? static_cast<char*>(shmat(shared.shmid, nullptr, 0)) : nullptr;
            if (shared.shmaddr != nullptr && shared.shmaddr != reinterpret_cast<char*>(-1)) {
                image->data = shared.shmaddr;
                shared.readOnly = False;
                XShmAttach(display, &shared);
                XSync(display, False);
                sharedAttached = !shmRefused;
            } else {
                shared.shmaddr = nullptr;
            }
            // Gone with the last detachment, so that nothing is left behind however the run ends.
            if (shared.shmid >= 0) shmctl(shared.shmid, IPC_RMID, nullptr);
            if (!sharedAttached) {
                // A server that cannot reach our memory (another machine, another user): plain images.
                if (shared.shmaddr != nullptr) shmdt(shared.shmaddr);
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    if (image == nullptr) {
        image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image == nullptr) return false;
        plainPixels.assign(static_cast<std::size_t>(image->bytes_per_line) * height, 0);
        image->data = plainPixels.data();
    }
    if (image->bits_per_pixel != 32) return false;
    std::memset(image->data, 0, static_cast<std::size_t>(image->bytes_per_line) * height);
    target = letterbox(width, height);
    captionLayout = trazolin::captionLayout(width, height);
    bordersSent = false;
    shown.forget();
    return true;
}

void XWindowScreen::State::freeImage(bool tellServer) {
    if (image == nullptr) return;
    if (sharedAttached) {
        if (tellServer) XShmDetach(display, &shared);
        shmdt(shared.shmaddr);
        sharedAttached = false;
    }
    image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image);
    image = nullptr;
    plainPixels.clear();
}

XWindowScreen::XWindowScreen(XWindowChoice choice) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.choice = choice;
    // A server that never answers would hold the connect forever: told by open(), as for any
    // display that cannot be had.
    if (silentXServer()) return;
    s.display = XOpenDisplay(nullptr);
    if (s.display == nullptr) return;
    s.window = choice.id == 0 ? DefaultRootWindow(s.display) : static_cast<Window>(choice.id);
    watchedConnection = s.display;
    watchedWindow = s.window;
    windowErrored = false;
    previousHandler = XSetErrorHandler(noteError);
    // Ask for the window's size and end, and only those: its input stays with its owner.
    XSelectInput(s.display, s.window, StructureNotifyMask | ExposureMask);
    const Status found = XGetWindowAttributes(s.display, s.window, &s.attributes);
    XSync(s.display, False);
    if (found == 0 || windowErrored) {
        const std::string name = DisplayString(s.display);
        close();
        throw UsageError(choice.source + " " + idText(choice.id) + ": there is no such window on display \"" + name + "\"");
    }
}

XWindowScreen::~XWindowScreen() { close(); }

std::optional<std::string> XWindowScreen::open() {
    State& s = *state_;
    if (s.display == nullptr) {
        if (auto silent = silentXServer()) return silent;
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') return "DISPLAY is not set";
        return std::string("cannot open display \"") + display + "\"";
    }
    if (s.open) return std::nullopt;
    if (s.attributes.visual->c_class != TrueColor) {
        return "the window's visual is not true colour";
    }
    for (std::size_t i = 0; i < s.colours.size(); ++i) {
        const Rgb colour = palette[i];
        unsigned long pixel = channel(colour.red, s.attributes.visual->red_mask) |
                              channel(colour.green, s.attributes.visual->green_mask) |
                              channel(colour.blue, s.attributes.visual->blue_mask);
        // The bits of a 32-bit visual that are no colour's are its alpha: opaque.
        if (s.attributes.depth == 32) {
            pixel |= ~(s.attributes.visual->red_mask | s.attributes.visual->green_mask | s.attributes.visual->blue_mask) &
                     0xFFFFFFFFul;
        }
        s.colours[i] = static_cast<std::uint32_t>(pixel);
    }
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
    if (!s.createImage()) {
        close();
        return "the window's pixels are not 32 bits wide";
    }
    s.open = true;
    displayLoss_.watchConnection(s.display);
    return std::nullopt;
}

bool XWindowScreen::isOpen() const { return state_->open; }

std::optional<std::string> XWindowScreen::lost() const {
    if (!displayLoss_.happened()) return std::nullopt;
    return "display lost: " + displayLoss_.display() + " is gone";
}

ScreenNews XWindowScreen::service() {
    State& s = *state_;
    if (!s.open) return {};
    bool showAgain = false;
    while (!s.destroyed && XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        switch (event.type) {
            case DestroyNotify:
                if (event.xdestroywindow.window == s.window) s.destroyed = true;
                break;
            case ConfigureNotify:
                if (event.xconfigure.window == s.window &&
                    (event.xconfigure.width != s.attributes.width || event.xconfigure.height != s.attributes.height)) {
                    s.attributes.width = event.xconfigure.width;
                    s.attributes.height = event.xconfigure.height;
                    s.freeImage(true);
                    if (!s.createImage()) s.destroyed = true;
                    showAgain = true;
                }
                break;
            case Expose:
                s.bordersSent = false;
                s.shown.forget();
                showAgain = true;
                break;
            default:
                break;
        }
    }
    return {showAgain, gone()};
}

bool XWindowScreen::gone() const { return state_->destroyed || windowErrored; }

bool XWindowScreen::present(const DisplaySurface& surface, std::string_view caption) {
    State& s = *state_;
    if (!s.open || s.image == nullptr || gone()) return false;
    const bool captionChanged = caption != s.caption;
    if (captionChanged && caption.empty()) {
        // A caption taken away leaves the whole window to be drawn again.
        s.bordersSent = false;
        s.shown.forget();
    }
    const std::optional<RasterRect> changed = s.shown.changedIn(surface);
    if (!changed && !captionChanged) return false;
    s.caption = caption;
    const Placement& t = s.target;
    const int factor = t.width / rasterWidth;
    std::array<Placement, 2> parts{};
    int count = 0;
    if (changed) {
        auto* origin = reinterpret_cast<std::uint8_t*>(s.image->data) +
                       static_cast<std::ptrdiff_t>(t.y) * s.image->bytes_per_line + static_cast<std::ptrdiff_t>(t.x) * 4;
        if (factor >= 1) {
            scaleRaster(surface, s.colours, factor, origin, s.image->bytes_per_line, *changed);
        } else {
            sampleRaster(surface, s.colours, t.width, t.height, origin, s.image->bytes_per_line);
        }
        // Only what changed (the whole picture when it is sampled down).
        parts[count++] = factor >= 1 ? Placement{t.x + changed->x * factor, t.y + changed->y * factor,
                                                 changed->width * factor, changed->height * factor}
                                     : t;
    }
    // Over whatever the picture just put under it.
    const Placement& box = s.captionLayout.box;
    if (!s.caption.empty() && box.width > 0 && box.height > 0) {
        auto* corner = reinterpret_cast<std::uint8_t*>(s.image->data) +
                       static_cast<std::ptrdiff_t>(box.y) * s.image->bytes_per_line + static_cast<std::ptrdiff_t>(box.x) * 4;
        drawCaption(s.caption, s.captionLayout, s.colours[defaultForeground], s.colours[background], corner,
                    s.image->bytes_per_line);
        parts[count++] = box;
    }
    // The black borders go once after each change of size or exposure, with everything else.
    if (!s.bordersSent) {
        parts[0] = {0, 0, s.attributes.width, s.attributes.height};
        count = 1;
    }
    for (int at = 0; at < count; ++at) s.put(parts[static_cast<std::size_t>(at)]);
    s.bordersSent = true;
    if (changed) s.shown.shown(surface, *changed);
    // Waits until the server has taken the picture: shared memory must not change under it,
    // and a window that went meanwhile is known at once.
    XSync(s.display, False);
    return changed.has_value();
}

void XWindowScreen::close() {
    State& s = *state_;
    if (s.display == nullptr) return;
    const bool connectionLost = displayLoss_.happened();
    s.freeImage(!connectionLost);
    if (!connectionLost) {
        if (s.gc != nullptr) XFreeGC(s.display, s.gc);
        XSetErrorHandler(previousHandler);
        // Our resources go with the connection; the window is not ours and stays.
        XCloseDisplay(s.display);
    }
    watchedConnection = nullptr;
    s.gc = nullptr;
    s.display = nullptr;
    s.open = false;
}

} // namespace trazolin
