#pragma once
// A text output's lines kept in a string that outlives the run (the page shows them in its
// status), up to a bound so that a long run's memory stays bounded.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/recording/text_sink.hpp"

namespace trazolin {

class StringTextSink final : public TextSink {
public:
    StringTextSink(std::string& text, std::size_t longest) : text_(text), longest_(longest) {}
    // What would pass the bound is left out, whole lines at a time.
    void write(std::string_view text) override {
        if (text_.size() + text.size() <= longest_) text_ += text;
    }

private:
    std::string& text_;
    std::size_t longest_;
};

} // namespace trazolin
