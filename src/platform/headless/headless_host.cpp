#include "platform/headless/headless_host.hpp"

#include "runtime/termination.hpp"

namespace trazolin {

int HeadlessHost::readStandardInput() {
    // A slow pipe is waited for in slices, so that a signal still ends the run.
    while (!input_.ready()) {
        endIfSignalled();
        input_.waitReady(100);
    }
    endIfSignalled();
    return input_.next();
}

void HeadlessHost::endIfSignalled() const {
    if (signals_.endRequested()) endProgram();
}

} // namespace trazolin
