#pragma once
// The run-time's quiet host (a virtual clock, no keys, every output thrown away), under the name
// the tests, benchmarks and fuzzers use.

#include "runtime/quiet_host.hpp"

namespace trazolin::test {

using QuietHost = trazolin::QuietHost;

} // namespace trazolin::test
