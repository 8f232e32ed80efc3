// The expression evaluator behind the Math command and the Number and Mixed
// parameters: numbers, + - * / ^ &, parentheses and eleven functions,
// computed in extended precision while an LR parser reduces, and the result
// written as text.
//
// Variables are substituted before an expression gets here, so the text holds
// nothing but numbers, operators, parentheses and function names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Callers pass the program's decimal separator, FormatSettings()'s:
// expressions accept it beside ".", and results are written with it.
inline constexpr char kDefaultDecimalSeparator = '.';

// The largest number of decimals a fixed-point result gets.
inline constexpr int kMaxDecimals = 18;

enum class TMathError : uint8_t {
    kNone,
    kNumeric, // a number that cannot be converted, a zero divisor, an argument out of range
    kSyntax,  // an unexpected or bad token, or nesting deeper than the parser's stack
};

struct TMathValue {
    long double Value = 0; // meaningful only without an error
    TMathError Error = TMathError::kNone;
};

struct TExpressionResult {
    std::string Text;         // the formatted value, or "Error"
    bool SyntaxError = false; // set only when the expression is malformed
};

// Evaluates `text` and formats the value: with `decimals` below 0 in the
// general format (up to 18 significant digits), otherwise with exactly that
// many decimals (at most 18). Any failure gives "Error"; SyntaxError tells a
// malformed expression from a numeric failure.
TExpressionResult EvaluateExpression(std::string_view text, int decimals,
                                     char decimalSeparator = kDefaultDecimalSeparator);

// The value alone. When both a numeric failure and a syntax error occur the
// error is Syntax.
TMathValue ComputeExpression(std::string_view text,
                             char decimalSeparator = kDefaultDecimalSeparator);

// The text EvaluateExpression gives for a value computed without error.
std::string FormatMathValue(long double value, int decimals,
                            char decimalSeparator = kDefaultDecimalSeparator);

// Counting and summing in loops ("[i]+1", "[a]*2-[b]") is integer work the
// text evaluator would do the long way: such an expression is compiled once
// into steps over whole numbers. It covers integer literals of up to 18
// digits and plain references joined by +, - and *, with blanks between;
// for operands of up to 18 digits and no overflow, it computes exactly what
// the text evaluator computes from the substituted text.
struct TIntegerFormula {
    enum TOp : uint8_t { kLiteral, kReference, kAdd, kSubtract, kMultiply };
    struct TStep {
        TOp Op;
        int64_t Value; // the literal, or which reference (from 0, in text order)
    };
    std::vector<TStep> Steps; // postfix order
    int References = 0;
};

// False when `text` is not of that shape.
bool CompileIntegerFormula(std::string_view text, TIntegerFormula& out);
// False on overflow; `references` holds the values of the references.
bool RunIntegerFormula(const TIntegerFormula& formula, std::span<const int64_t> references,
                       int64_t& result);
// A variable's value as such an operand: 1 to 18 digits and nothing else
// (an empty value counts as 0, as a Number parameter substitutes it).
bool ReadFormulaOperand(std::string_view text, int64_t& value);

} // namespace qv
