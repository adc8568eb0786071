#pragma once
// --record-keys (and the page's record of its keys): the run's seed (when it is not the fixed
// one), every key a poll returned, with its step, in the format --keys reads, and the step the
// run ended after, so that the run can be replayed.

#include <memory>
#include <string>

#include "platform/recording/run_output.hpp"
#include "platform/recording/text_sink.hpp"
#include "runtime/random_source.hpp"

namespace trazolin {

class KeyRecordOutput final : public RunOutput {
public:
    explicit KeyRecordOutput(std::unique_ptr<TextSink> sink) : sink_(std::move(sink)) {}

    // Writes "seed N" when the run does not start from the fixed seed: a record without that
    // line replays the default run.
    void seedChosen(std::uint32_t seed) override { seed_ = seed; }
    void started(const DisplaySurface& surface, Nanoseconds at) override;
    void keyReturned(std::int64_t step, KeyString key) override;
    bool hearsSteps() const override { return false; }
    // Writes "# ended after step N" and completes the record.
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    void writeLine(const std::string& line);
    std::unique_ptr<TextSink> sink_;
    std::uint32_t seed_ = RandomSource::startSeed;
};

} // namespace trazolin
