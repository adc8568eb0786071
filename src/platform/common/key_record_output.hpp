#pragma once
// --record-keys: the run's seed (when it is not the fixed one), every key a poll returned, with
// its step, in the format --keys reads, and the step the run ended after, so that the run can
// be replayed.

#include <string>

#include "platform/common/output_target.hpp"
#include "platform/common/run_output.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {

class KeyRecordOutput final : public RunOutput {
public:
    explicit KeyRecordOutput(std::string path)
        : target_("--record-keys", std::move(path), OutputTarget::Content::text) {}
    const OutputTarget& target() const { return target_; }

    // Opens the file and writes "seed N" when the run does not start from the fixed seed: a
    // record without that line replays the default run.
    void seedChosen(std::uint32_t seed) override { seed_ = seed; }
    void started(const DisplaySurface& surface, Nanoseconds at) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    // Writes "# ended after step N" and puts the file in place.
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    void writeLine(const std::string& line);
    OutputTarget target_;
    std::uint32_t seed_ = RandomSource::startSeed;
};

} // namespace trazolin
