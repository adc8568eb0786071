#include "platform/recording/key_record_output.hpp"

#include <stdexcept>

#include "platform/keys/key_script.hpp"

namespace trazolin {

void KeyRecordOutput::started(const DisplaySurface&, Nanoseconds) {
    sink_->open();
    if (seed_ != RandomSource::startSeed) writeLine("seed " + std::to_string(seed_));
}

void KeyRecordOutput::keyReturned(std::int64_t step, KeyString key) {
    if (recordedTo_) return;
    if (keysWritten_ == maxScriptKeys) {
        // A key beyond what --keys reads would make a record that cannot be replayed: it stops
        // at the step before, where a replay with --steps still agrees.
        recordedTo_ = step - 1;
        writeLine("# recorded to step " + std::to_string(*recordedTo_) + " only: " + limitReason());
        return;
    }
    writeLine(std::to_string(step) + " " + keyScriptText(key));
    ++keysWritten_;
}

void KeyRecordOutput::runEnded(Nanoseconds, std::int64_t stepsShown) {
    if (!recordedTo_) writeLine("# ended after step " + std::to_string(stepsShown));
    sink_->commit();
    // Kept as far as it goes, and still reported: it is not the whole run.
    if (recordedTo_) {
        throw std::runtime_error("--record-keys stopped after step " + std::to_string(*recordedTo_) + ": " +
                                 limitReason() + ", and the run went on to step " + std::to_string(stepsShown));
    }
}

std::string KeyRecordOutput::limitReason() {
    return "a key file holds at most " + std::to_string(maxScriptKeys) + " keys";
}

void KeyRecordOutput::writeLine(const std::string& line) { sink_->write(line + "\n"); }

} // namespace trazolin
