#include "platform/options/command_line.hpp"

#include <algorithm>

namespace trazolin {
namespace {

// A value as messages show it: between single quotes, control bytes escaped, so that the
// message stays one line whatever was typed.
std::string shown(std::string_view value) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text = "'";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            text += {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 0x0F]};
        } else {
            text.push_back(c);
        }
    }
    return text + "'";
}

const OptionRow* findRow(std::span<const OptionRow> table, std::string_view spelling) {
    for (const OptionRow& row : table) {
        if (row.name == spelling || (!row.alias.empty() && row.alias == spelling)) return &row;
    }
    return nullptr;
}

// Whether an argument is meant as an option rather than the value of the one before it: every
// `--` spelling is, and a single-dash one when the table knows it. So `--steps -3` reads -3
// as the steps, and `--keys --headless` says the file is missing instead of reading one.
bool isOptionSpelling(std::span<const OptionRow> table, std::string_view argument) {
    if (argument.starts_with("--")) return true;
    return argument.starts_with("-") && findRow(table, argument.substr(0, argument.find('='))) != nullptr;
}

// The value of a decimal or hex digit; 16 (no digit of any base read here) for anything else.
unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 16;
}

} // namespace

std::string shownValue(std::string_view value) { return shown(value); }

std::optional<std::string> readWholeNumber(std::string_view text, std::int64_t low, std::int64_t high,
                                           std::string_view valueName, NumberDigits digits,
                                           std::int64_t& value) {
    // A limit that only guards the arithmetic is no range a user has to know.
    const bool noUpperLimit = high == std::numeric_limits<std::int64_t>::max();
    const std::string range = "; " + std::string(valueName) +
                              (noUpperLimit ? " is a whole number, " + std::to_string(low) + " or more"
                                            : " is from " + std::to_string(low) + " to " + std::to_string(high));
    const bool negative = text.starts_with("-");
    if (negative) text.remove_prefix(1);
    unsigned base = 10;
    if (digits == NumberDigits::decimalOrHex && (text.starts_with("0x") || text.starts_with("0X"))) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return "is not a whole number" + range;
    std::uint64_t magnitude = 0;
    bool beyond = false;  // past 64 bits: the digits are still checked, but no longer added up
    for (const char c : text) {
        const unsigned digit = digitValue(c);
        if (digit >= base) return "is not a whole number" + range;
        beyond = beyond || magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base;
        if (!beyond) magnitude = magnitude * base + digit;
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (beyond || magnitude > largest + (negative ? 1 : 0)) {
        return negative ? "is out of range" + range : "is too large" + range;
    }
    if (!negative) {
        value = static_cast<std::int64_t>(magnitude);
    } else {
        // -(2^63) is formed without overflow: the magnitude less one fits, the one is taken after.
        value = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
    }
    if (value < low || value > high) return "is out of range" + range;
    return std::nullopt;
}

OptionRow flagOption(std::string_view name, bool Options::*field, std::string_view help) {
    return {name, {}, help, {}, false, {}, [field](Options& options, std::string_view) -> std::optional<std::string> {
                options.*field = true;
                return std::nullopt;
            }};
}

OptionRow endingOption(std::string_view name, std::string_view help) { return {name, {}, help, {}, false, {}, {}}; }

OptionRow fileOption(std::string_view name, std::optional<std::string> Options::*field, std::string_view help) {
    return {name, "FILE", help, {}, false, {},
            [field](Options& options, std::string_view path) -> std::optional<std::string> {
                options.*field = std::string(path);
                return std::nullopt;
            }};
}

CommandLineReading readCommandLine(std::span<const OptionRow> table, int argc, const char* const* argv,
                                   Options& options) {
    CommandLineReading reading;
    std::vector<std::pair<const OptionRow*, std::string>> valuesGiven;
    bool onlyArgumentsFollow = false;  // after "--"
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (argument == "--" && !onlyArgumentsFollow) {
            onlyArgumentsFollow = true;
            continue;
        }
        if (onlyArgumentsFollow || argument.size() < 2 || argument[0] != '-') {
            reading.error = "unexpected argument " + shown(argument) + "; trazolin takes options only";
            return reading;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view spelling = argument.substr(0, equals);
        const OptionRow* row = findRow(table, spelling);
        if (row == nullptr) {
            reading.error = "unknown option " + shown(spelling);
            return reading;
        }
        const std::string name(spelling);
        std::optional<std::string_view> value;
        if (equals != std::string_view::npos) value = argument.substr(equals + 1);
        if (row->valueName.empty()) {
            // A flag that once took a value: its old value, written apart, is that value too.
            const bool formerValueFollows = !value && !row->formerValueNote.empty() && at + 1 < argc &&
                                            !isOptionSpelling(table, argv[at + 1]);
            if (formerValueFollows) value = argv[at + 1];
            if (value) {
                reading.error = name + " takes no value, but was given " + shown(*value);
                if (!row->formerValueNote.empty()) reading.error += "; " + std::string(row->formerValueNote);
                return reading;
            }
        } else {
            if (!value && at + 1 < argc && !isOptionSpelling(table, argv[at + 1])) value = argv[++at];
            if (!value || value->empty()) {
                reading.error = name + " is missing its " + std::string(row->valueName);
                return reading;
            }
        }
        const auto earlier = std::find_if(valuesGiven.begin(), valuesGiven.end(),
                                          [row](const auto& given) { return given.first == row; });
        if (earlier != valuesGiven.end()) {
            reading.error = name + " is given twice";
            if (value) reading.error += " (" + shown(earlier->second) + " and " + shown(*value) + ")";
            return reading;
        }
        valuesGiven.emplace_back(row, value.value_or(""));
        reading.given.push_back(row);
        if (!row->take) {
            reading.endedBy = row;
            return reading;
        }
        if (const std::optional<std::string> wrong = row->take(options, value.value_or(""))) {
            reading.error = name;
            if (value) {
                reading.error += ' ';
                reading.error += shown(*value);
            }
            reading.error += ' ';
            reading.error += *wrong;
            return reading;
        }
    }
    return reading;
}

std::string describeOptions(std::span<const OptionRow> table) {
    constexpr std::size_t helpColumn = 24;
    std::string text;
    for (const OptionRow& row : table) {
        std::string value;
        if (!row.valueName.empty()) {
            value = ' ';
            value += row.valueName;
        }
        std::string spellings = "  ";
        // A one-letter alias comes first, as is usual; a longer one follows the name.
        if (row.alias.size() == 2) spellings += std::string(row.alias) + ", ";
        spellings += std::string(row.name) + value;
        if (row.alias.size() > 2) spellings += ", " + std::string(row.alias) + value;
        text += spellings;
        text += spellings.size() + 2 <= helpColumn ? std::string(helpColumn - spellings.size(), ' ')
                                                   : "\n" + std::string(helpColumn, ' ');
        text += row.desktopOnly ? "Desktop: " + std::string(row.help) : std::string(row.help);
        text += '\n';
    }
    return text;
}

} // namespace trazolin
