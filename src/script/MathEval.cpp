#include "script/MathEval.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <locale.h>

namespace qv {

static_assert(std::numeric_limits<long double>::digits >= 64,
              "expressions are computed with a 64-bit mantissa");

namespace {

constexpr const char* kErrorText = "Error";

// Significant digits of the general format; also the most a 64-bit mantissa
// gives back unchanged after a trip through decimal text.
constexpr int kGeneralDigits = 18;

// ---------------------------------------------------------------------------
// Tokens

enum TTokenKind : uint8_t {
    kTokPlus = 0,
    kTokMinus = 1,
    kTokTimes = 2,
    kTokDivide = 3,
    kTokPower = 4,
    kTokLeftParen = 5,
    kTokRightParen = 6,
    kTokNumber = 7,
    kTokFunction = 9,
    kTokEnd = 10,
    kTokBad = 11,
    kTokModulus = 12,
    kTokenKinds = 13,
};

enum TFunctionId : uint8_t {
    kFnAbs = 1,
    kFnAtan,
    kFnCos,
    kFnExp,
    kFnLn,
    kFnRound,
    kFnSin,
    kFnSqrt,
    kFnSqr,
    kFnTrunc,
    kFnFrac,
};

// In identifier order; the order matters to ReadFunction.
constexpr std::string_view kFunctionNames[] = {"ABS", "ATAN", "COS", "EXP",   "LN",  "ROUND",
                                               "SIN", "SQRT", "SQR", "TRUNC", "FRAC"};

struct TToken {
    TTokenKind Kind = kTokEnd;
    uint8_t Function = 0;  // a TFunctionId for a function token
    long double Value = 0; // for a number token
};

// Powers of ten that a 64-bit mantissa holds exactly (5^27 < 2^64).
constexpr int kMaxExactPow10 = 27;
constexpr std::array<long double, kMaxExactPow10 + 1> kPow10 = [] {
    std::array<long double, kMaxExactPow10 + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxExactPow10; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

// Reads tokens from the expression as the parser sees it: upper-cased, the
// decimal separator read as ".", and a leading "+" preceded by a "0" (so the
// plus is binary). The text itself is never copied.
class TScanner {
public:
    TScanner(std::string_view text, char separator)
        : Text(text), Separator(static_cast<unsigned char>(separator)),
          LeadingZero(!text.empty() && text[0] == '+') {}

    // The next token; a number that cannot be converted sets `numeric`.
    TToken Next(bool& numeric) {
        if (LeadingZero) {
            LeadingZero = false;
            return {kTokNumber, 0, 0};
        }
        while (Char(Pos) == ' ')
            ++Pos;
        const int c = Char(Pos);
        if (c < 0)
            return {kTokEnd};
        if (IsDigit(c) || c == '.')
            return ReadNumber(numeric);
        if (c >= 'A' && c <= 'Z')
            return ReadFunction();
        ++Pos;
        switch (c) {
        case '+':
            return {kTokPlus};
        case '-':
            return {kTokMinus};
        case '*':
            return {kTokTimes};
        case '/':
            return {kTokDivide};
        case '^':
            return {kTokPower};
        case '(':
            return {kTokLeftParen};
        case ')':
            return {kTokRightParen};
        case '&':
            return {kTokModulus};
        default:
            return {kTokBad};
        }
    }

private:
    static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

    // The character at `i`, upper-cased and with the separator as "."; -1
    // past the end. Only ASCII letters are mapped: no other letter can be
    // part of a token.
    int Char(size_t i) const {
        if (i >= Text.size())
            return -1;
        int c = static_cast<unsigned char>(Text[i]);
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        return c == Separator ? '.' : c;
    }

    // Digits with at most one ".", then "E", an optional sign and at most
    // four exponent digits. Up to 19 significant digits with a power of ten
    // up to 27 convert with one correctly rounded operation, since mantissa
    // and power are both exact; anything longer goes to strtold.
    TToken ReadNumber(bool& numeric) {
        const size_t start = Pos;
        uint64_t mantissa = 0;
        int kept = 0;         // significant digits in `mantissa`
        int64_t exponent = 0; // of ten, applied to `mantissa`
        bool dot = false, anyDigit = false, dropped = false;
        for (;; ++Pos) {
            const int c = Char(Pos);
            if (c == '.' && !dot) {
                dot = true;
                continue;
            }
            if (!IsDigit(c))
                break;
            anyDigit = true;
            const unsigned d = static_cast<unsigned>(c - '0');
            if (kept < 19) {
                if (mantissa != 0 || d != 0) {
                    mantissa = mantissa * 10 + d;
                    ++kept;
                }
                if (dot)
                    --exponent;
            } else {
                dropped |= d != 0;
                if (!dot)
                    ++exponent;
            }
        }
        if (!anyDigit)
            return {kTokBad};

        bool complete = true;
        if (Char(Pos) == 'E') {
            ++Pos;
            int sign = 1;
            if (Char(Pos) == '+' || Char(Pos) == '-')
                sign = Char(Pos++) == '-' ? -1 : 1;
            int written = 0, value = 0;
            for (; written < 4 && IsDigit(Char(Pos)); ++written)
                value = value * 10 + (Char(Pos++) - '0');
            complete = written > 0;
            exponent += sign * value;
        }

        TToken token{kTokNumber};
        if (!complete) {
            numeric = true; // "1E", "1E+"
        } else if (mantissa == 0) {
            token.Value = 0;
        } else if (!dropped && exponent >= -kMaxExactPow10 && exponent <= kMaxExactPow10) {
            const long double m = static_cast<long double>(mantissa);
            token.Value = exponent >= 0 ? m * kPow10[exponent] : m / kPow10[-exponent];
        } else if (!Convert(start, token.Value)) {
            numeric = true;
        }
        return token;
    }

    // The slow path for long or far-out numbers; overflow cannot be
    // converted, while a value too small becomes zero or subnormal.
    bool Convert(size_t start, long double& value) const {
        std::string number;
        number.reserve(Pos - start);
        for (size_t i = start; i < Pos; ++i)
            number += static_cast<char>(Char(i));
        if (CLocale() == locale_t{})
            return false;
        char* end = nullptr;
        value = strtold_l(number.c_str(), &end, CLocale());
        return end == number.c_str() + number.size() && std::isfinite(value);
    }

    // Every name that matches where the scan stands is consumed in table
    // order, so the last match decides: in "SQRT(" SQRT is consumed before
    // SQR is tried, and "ABSSQR(" is SQR.
    TToken ReadFunction() {
        uint8_t id = 0;
        for (size_t f = 0; f < std::size(kFunctionNames); ++f) {
            const std::string_view name = kFunctionNames[f];
            size_t i = 0;
            while (i < name.size() && Char(Pos + i) == name[i])
                ++i;
            if (i == name.size()) {
                Pos += i;
                id = static_cast<uint8_t>(f + 1);
            }
        }
        if (id == 0) {
            ++Pos;
            return {kTokBad};
        }
        return {kTokFunction, id};
    }

    std::string_view Text;
    size_t Pos = 0;
    int Separator;
    bool LeadingZero;
};

// ---------------------------------------------------------------------------
// The parser tables

enum TNonterminal : uint8_t { kNtE, kNtT, kNtX, kNtY, kNtZ, kNtW, kNonterminals };

enum TActionKind : uint8_t { kActError, kActShift, kActReduce, kActAccept };

// A reduction carries its production's left side and length, which saves
// the parser a lookup on every step.
struct TAction {
    TActionKind Kind = kActError;
    uint8_t Arg = 0; // the state to shift to, or the production to reduce by
    TNonterminal Left = kNtE;
    uint8_t Length = 0;
};

constexpr int kStates = 32;
constexpr int kStackLimit = 20;
constexpr uint8_t kNoState = 0xFF;

struct TProduction {
    TNonterminal Left = kNtE;
    uint8_t Length = 0; // entries popped: the symbols on the right
};

// Indexed by production number:
//  1 E → E + T     2 E → E - T     3 E → T
//  4 T → T * X     5 T → T / X     6 T → X
//  7 X → Y ^ X     8 X → Y
//  9 Y → - Z      10 Y → Z
// 12 Z → W
// 14 W → ( E )    15 W → number   16 W → function ( E )   32 W → T & X
constexpr std::array<TProduction, 33> kProductions = [] {
    std::array<TProduction, 33> p{};
    p[1] = {kNtE, 3};
    p[2] = {kNtE, 3};
    p[3] = {kNtE, 1};
    p[4] = {kNtT, 3};
    p[5] = {kNtT, 3};
    p[6] = {kNtT, 1};
    p[7] = {kNtX, 3};
    p[8] = {kNtX, 1};
    p[9] = {kNtY, 2};
    p[10] = {kNtY, 1};
    p[12] = {kNtZ, 1};
    p[14] = {kNtW, 3};
    p[15] = {kNtW, 1};
    p[16] = {kNtW, 4};
    p[32] = {kNtW, 3};
    return p;
}();

using TActionTable = std::array<std::array<TAction, kTokenKinds>, kStates>;

constexpr TActionTable kActions = [] {
    TActionTable t{};
    auto shift = [&t](int state, TTokenKind token, int target) {
        t[state][token] = {kActShift, static_cast<uint8_t>(target)};
    };
    // A default reduction: set before the shifts of the same state.
    auto reduce = [&t](int state, int production) {
        for (TAction& a : t[state])
            a = {kActReduce, static_cast<uint8_t>(production), kProductions[production].Left,
                 kProductions[production].Length};
    };
    // Where an operand may begin.
    for (int s : {0, 9, 12, 13, 14, 15, 16, 20, 30}) {
        shift(s, kTokNumber, 10);
        shift(s, kTokFunction, 11);
        shift(s, kTokMinus, 5);
        shift(s, kTokLeftParen, 9);
    }
    t[1][kTokEnd] = {kActAccept};
    shift(1, kTokPlus, 12);
    shift(1, kTokMinus, 13);
    for (auto [state, production] : {std::pair{2, 3}, {21, 1}, {22, 2}}) {
        reduce(state, production);
        shift(state, kTokTimes, 14);
        shift(state, kTokDivide, 15);
        shift(state, kTokModulus, 30);
    }
    reduce(3, 6);
    reduce(4, 8);
    shift(4, kTokPower, 16);
    shift(5, kTokNumber, 10);
    shift(5, kTokFunction, 11);
    shift(5, kTokLeftParen, 9);
    reduce(6, 10);
    reduce(8, 12);
    reduce(10, 15);
    shift(11, kTokLeftParen, 20);
    reduce(17, 9);
    shift(19, kTokPlus, 12);
    shift(19, kTokMinus, 13);
    shift(19, kTokRightParen, 27);
    reduce(23, 4);
    reduce(24, 5);
    reduce(25, 7);
    reduce(27, 14);
    shift(28, kTokPlus, 12);
    shift(28, kTokMinus, 13);
    shift(28, kTokRightParen, 29);
    reduce(29, 16);
    reduce(31, 32);
    return t;
}();

using TGotoTable = std::array<std::array<uint8_t, kNonterminals>, kStates>;

constexpr TGotoTable kGotos = [] {
    TGotoTable g{};
    for (auto& row : g)
        row.fill(kNoState);
    auto set = [&g](TNonterminal left, std::initializer_list<int> from, int to) {
        for (int s : from)
            g[s][left] = static_cast<uint8_t>(to);
    };
    set(kNtE, {0}, 1);
    set(kNtE, {9}, 19);
    set(kNtE, {20}, 28);
    set(kNtT, {0, 9, 20}, 2);
    set(kNtT, {12}, 21);
    set(kNtT, {13}, 22);
    set(kNtX, {0, 9, 12, 13, 20}, 3);
    set(kNtX, {14}, 23);
    set(kNtX, {15}, 24);
    set(kNtX, {16}, 25);
    set(kNtX, {30}, 31);
    set(kNtY, {0, 9, 12, 13, 14, 15, 16, 20, 30}, 4);
    set(kNtZ, {0, 9, 12, 13, 14, 15, 16, 20, 30}, 6);
    set(kNtZ, {5}, 17);
    set(kNtW, {0, 5, 9, 12, 13, 14, 15, 16, 20, 30}, 8);
    return g;
}();

// Where a run of single-symbol reductions ends: the state that a reduction
// to `left` over state `below` leads to once every further single-symbol
// reduction for the lookahead has been taken (kNoState on a dead end).
// These chains (number → W → Z → Y → X → T → E) are most of the steps.
using TChainTable =
    std::array<std::array<std::array<uint8_t, kTokenKinds>, kNonterminals>, kStates>;

constexpr TChainTable kChains = [] {
    TChainTable c{};
    for (int below = 0; below < kStates; ++below)
        for (int left = 0; left < kNonterminals; ++left)
            for (int token = 0; token < kTokenKinds; ++token) {
                uint8_t state = kGotos[below][left];
                while (state != kNoState) {
                    const TAction step = kActions[state][token];
                    if (step.Kind != kActReduce || step.Length != 1)
                        break;
                    state = kGotos[below][step.Left];
                }
                c[below][left][token] = state;
            }
    return c;
}();

// ---------------------------------------------------------------------------
// Evaluation

// Left uninitialised: only pushed entries are read.
struct TStackEntry {
    long double Value;
    uint8_t State;
    uint8_t Function;
};

long double ApplyFunction(uint8_t id, long double x, bool& numeric) {
    switch (id) {
    case kFnAbs:
        return std::fabs(x);
    case kFnAtan:
        return std::atan(x);
    case kFnCos:
        return std::cos(x);
    case kFnExp:
        return std::exp(x);
    case kFnLn:
        if (x <= 0)
            break;
        return std::log(x);
    case kFnRound:
        // Halves go to even in the mode set for the evaluation; rint is
        // nearbyint without saving the environment around it.
        return std::rint(x);
    case kFnSin:
        return std::sin(x);
    case kFnSqrt:
        if (x < 0)
            break;
        return std::sqrt(x);
    case kFnSqr:
        return x * x;
    case kFnTrunc:
        return std::trunc(x);
    case kFnFrac:
        return x - std::trunc(x);
    }
    numeric = true;
    return 0;
}

// The value of a production of two or more symbols from the entries of its
// right side. A result that overflows is a numeric failure, so no infinity or
// NaN ever reaches the formatting.
long double ReduceValue(int production, const TStackEntry* rhs, bool& numeric) {
    long double v = 0;
    switch (production) {
    case 1:
        v = rhs[0].Value + rhs[2].Value;
        break;
    case 2:
        v = rhs[0].Value - rhs[2].Value;
        break;
    case 4:
        v = rhs[0].Value * rhs[2].Value;
        break;
    case 5:
        if (rhs[2].Value == 0) {
            numeric = true;
            return 0;
        }
        v = rhs[0].Value / rhs[2].Value;
        break;
    case 7:
        // Only a positive base has a power (it is e to the exponent times the
        // base's logarithm). powl computes that value without the rounding of
        // the logarithm, so exact powers such as 2^9 come out exact on every
        // C library.
        if (rhs[0].Value <= 0) {
            numeric = true;
            return 0;
        }
        v = std::pow(rhs[0].Value, rhs[2].Value);
        break;
    case 9:
        v = -rhs[1].Value;
        break;
    case 14:
        v = rhs[1].Value;
        break;
    case 16:
        v = ApplyFunction(rhs[0].Function, rhs[2].Value, numeric);
        break;
    case 32: {
        // Remainder of the truncated operands, with the sign of the left one;
        // fmod is exact at any magnitude.
        const long double divisor = std::trunc(rhs[2].Value);
        if (divisor == 0) {
            numeric = true;
            return 0;
        }
        v = std::fmod(std::trunc(rhs[0].Value), divisor);
        break;
    }
    }
    if (!std::isfinite(v)) {
        numeric = true;
        return 0;
    }
    return v;
}

// The LR parser: one token of lookahead, a stack of at most kStackLimit
// entries, values computed as productions are reduced. A syntax error ends
// the parse at once; a numeric failure is remembered while the parse goes
// on, so a malformed text is reported as such even after a zero divisor.
TMathValue Compute(std::string_view text, char separator) {
    TScanner scanner(text, separator);
    TStackEntry stack[kStackLimit];
    stack[0].State = 0;
    int depth = 1;
    bool numeric = false;
    TToken lookahead = scanner.Next(numeric);
    for (;;) {
        const TAction action = kActions[stack[depth - 1].State][lookahead.Kind];
        switch (action.Kind) {
        case kActShift:
            if (depth == kStackLimit)
                return {0, TMathError::kSyntax};
            stack[depth++] = {lookahead.Value, action.Arg, lookahead.Function};
            lookahead = scanner.Next(numeric);
            break;
        case kActReduce: {
            if (action.Length == 1) {
                // Most steps are single-symbol reductions, which pass the
                // value up unchanged; a run of them sits on the same entry
                // below, so only the top entry's state changes, once.
                const uint8_t below = stack[depth - 2].State;
                const uint8_t state = kChains[below][action.Left][lookahead.Kind];
                if (state == kNoState)
                    return {0, TMathError::kSyntax};
                stack[depth - 1].State = state;
                break;
            }
            const int base = depth - action.Length;
            const uint8_t next = kGotos[stack[base - 1].State][action.Left];
            if (next == kNoState)
                return {0, TMathError::kSyntax};
            stack[base] = {ReduceValue(action.Arg, &stack[base], numeric), next, 0};
            depth = base + 1;
            break;
        }
        case kActAccept:
            if (numeric)
                return {0, TMathError::kNumeric};
            return {stack[depth - 1].Value, TMathError::kNone};
        case kActError:
            return {0, TMathError::kSyntax};
        }
    }
}

// ---------------------------------------------------------------------------
// Formatting

__extension__ typedef unsigned __int128 u128;

// The first 18 significant digits of a finite, nonzero |value|, rounded
// half to even on the exact binary value, and the power of ten of the first
// digit: |value| ≈ d.ddd… × 10^Exponent.
struct TDigits {
    char Digit[kGeneralDigits];
    int Exponent;
};

// Exact decimal expansion for |value| = m × 2^e with a 64-bit m and
// -124 <= e <= 63 (about 4E-19 to 1.7E38): the integer part fits 128 bits,
// and the fraction, a numerator over 2^-e, takes a factor of ten without
// overflowing. False outside that range.
bool ExpandDigits(long double value, TDigits& out) {
    if constexpr (std::numeric_limits<long double>::digits != 64)
        return false;
    int e2 = 0;
    const long double f = std::frexp(std::fabs(value), &e2); // in [0.5, 1)
    const uint64_t m = static_cast<uint64_t>(std::ldexp(f, 64));
    const int e = e2 - 64;
    if (e > 63 || e < -124)
        return false;
    const int k = e < 0 ? -e : 0; // bits of fraction
    u128 integer = e >= 0 ? u128{m} << e : k >= 64 ? 0 : u128{m >> k};
    u128 fraction = k == 0 ? 0 : k >= 64 ? u128{m} : u128{m & ((uint64_t{1} << k) - 1)};

    // 18 digits and the one that decides the rounding; `sticky` says
    // whether anything beyond them is not zero.
    char d[kGeneralDigits + 1];
    int n = 0, exponent = -1;
    bool sticky = false;
    if (integer != 0) {
        char rev[40];
        int len = 0;
        if (integer >> 64 == 0) {
            for (uint64_t i = static_cast<uint64_t>(integer); i != 0; i /= 10)
                rev[len++] = static_cast<char>('0' + i % 10);
        } else {
            for (; integer != 0; integer /= 10)
                rev[len++] = static_cast<char>('0' + static_cast<int>(integer % 10));
        }
        exponent = len - 1;
        for (int i = len - 1; i >= 0; --i) {
            if (n <= kGeneralDigits)
                d[n++] = rev[i];
            else
                sticky |= rev[i] != '0';
        }
    }
    const u128 mask = (u128{1} << k) - 1;
    while (n <= kGeneralDigits && fraction != 0) {
        fraction *= 10;
        const int digit = static_cast<int>(fraction >> k);
        fraction &= mask;
        if (n == 0 && digit == 0) {
            --exponent;
            continue;
        }
        d[n++] = static_cast<char>('0' + digit);
    }
    sticky |= fraction != 0;
    while (n <= kGeneralDigits)
        d[n++] = '0';

    const int last = d[kGeneralDigits - 1] - '0', next = d[kGeneralDigits] - '0';
    if (next > 5 || (next == 5 && (sticky || last % 2 == 1))) {
        int i = kGeneralDigits - 1;
        while (i >= 0 && d[i] == '9')
            d[i--] = '0';
        if (i < 0) {
            d[0] = '1'; // 999…9 became 1000…0
            ++exponent;
        } else {
            ++d[i];
        }
    }
    std::copy(d, d + kGeneralDigits, out.Digit);
    out.Exponent = exponent;
    return true;
}

// The same from printf, for magnitudes beyond ExpandDigits; printf rounds
// the exact value too, halves to even in the mode set for the evaluation.
void PrintDigits(long double value, TDigits& out) {
    char sci[48];
    std::snprintf(sci, sizeof sci, "%.*Le", kGeneralDigits - 1, std::fabs(value));
    int n = 0;
    const char* p = sci;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            out.Digit[n++] = *p;
    out.Exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
}

// Plain decimals, or scientific notation ("1.5E20", "1E-6") once the integer
// part would need more than 18 digits or the magnitude is below 0.00001. The
// choice is made after rounding to 18 digits, so 0.0000099999999999999999999
// is "0.00001".
std::string FormatGeneral(long double value, char separator) {
    if (value == 0)
        return "0"; // negative zero too
    TDigits d;
    if (!ExpandDigits(value, d))
        PrintDigits(value, d);
    const char* digits = d.Digit;
    const int exponent = d.Exponent;
    int n = kGeneralDigits;
    while (n > 1 && digits[n - 1] == '0')
        --n;

    char out[64];
    int len = 0;
    if (value < 0)
        out[len++] = '-';
    if (exponent >= kGeneralDigits || exponent < -5) {
        out[len++] = digits[0];
        if (n > 1) {
            out[len++] = separator;
            for (int i = 1; i < n; ++i)
                out[len++] = digits[i];
        }
        len += std::snprintf(out + len, sizeof out - static_cast<size_t>(len), "E%d", exponent);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            out[len++] = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            out[len++] = separator;
            for (int i = exponent + 1; i < n; ++i)
                out[len++] = digits[i];
        }
    } else {
        out[len++] = '0';
        out[len++] = separator;
        for (int i = -1; i > exponent; --i)
            out[len++] = '0';
        for (int i = 0; i < n; ++i)
            out[len++] = digits[i];
    }
    return std::string(out, static_cast<size_t>(len));
}

// Exactly `decimals` decimals of the stored binary value, however many
// integer digits that takes. A value exactly halfway between two results
// goes to the even last digit (0.125 is "0.12", 2.5 with none is "2"), the
// rule ROUND and every step of the evaluation follow. A result that rounds
// to zero is written without a minus sign.
std::string FormatFixed(long double value, int decimals, char separator) {
    // Whole numbers (counters, sums of integers) need no rounding: written
    // straight from the integer, as printf would write them.
    if (std::fabs(value) < 1e18L && value == std::truncl(value)) {
        char digits[32];
        const long long whole = static_cast<long long>(value);
        const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
        std::string out(digits, end);
        if (decimals > 0) {
            out += separator;
            out.append(static_cast<size_t>(decimals), '0');
        }
        return out;
    }
    char buf[64];
    const int len = std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
    std::string out;
    if (len < static_cast<int>(sizeof buf)) {
        out.assign(buf, static_cast<size_t>(len));
    } else {
        out.resize(static_cast<size_t>(len));
        std::snprintf(out.data(), out.size() + 1, "%.*Lf", decimals, value);
    }
    if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos)
        out.erase(0, 1);
    if (separator != '.' && decimals > 0)
        out[out.size() - static_cast<size_t>(decimals) - 1] = separator;
    return out;
}

std::string Format(long double value, int decimals, char separator) {
    if (!std::isfinite(value))
        return kErrorText;
    if (decimals < 0)
        return FormatGeneral(value, separator);
    return FormatFixed(value, decimals > kMaxDecimals ? kMaxDecimals : decimals, separator);
}

// Round to nearest, halves to even, while evaluating and formatting (printf
// rounds in the current mode too); the caller's mode comes back afterwards.
class TNearestRounding {
public:
    TNearestRounding() : Saved(std::fegetround()) {
        if (Saved != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~TNearestRounding() {
        if (Saved != FE_TONEAREST)
            std::fesetround(Saved);
    }
    TNearestRounding(const TNearestRounding&) = delete;
    TNearestRounding& operator=(const TNearestRounding&) = delete;

private:
    int Saved;
};

} // namespace

TMathValue ComputeExpression(std::string_view text, char decimalSeparator) {
    TNearestRounding rounding;
    return Compute(text, decimalSeparator);
}

std::string FormatMathValue(long double value, int decimals, char decimalSeparator) {
    TNearestRounding rounding;
    return Format(value, decimals, decimalSeparator);
}

TExpressionResult EvaluateExpression(std::string_view text, int decimals, char decimalSeparator) {
    TNearestRounding rounding;
    const TMathValue v = Compute(text, decimalSeparator);
    if (v.Error != TMathError::kNone)
        return {kErrorText, v.Error == TMathError::kSyntax};
    return {Format(v.Value, decimals, decimalSeparator), false};
}

// ---------------------------------------------------------------------------
// Integer formulas

namespace {

class TFormulaCompiler {
public:
    TFormulaCompiler(std::string_view text, TIntegerFormula& out) : Text(text), Out(out) {}

    bool Compile() {
        Out.Steps.clear();
        Out.References = 0;
        if (!Sum())
            return false;
        Blanks();
        return Pos == Text.size();
    }

private:
    void Blanks() {
        while (Pos < Text.size() && Text[Pos] == ' ')
            ++Pos;
    }
    bool Peek(char c) {
        Blanks();
        if (Pos < Text.size() && Text[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Sum() {
        if (!Product())
            return false;
        for (;;) {
            TIntegerFormula::TOp op;
            if (Peek('+'))
                op = TIntegerFormula::kAdd;
            else if (Peek('-'))
                op = TIntegerFormula::kSubtract;
            else
                return true;
            if (!Product())
                return false;
            Out.Steps.push_back({op, 0});
        }
    }
    bool Product() {
        if (!Operand())
            return false;
        while (Peek('*')) {
            if (!Operand())
                return false;
            Out.Steps.push_back({TIntegerFormula::kMultiply, 0});
        }
        return true;
    }
    bool Operand() {
        Blanks();
        if (Pos >= Text.size())
            return false;
        if (Text[Pos] == '[') {
            const size_t close = Text.find(']', Pos);
            if (close == std::string_view::npos || close == Pos + 1)
                return false;
            const std::string_view name = Text.substr(Pos + 1, close - Pos - 1);
            if (name.find('[') != std::string_view::npos)
                return false;
            Out.Steps.push_back({TIntegerFormula::kReference, Out.References++});
            Pos = close + 1;
            return true;
        }
        const size_t start = Pos;
        int64_t value = 0;
        while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
            if (Pos - start == 18)
                return false; // beyond what a 64-bit integer holds exactly
            value = value * 10 + (Text[Pos++] - '0');
        }
        if (Pos == start)
            return false;
        // "2.5", "1E3" or a function name right after the digits: not ours.
        if (Pos < Text.size() && Text[Pos] != ' ' && Text[Pos] != '+' && Text[Pos] != '-' &&
            Text[Pos] != '*')
            return false;
        Out.Steps.push_back({TIntegerFormula::kLiteral, value});
        return true;
    }

    std::string_view Text;
    TIntegerFormula& Out;
    size_t Pos = 0;
};

} // namespace

bool CompileIntegerFormula(std::string_view text, TIntegerFormula& out) {
    return TFormulaCompiler(text, out).Compile();
}

bool RunIntegerFormula(const TIntegerFormula& formula, std::span<const int64_t> references,
                       int64_t& result) {
    if (references.size() < static_cast<size_t>(formula.References))
        return false;
    int64_t stack[64];
    size_t depth = 0;
    for (const TIntegerFormula::TStep& step : formula.Steps) {
        switch (step.Op) {
        case TIntegerFormula::kLiteral:
        case TIntegerFormula::kReference:
            if (depth == std::size(stack))
                return false;
            stack[depth++] = step.Op == TIntegerFormula::kLiteral
                                 ? step.Value
                                 : references[static_cast<size_t>(step.Value)];
            continue;
        case TIntegerFormula::kAdd:
        case TIntegerFormula::kSubtract:
        case TIntegerFormula::kMultiply:
            break;
        }
        const int64_t b = stack[--depth];
        int64_t& a = stack[depth - 1];
        const bool overflow = step.Op == TIntegerFormula::kAdd ? __builtin_add_overflow(a, b, &a)
                              : step.Op == TIntegerFormula::kSubtract
                                  ? __builtin_sub_overflow(a, b, &a)
                                  : __builtin_mul_overflow(a, b, &a);
        if (overflow)
            return false;
    }
    if (depth != 1)
        return false;
    result = stack[0];
    return true;
}

bool ReadFormulaOperand(std::string_view text, int64_t& value) {
    if (text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace qv
