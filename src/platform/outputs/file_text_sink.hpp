#pragma once
// A text output's lines into a file the user named, by the output rule.

#include <string>
#include <string_view>

#include "platform/outputs/output_target.hpp"
#include "platform/recording/text_sink.hpp"

namespace trazolin {

class FileTextSink final : public TextSink {
public:
    FileTextSink(std::string option, std::string path) : target_(std::move(option), std::move(path), OutputTarget::Content::text) {}
    OutputTarget& target() { return target_; }

    void open() override { target_.open(); }
    void write(std::string_view text) override { target_.write(text.data(), text.size()); }
    void commit() override { target_.commit(); }

private:
    OutputTarget target_;
};

} // namespace trazolin
