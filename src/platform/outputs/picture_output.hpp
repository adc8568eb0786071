#pragma once
// --png: the picture as it stands when the run ends.

#include <string>

#include "platform/outputs/output_target.hpp"
#include "platform/recording/run_output.hpp"

namespace trazolin {

class PictureOutput final : public RunOutput {
public:
    explicit PictureOutput(std::string path) : target_("--png", std::move(path), OutputTarget::Content::binary) {}
    OutputTarget& target() { return target_; }

    void started(const DisplaySurface& surface, Nanoseconds at) override;
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    OutputTarget target_;
    const DisplaySurface* surface_ = nullptr;
};

} // namespace trazolin
