#pragma once
// Where a text output's lines go: a file under the output rule on the command line, memory on
// the page. The output only writes; the sink decides what becoming visible means.

#include <string_view>

namespace trazolin {

class TextSink {
public:
    virtual ~TextSink() = default;
    // The run has begun: a sink that writes straight through opens now, so that a run that
    // cannot start writes nothing.
    virtual void open() {}
    // Throws std::runtime_error with a one-line reason when the text cannot be written.
    virtual void write(std::string_view text) = 0;
    // The run ended: the text is complete. Throws as write does.
    virtual void commit() {}
};

} // namespace trazolin
