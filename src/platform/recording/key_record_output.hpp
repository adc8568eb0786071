#pragma once
// --record-keys (and the page's record of its keys): the run's seed (when it is not the fixed
// one), every key a poll returned, with its step, in the format --keys reads, and the step the
// run ended after, so that the run can be replayed.

#include <cstddef>
#include <memory>
#include <optional>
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
    // Writes "# ended after step N" and completes the record. A run that received more keys
    // than a key file holds stopped its record at the step before the first key beyond them:
    // the record is completed as far as it goes, and the shortfall thrown.
    void runEnded(Nanoseconds at, std::int64_t stepsShown) override;

private:
    void writeLine(const std::string& line);
    static std::string limitReason();

    std::unique_ptr<TextSink> sink_;
    std::uint32_t seed_ = RandomSource::startSeed;
    std::size_t keysWritten_ = 0;
    std::optional<std::int64_t> recordedTo_;  // once the record stopped
};

} // namespace trazolin
