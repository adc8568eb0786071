#pragma once
// The few standard library pieces the core uses that the browser's toolchain (emscripten 3.1.6,
// whose libc++ predates them) lacks: the standard ones where the library has them, otherwise
// the compiler builtins they are made of, which give the same results.

#include <bit>
#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace trazolin {

// Where a call was made, for the address of a run-time error report.
#if __has_include(<source_location>)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    // Default arguments are worked out at the call site, so this names the caller.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) {
        return SourceLocation(file, line);
    }
    constexpr SourceLocation() = default;
    constexpr const char* file_name() const { return file_; }
    constexpr std::uint_least32_t line() const { return line_; }

private:
    constexpr SourceLocation(const char* file, std::uint_least32_t line) : file_(file), line_(line) {}
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};
#endif

// The bits of `from` as a `To` of the same size.
template <typename To, typename From>
constexpr To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

} // namespace trazolin
