#pragma once
// Names each case of a parameterised test by what PrintTo says of it, in the letters, digits and
// underscores a test name may hold, so that ctest lists "Tones/.../440_Hz", never an index.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace trazolin::test {

struct NamedByPrintTo {
    static constexpr std::size_t longest = 60;

    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        std::string name = letteredName(testing::PrintToString(info.param));
        // A name cut short, or made of no letter at all, could meet another: the index tells them apart.
        if (name.empty() || name.size() > longest) name = numbered(info.index, name, longest);
        return name;
    }

    // "caseN", then `name` cut to `longest`; appended piece by piece, which GCC 12 does not
    // mistake for overlapping copies as it does "case" + std::string.
    static std::string numbered(std::size_t index, const std::string& name, std::size_t longest) {
        std::string numbered = "case";
        numbered += std::to_string(index);
        if (!name.empty()) {
            numbered += '_';
            numbered += name.substr(0, longest);
        }
        return numbered;
    }

    // What PrintTo says, in letters, digits and underscores; a sign before a number as "minus".
    static std::string letteredName(const std::string& shown) {
        std::string name;
        bool gap = false;
        for (std::size_t at = 0; at < shown.size(); ++at) {
            const char c = shown[at];
            const bool signOfNumber = c == '-' && at + 1 < shown.size() &&
                                      std::isdigit(static_cast<unsigned char>(shown[at + 1])) != 0;
            if (signOfNumber) {
                if (!name.empty()) name += '_';
                name += "minus";
                gap = true;
            } else if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                if (gap && !name.empty()) name += '_';
                name += c;
                gap = false;
            } else {
                gap = true;
            }
        }
        return name;
    }
};

// For cases that PrintTo alone may not tell apart (scripts that differ only in their
// punctuation): the case's number, then what PrintTo says.
struct NumberedByPrintTo {
    static constexpr std::size_t longest = 40;

    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return NamedByPrintTo::numbered(info.index, NamedByPrintTo::letteredName(testing::PrintToString(info.param)),
                                        longest);
    }
};

} // namespace trazolin::test
