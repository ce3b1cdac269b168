#include "command_line.h"

namespace {

const OptionRule* FindOption(const std::vector<OptionRule>& known, const std::string& name) {
    for (const OptionRule& rule : known) {
        if (name == rule.Name) return &rule;
    }
    return nullptr;
}

// Takes one option (args[*at] starts with "--"); advances *at past its value.
std::string TakeOption(const std::vector<std::string>& args, size_t* at, const std::vector<OptionRule>& known,
                       ParsedArguments* parsed) {
    std::string name = args[*at];
    std::string value;
    const size_t equals = name.find('=');
    const bool inlineValue = equals != std::string::npos;
    if (inlineValue) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
    }
    if (name == "--help") {
        parsed->Help = true;
        return "";
    }
    const OptionRule* rule = FindOption(known, name);
    if (rule == nullptr) return "unknown option " + name;
    if (!rule->TakesValue) {
        if (inlineValue) return name + " takes no value";
        parsed->Values[name] = "";
        return "";
    }
    if (!inlineValue) {
        if (*at + 1 >= args.size()) return name + " needs a value";
        *at += 1;
        value = args[*at];
    }
    parsed->Values[name] = value;
    return "";
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& known,
                           ParsedArguments* parsed) {
    bool optionsEnded = false;
    for (size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h") {
                parsed->Help = true;
                continue;
            }
            if (arg.compare(0, 2, "--") != 0) return "unknown option " + arg;
            std::string error = TakeOption(args, &at, known, parsed);
            if (!error.empty()) return error;
        } else {
            parsed->Files.push_back(arg);
        }
    }
    return "";
}

bool HasOption(const ParsedArguments& parsed, const std::string& name) { return parsed.Values.count(name) != 0; }

std::string ParseNumber(const std::string& option, const std::string& text, int64_t low, int64_t high,
                        int64_t* value) {
    const std::string wanted = option + " needs a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not \"" + text + "\"";
    if (text.empty() || text.size() > 18) return wanted;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return wanted;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return wanted;
    *value = number;
    return "";
}

std::string ParseByteCount(const std::string& option, const std::string& text, int64_t* value) {
    std::string digits = text;
    int shift = 0;
    if (!digits.empty()) {
        const char unit = digits.back();
        if (unit == 'K' || unit == 'k') shift = 10;
        if (unit == 'M' || unit == 'm') shift = 20;
        if (unit == 'G' || unit == 'g') shift = 30;
        if (shift != 0) digits.pop_back();
    }
    const int64_t limit = (int64_t{1} << 40) >> shift;
    int64_t number = 0;
    std::string error = ParseNumber(option, digits, 1, limit, &number);
    if (!error.empty()) return option + " needs a byte count such as 65536, 512K or 64M, not \"" + text + "\"";
    *value = number << shift;
    return "";
}

std::string ParseWindow(const std::string& text, uint32_t corners[4]) {
    std::string rest = text;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        const bool last = i == 3;
        if (last != (comma == std::string::npos)) return "--window needs X0,Y0,X1,Y1, not \"" + text + "\"";
        int64_t number = 0;
        std::string error = ParseNumber("--window", rest.substr(0, comma), 0, UINT32_MAX, &number);
        if (!error.empty()) return error;
        corners[i] = static_cast<uint32_t>(number);
        rest = last ? "" : rest.substr(comma + 1);
    }
    if (corners[2] < corners[0] || corners[3] < corners[1]) {
        return "--window needs X1 >= X0 and Y1 >= Y0, not \"" + text + "\"";
    }
    return "";
}
