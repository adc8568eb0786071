#include "runtime/keyboard.hpp"

namespace trazolin {
// Placeholder until the translation table lands.
KeyString takeKeyString(KeyboardQueue&) { return {}; }
} // namespace trazolin
