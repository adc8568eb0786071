#pragma once
// The desktop's own screen on SDL: the whole screen or a window, on X11 or Wayland, with the
// keyboard typed into it. Its events are taken when the real-time host services it: the
// window's (closed, resized, uncovered, a frame the compositor asks for) and the keys, which go
// to its key source.

#include <memory>

#include "platform/realtime/live_screen.hpp"
#include "platform/sdl/presenter.hpp"
#include "platform/sdl/sdl_key_source.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/x11/display_loss.hpp"

namespace trazolin {

class SdlWindowScreen final : public LiveScreen {
public:
    explicit SdlWindowScreen(DisplayChoice choice) : choice_(choice) {}
    ~SdlWindowScreen() override { close(); }

    KeySource& keys() { return keys_; }

    std::optional<std::string> open() override;
    bool isOpen() const override { return presenter_.isOpen(); }
    Nanoseconds framePeriod() const override { return presenter_.framePeriod(); }
    bool present(const DisplaySurface& surface, std::string_view caption) override {
        return presenter_.present(surface, caption);
    }
    ScreenNews service() override;
    std::optional<std::string> lost() const override;
    void close() override;

private:
    const DisplayChoice choice_;
    std::shared_ptr<SdlSession> session_ = SdlSession::acquire();
    Presenter presenter_;
    DisplayLoss displayLoss_;
    std::optional<std::string> compositorFailure_;  // noted while the window is open
    SdlKeySource keys_;
};

} // namespace trazolin
