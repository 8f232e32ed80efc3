#include "script/MathEval.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace qv;

namespace {

// An expected outcome: the text, and for "Error" whether it is a syntax error.
struct TCase {
    const char* Expression;
    const char* Text;
    bool Syntax = false;
};

void ExpectCases(std::initializer_list<TCase> cases, int decimals = -1, char separator = '.') {
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("expression '") + c.Expression + "'");
        const TExpressionResult r = EvaluateExpression(c.Expression, decimals, separator);
        EXPECT_EQ(r.Text, c.Text);
        EXPECT_EQ(r.SyntaxError, c.Syntax);
    }
}

constexpr bool kSyntax = true;

std::string Nested(int pairs, const std::string& inner) {
    return std::string(static_cast<size_t>(pairs), '(') + inner +
           std::string(static_cast<size_t>(pairs), ')');
}

std::string Chain(int operands, const std::string& operand, const std::string& op) {
    std::string out = operand;
    for (int i = 1; i < operands; ++i)
        out += op + operand;
    return out;
}

} // namespace

TEST(MathEval, PrecedenceAndAssociativity) {
    ExpectCases({
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"10-4-3", "3"},
        {"100/10/5", "2"},
        {"2-3+4", "3"},
        {"2^3^2", "512"}, // to the right
        {"2*3^2", "18"},
        {"2^-1", "0.5"},
        {"2*7&3", "2"}, // & sits with * and / and groups to the left
        {"7&3*2", "2"},
        {"2*-3", "-6"},
        {"-2*3", "-6"},
        {"2--1", "3"},
        {"-(3^2)", "-9"},
        {"+5", "5"},
        {"+-5", "-5"},
        {" 2 +  3 ", "5"},
    });
}

TEST(MathEval, ModulusTruncatesAndKeepsTheLeftSign) {
    ExpectCases({
        {"7&3", "1"},
        {"-7&3", "-1"},
        {"7&-3", "1"},
        {"7.9&3", "1"},
        {"-7.9&3.9", "-1"},
        {"-6&3", "0"},
        {"1E25&7", "3"}, // far beyond 64-bit integers (and exact: 5^25 < 2^64)
        {"5&0.5", "Error"},
    });
}

TEST(MathEval, NumericFailuresAreNotSyntaxErrors) {
    ExpectCases({
        {"1/0", "Error"},
        {"1/(2-2)", "Error"},
        {"SQRT(-1)", "Error"},
        {"LN(0)", "Error"},
        {"LN(-1)", "Error"},
        {"0^2", "Error"},
        {"-2^2", "Error"}, // the base is -2
        {"1E", "Error"},
        {"1E+", "Error"},
        {"1E-*2", "Error"},
        {"1E4933", "Error"},        // beyond the largest extended value
        {"1E4000*1E4000", "Error"}, // an overflowing result
        {"EXP(100000)", "Error"},
        {"SQR(1E3000)", "Error"},
        {"2^1E10", "Error"},
    });
    // An overflow is caught where it happens, not left as an infinity.
    EXPECT_EQ(ComputeExpression("1E4000*1E4000").Error, TMathError::kNumeric);
    EXPECT_EQ(ComputeExpression("EXP(1E5)-EXP(1E5)").Error, TMathError::kNumeric);
}

TEST(MathEval, SyntaxErrors) {
    ExpectCases({
        {"", "Error", kSyntax},
        {"   ", "Error", kSyntax},
        {"1/", "Error", kSyntax},
        {"(1", "Error", kSyntax},
        {"1)", "Error", kSyntax},
        {"()", "Error", kSyntax},
        {"--2", "Error", kSyntax},
        {"2*+3", "Error", kSyntax},
        {"5 6", "Error", kSyntax},
        {"1.2.3", "Error", kSyntax}, // "1.2" then ".3"
        {".", "Error", kSyntax},
        {"1+.", "Error", kSyntax},
        {"+", "Error", kSyntax},
        {" +5", "Error", kSyntax}, // only a plus that begins the text is unary
        {"ABSX(1)", "Error", kSyntax},
        {"SIN 1", "Error", kSyntax},
        {"SQRT", "Error", kSyntax},
        {"ABS()", "Error", kSyntax},
        {"X", "Error", kSyntax},
        {"2\t+1", "Error", kSyntax}, // only spaces are skipped
        {"2%3", "Error", kSyntax},
        {"1,5", "Error", kSyntax},     // not the separator here
        {"1E12345", "Error", kSyntax}, // four exponent digits, then a second number
        {"2^", "Error", kSyntax},
        // A syntax error after a numeric failure is still reported as syntax.
        {"1/0 5", "Error", kSyntax},
        {"1E 5", "Error", kSyntax},
    });
}

TEST(MathEval, Functions) {
    ExpectCases({
        {"ROUND(2.5)", "2"},
        {"ROUND(3.5)", "4"},
        {"ROUND(-2.5)", "-2"},
        {"ROUND(-2.6)", "-3"},
        {"TRUNC(-2.7)", "-2"},
        {"FRAC(-2.7)", "-0.7"},
        {"FRAC(5)", "0"},
        {"SQR(3)", "9"},
        {"abs(-3)", "3"},
        {"Sqrt(16)", "4"},
        {"SQRT(0)", "0"},
        {"EXP(0)", "1"},
        {"LN(EXP(1))", "1"},
        {"SIN(0)", "0"},
        {"COS(0)", "1"},
        {"ATAN(1)*4", "3.14159265358979324"},
        {"EXP(1)", "2.71828182845904524"},
        {"SQR(-3)+ABS(-1)*ROUND(0.4)", "9"},
        {"-ABS(-2)", "-2"},
    });
}

// Every name matching where the scan stands is consumed in table order; the
// last one consumed is the function.
TEST(MathEval, FunctionNamesLastMatchDecides) {
    ExpectCases({
        {"SQRT(16)", "4"}, // SQRT is consumed before SQR is tried
        {"SQR(16)", "256"},
        {"ABSSQR(-3)", "9"}, // ABS, then SQR
        {"EXPLN(1)", "0"},   // EXP, then LN
        {"ABSCOS(0)", "1"},
        {"LNEXP(1)", "Error", kSyntax}, // LN comes after EXP in the table: two functions
        {"SQRSQRT(4)", "Error", kSyntax},
    });
}

// The stack holds 20 entries: a number inside 17 pairs of parentheses needs
// exactly that many, and so does a negated one; a function call takes two
// more; a right-associative power chain grows by two per "^"; left-associative
// chains do not grow at all.
TEST(MathEval, StackDepthLimit) {
    ExpectCases({
        {Nested(17, "5").c_str(), "5"},
        {Nested(18, "5").c_str(), "Error", kSyntax},
        {Nested(17, "-5").c_str(), "-5"},
        {Nested(18, "-5").c_str(), "Error", kSyntax},
        {Nested(15, "ABS(5)").c_str(), "5"},
        {Nested(16, "ABS(5)").c_str(), "Error", kSyntax},
        {Chain(10, "1", "^").c_str(), "1"},
        {Chain(11, "1", "^").c_str(), "Error", kSyntax},
        {Chain(5000, "1", "+").c_str(), "5000"},
        {Chain(16383, "2", "*").c_str(), "5.94865747678615883E4931"},
        {Chain(16384, "2", "*").c_str(), "Error"}, // 2^16384 overflows
    });
}

TEST(MathEval, NumberForms) {
    ExpectCases({
        {".5*2", "1"},
        {".5+1", "1.5"},
        {"1.", "1"},
        {"007", "7"},
        {"1E3", "1000"},
        {"1e3", "1000"},
        {"1E+3", "1000"},
        {"1E-3", "0.001"},
        {"2.5E-1", "0.25"},
        {"1.E2", "100"},
        {".5E1", "5"},
        {"1E0000", "1"},
        {"0.000E9999", "0"},
        {"12345678901234567890123", "1.23456789012345679E22"},
        {"0.000000000000000000000000000001", "1E-30"},
        {"1E4932", "1E4932"},
    });
}

// Number texts convert to the nearest extended value: the fast path for up
// to 19 digits and small powers of ten, strtold for the rest.
TEST(MathEval, NumbersConvertCorrectlyRounded) {
    struct TNumber {
        const char* Text;
        long double Value;
    };
    const TNumber numbers[] = {
        {"0.1", 0.1L},
        {"0.3", 0.3L},
        {"123456789.123456789", 123456789.123456789L},
        {"9999999999999999999", 9999999999999999999.0L},
        {"18446744073709551615", 18446744073709551615.0L},
        {"1.7976931348623157E308", 1.7976931348623157E308L},
        {"3.3E-27", 3.3E-27L},
        {"3.3E-28", 3.3E-28L},
        {"4.9E27", 4.9E27L},
        {"4.9E28", 4.9E28L},
        {"1E-4940", 1E-4940L}, // subnormal
        {"1E-5000", 0.0L},
        {"0.000000000000000000000000000000000123", 1.23E-34L},
    };
    for (const TNumber& n : numbers) {
        SCOPED_TRACE(n.Text);
        const TMathValue v = ComputeExpression(n.Text);
        EXPECT_EQ(v.Error, TMathError::kNone);
        EXPECT_EQ(v.Value, n.Value);
    }
}

TEST(MathEval, GeneralFormat) {
    ExpectCases({
        {"10/3", "3.33333333333333333"},
        {"2/3", "0.666666666666666667"},
        {"0.1+0.2", "0.3"},
        {"-0", "0"},
        {"999999999999999999", "999999999999999999"},
        {"999999999999999999.4", "999999999999999999"},
        {"999999999999999999.6", "1E18"}, // 19 integer digits once rounded
        {"1E18", "1E18"},
        {"-1.5E20", "-1.5E20"},
        {"123456789012345678901", "1.23456789012345679E20"},
        {"0.00001", "0.00001"},
        {"0.0000123", "0.0000123"},
        {"0.0000099999999999999999999", "0.00001"},
        {"0.000001", "1E-6"},
        {"-1.5E-7", "-1.5E-7"},
        {"1/3E4000", "3.33333333333333333E-4001"},
    });
}

// The general format's 18 digits against printf's rounding of the exact
// binary value, over a wide spread of magnitudes (inside and outside the
// range the evaluator expands itself) and over values exactly halfway at the
// 18th digit, which go to the even neighbour. Two different 18-digit
// decimals never read back as the same extended value, so comparing the
// values read back compares the digits.
TEST(MathEval, GeneralDigitsMatchExactRounding) {
    std::mt19937_64 rng(20231);
    int mismatches = 0;
    auto check = [&](long double v) {
        char reference[48];
        std::snprintf(reference, sizeof reference, "%.17Le", v);
        const std::string ours = FormatMathValue(v, -1);
        if (std::strtold(ours.c_str(), nullptr) != std::strtold(reference, nullptr) &&
            ++mismatches <= 5)
            ADD_FAILURE() << "got " << ours << ", printf gives " << reference;
    };
    for (int i = 0; i < 100000; ++i) {
        const uint64_t m = rng() >> (rng() % 64) | 1;
        const int e = static_cast<int>(rng() % 220) - 150;
        check((rng() & 1 ? -1 : 1) * std::ldexp(static_cast<long double>(m), e));
    }
    for (int i = 0; i < 20000; ++i) {
        // A 19-digit integer ending in 5, and an 18-digit one plus a half.
        const uint64_t n19 = 1000000000000000000u + rng() % 8000000000000000000u;
        check(static_cast<long double>(n19 - n19 % 10 + 5));
        const uint64_t n18 = 100000000000000000u + rng() % 44000000000000000u;
        check(static_cast<long double>(n18) + 0.5L);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(FormatMathValue(999999999999999999.5L, -1), "1E18");
    EXPECT_EQ(FormatMathValue(1000000000000000005.0L, -1), "1E18");
    EXPECT_EQ(FormatMathValue(1000000000000000015.0L, -1), "1.00000000000000002E18");
}

TEST(MathEval, FixedFormat) {
    ExpectCases({{"10/3", "3.33"},
                 {"2/3", "0.67"},
                 {"0.125", "0.12"}, // halfway: to the even digit
                 {"0.375", "0.38"},
                 {"-0.001", "0.00"}, // no negative zero
                 {"-1.5", "-1.50"},
                 {"1E20", "100000000000000000000.00"},
                 {"1E-20", "0.00"},
                 {"1/0", "Error"}},
                2);
    ExpectCases({{"2/3", "1"}, {"5/2", "2"}, {"7/2", "4"}, {"1E25", "10000000000000000000000000"}},
                0);
    ExpectCases({{"1/3", "0.333333333333333333"}, {"1", "1.000000000000000000"}}, 18);
    ExpectCases({{"1/3", "0.333333333333333333"}}, 25); // at most 18 decimals
    ExpectCases({{"10/4", "2.5000"}}, 4);
}

TEST(MathEval, CommaAsDecimalSeparator) {
    ExpectCases({{"1,5+1", "2,5"},
                 {"1.5+1", "2,5"},
                 {"ROUND(2,5)", "2"},
                 {",5*3", "1,5"},
                 {"1,5E20", "1,5E20"},
                 {"1,5E-7", "1,5E-7"},
                 {"1,2,3", "Error", kSyntax},
                 {"1,2.3", "Error", kSyntax}},
                -1, ',');
    ExpectCases({{"10/3", "3,33"}, {"1,5", "1,50"}}, 2, ',');
    ExpectCases({{"2,5", "2"}}, 0, ',');
}

// The evaluation always rounds to nearest, whatever the caller set, and the
// caller's mode survives it.
TEST(MathEval, RoundingModeIsNearestAndRestored) {
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    const TExpressionResult third = EvaluateExpression("1/3", -1);
    const TExpressionResult round = EvaluateExpression("ROUND(2.5)", -1);
    const TExpressionResult fixed = EvaluateExpression("2/3", 0);
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(third.Text, "0.333333333333333333");
    EXPECT_EQ(round.Text, "2");
    EXPECT_EQ(fixed.Text, "1");
    EXPECT_EQ(after, FE_UPWARD);
}

TEST(MathEval, FormatMathValueAlone) {
    EXPECT_EQ(FormatMathValue(-0.0L, -1), "0");
    EXPECT_EQ(FormatMathValue(1.5L, 3, ','), "1,500");
    EXPECT_EQ(FormatMathValue(1e300L, -1), "1E300");
}

TEST(MathEval, IntegerFormulasTakeOnlyWholeNumberArithmetic) {
    struct TCase {
        const char* Text;
        bool Compiles;
        int64_t Result; // with reference k read as k + 3
    };
    const TCase cases[] = {
        {"[i]+1", true, 4},
        {" [a] * 2 - [b]+10 ", true, 12},
        {"2+3*4-1", true, 13},
        {"10-3-2", true, 5},
        {"999999999999999999*[x]", true, 2999999999999999997},
        {"9999999999999999999+1", false, 0}, // 19 digits
        {"44444444444444444444444444444444444444444[i]", false, 0},
        {"-[i]", false, 0},
        {"+[i]", false, 0},
        {"[i]/2", false, 0},
        {"([i]+1)", false, 0},
        {"2.5+[i]", false, 0},
        {"1E3", false, 0},
        {"[i]2", false, 0},
        {"[i][j]", false, 0},
        {"[a[b]]+1", false, 0},
        {"[]+1", false, 0},
        {"[i", false, 0},
        {"", false, 0},
        {"1+", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TIntegerFormula formula;
        ASSERT_EQ(CompileIntegerFormula(c.Text, formula), c.Compiles);
        if (!c.Compiles)
            continue;
        std::vector<int64_t> values;
        for (int k = 0; k < formula.References; ++k)
            values.push_back(k + 3);
        int64_t result = 0;
        ASSERT_TRUE(RunIntegerFormula(formula, values, result));
        EXPECT_EQ(result, c.Result);
    }
    // Overflow is refused, not wrapped.
    TIntegerFormula square;
    ASSERT_TRUE(CompileIntegerFormula("[a]*[a]", square));
    const int64_t big[] = {4'000'000'000, 4'000'000'000};
    int64_t result = 0;
    EXPECT_FALSE(RunIntegerFormula(square, big, result));
    EXPECT_FALSE(RunIntegerFormula(square, std::span(big, 1), result)); // a value missing
}
