#include "platform/recording/key_record_output.hpp"

#include "platform/keys/key_script.hpp"

namespace trazolin {

void KeyRecordOutput::started(const DisplaySurface&, Nanoseconds) {
    sink_->open();
    if (seed_ != RandomSource::startSeed) writeLine("seed " + std::to_string(seed_));
}

void KeyRecordOutput::keyReturned(std::int64_t step, KeyString key) {
    writeLine(std::to_string(step) + " " + keyScriptText(key));
}

void KeyRecordOutput::runEnded(Nanoseconds, std::int64_t stepsShown) {
    writeLine("# ended after step " + std::to_string(stepsShown));
    sink_->commit();
}

void KeyRecordOutput::writeLine(const std::string& line) { sink_->write(line + "\n"); }

} // namespace trazolin
