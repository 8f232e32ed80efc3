// Evaluates arbitrary bytes as a math expression.
//
// Input: one option byte, then the expression. The option byte modulo 22
// gives the decimals (-1 for the general format up to 20, beyond the
// largest allowed); the byte divided by 22 picks the rounding mode the caller
// has set, which must neither change a result nor be lost.
//
// Each expression is evaluated with "." and with "," as the decimal
// separator. A result is "Error" or a number that evaluates to itself, and
// general-format digits agree with printf's. An expression the integer
// formula compiler takes computes the same there, its references read as
// small numbers.
#include "FuzzCheck.h"
#include "script/MathEval.h"

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace qv;

namespace {

using qvfuzz::Check;

const int kCallerModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// [-]digits[,digits][E[-]digits], with `separator` for the comma.
bool IsNumberText(std::string_view text, char separator) {
    size_t i = 0;
    auto digits = [&] {
        size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (!digits())
        return false;
    if (i < text.size() && text[i] == separator) {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && text[i] == 'E') {
        ++i;
        if (i < text.size() && text[i] == '-')
            ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

TExpressionResult EvaluateChecked(std::string_view text, int decimals, char separator, int mode) {
    Check(std::fesetround(mode) == 0);
    TExpressionResult r = EvaluateExpression(text, decimals, separator);
    Check(std::fegetround() == mode);
    Check(std::fesetround(FE_TONEAREST) == 0);

    if (r.Text == "Error")
        return r;
    Check(!r.SyntaxError);
    Check(IsNumberText(r.Text, separator));
    // A result reads back as the same value: 18 digits survive the trip
    // through a 64-bit mantissa, and fixed decimals are exact.
    const TExpressionResult again = EvaluateExpression(r.Text, decimals, separator);
    Check(!again.SyntaxError && again.Text == r.Text);
    return r;
}

void CheckIntegerFormula(std::string_view text, int decimals) {
    TIntegerFormula formula;
    if (!CompileIntegerFormula(text, formula))
        return;
    // Reference k reads as k + 3; the text evaluator sees those digits.
    std::string substituted;
    std::vector<int64_t> values;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[') {
            substituted += text[i];
            continue;
        }
        values.push_back(static_cast<int64_t>(values.size()) + 3);
        substituted += std::to_string(values.back());
        i = text.find(']', i);
    }
    Check(values.size() == static_cast<size_t>(formula.References));
    int64_t result = 0;
    if (!RunIntegerFormula(formula, values, result) || result <= -1'000'000'000'000'000'000 ||
        result >= 1'000'000'000'000'000'000)
        return;
    Check(EvaluateExpression(substituted, decimals).Text ==
          FormatMathValue(static_cast<long double>(result), decimals));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int decimals = data[0] % 22 - 1;
    const int mode = kCallerModes[data[0] / 22 % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const TExpressionResult dot = EvaluateChecked(text, decimals, '.', mode);
    const TExpressionResult comma = EvaluateChecked(text, decimals, ',', mode);

    // The value alone agrees with the text.
    const TMathValue value = ComputeExpression(text);
    Check((value.Error == TMathError::kSyntax) == dot.SyntaxError);
    if (value.Error == TMathError::kNone)
        Check(FormatMathValue(value.Value, decimals) == dot.Text);
    else
        Check(dot.Text == "Error");

    // The general format's 18 digits are printf's exact rounding: two
    // different 18-digit decimals never read back as the same value.
    if (value.Error == TMathError::kNone) {
        char reference[48];
        std::snprintf(reference, sizeof reference, "%.17Le", value.Value);
        const std::string general = FormatMathValue(value.Value, -1);
        Check(std::strtold(general.c_str(), nullptr) == std::strtold(reference, nullptr));
    }

    CheckIntegerFormula(text, decimals);

    // Without a comma in the text the separator only changes how the result
    // is written.
    if (text.find(',') == std::string_view::npos) {
        std::string written = dot.Text;
        for (char& c : written)
            if (c == '.')
                c = ',';
        Check(comma.Text == written && comma.SyntaxError == dot.SyntaxError);
    }
    return 0;
}
