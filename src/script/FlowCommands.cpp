// The commands that steer a run: conditions, loops, jumps and subroutines.
#include "script/ActionEval.h"
#include "script/DateTime.h"
#include "script/MathEval.h"
#include "script/Numbers.h"
#include "script/ParsedScript.h"
#include "script/Vars.h"

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

// The values written to SkipState when a condition fails or a block is left: If and IfEx use
// kSkipThen, While, WhileEx and ExitWhile use kSkipWhile, and a finished Loop and ExitLoop use
// kSkipLoop.
constexpr uint8_t kSkipThen = 1;
constexpr uint8_t kSkipWhile = 3;
constexpr uint8_t kSkipLoop = 4;

// A number as the comparison accepts it: blanks around, a sign, digits with
// one decimal point ("." or the separator), an exponent. Its value is then
// the lenient reading of the text; a plain integer, the usual case, is read
// here directly.
bool ReadComparable(std::string_view text, char sep, long double& value) {
    // The untrimmed text is kept so that the check below can see whether trimming removed blanks,
    // and so that LenientNumber gets the text as written.
    const std::string_view full = text;
    text = Trim(text);
    size_t i = 0;
    // The sign is checked on the trimmed text, so " -3" is negative; a "+" is skipped but never
    // makes the value negative.
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    bool point = false;
    long long whole = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            // Only the integer digits, up to 18, build `whole`; longer or fractional numbers are
            // valued by LenientNumber instead.
            if (!point && digits <= 18)
                whole = whole * 10 + (c - '0');
        } else if ((c == '.' || c == sep) && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    // The direct reading is used only for an unpadded integer of at most 18 digits: "42"
    // qualifies, while " 42", "4.5" and "1e3" go to LenientNumber.
    bool simple = !point && digits <= 18 && full.size() == text.size();
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are not
    // numbers.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        simple = false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == start)
            return false;
    }
    // Anything left after the number, as in "12abc", makes the whole text a non-number.
    if (i != text.size())
        return false;
    // "+5" reads as 5 in the lenient reading too, which drops the plus.
    value = simple ? static_cast<long double>(negative ? -whole : whole) : LenientNumber(full, sep);
    return true;
}

// kOpNone marks text that is not one of the six operators.
enum TOperator : uint8_t { kOpNone, kOpEq, kOpNe, kOpLt, kOpGt, kOpLe, kOpGe };

// Only an exact match counts, so "==", "=<" and "=>" give kOpNone.
TOperator OperatorOf(std::string_view text) {
    if (text == "=")
        return kOpEq;
    if (text == "<>")
        return kOpNe;
    if (text == "<")
        return kOpLt;
    if (text == ">")
        return kOpGt;
    if (text == "<=")
        return kOpLe;
    if (text == ">=")
        return kOpGe;
    return kOpNone;
}

// One side of an IfEx or WhileEx comparison: the prepared text and whether preparation marked it
// literal.
struct TOperand {
    std::string Text;
    bool Literal = false;
};

// Compares two prepared operands. Without the literal mark an operand is
// compared in upper case. Numbers compare as numbers when `numeric` allows;
// case does not change whether a text reads as a number or its value.
bool Compare(std::string_view a, bool aLiteral, TOperator op, std::string_view b, bool bLiteral,
             bool numericAllowed, char sep) {
    int order;
    long double x = 0, y = 0;
    // Both operands must be non-empty and both must read as numbers; otherwise they compare as
    // text. For example, "10" against "9" is greater as numbers but less as text.
    if (numericAllowed && !a.empty() && !b.empty() && ReadComparable(a, sep, x) &&
        ReadComparable(b, sep, y)) {
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        // Byte by byte, as unsigned bytes.
        const std::string left = aLiteral ? std::string(a) : AnsiUpperCase(a);
        const std::string right = bLiteral ? std::string(b) : AnsiUpperCase(b);
        const int c = left.compare(right);
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // kOpNone and any value outside the switch give false.
    switch (op) {
    case kOpEq:
        return order == 0;
    case kOpNe:
        return order != 0;
    case kOpLt:
        return order < 0;
    case kOpGt:
        return order > 0;
    case kOpLe:
        return order <= 0;
    case kOpGe:
        return order >= 0;
    case kOpNone:
        break;
    }
    return false;
}

// If and While mostly compare a counter with a number. An operand that is
// a whole number as written, or a lone plain reference, is read as an
// integer without preparing any text; when both operands read so, the
// comparison is the one the prepared texts would give.
struct TIntegerOperand {
    // Reference points into the parsed line's piece and is read at run time; when it is null,
    // Constant holds the value. Usable false sends the line to the general path.
    const TReferenceText::TPiece* Reference = nullptr;
    int64_t Constant = 0;
    bool Usable = false;
};

// This cache is built once for each line. Op stays kOpNone when the line does not have the
// three-parameter shape.
struct TConditionCache {
    TOperator Op = kOpNone;
    TIntegerOperand Left, Right;
};

// An optional "-" and 1 to 18 digits: as ReadComparable reads it, exactly.
bool ReadInteger(std::string_view text, int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // A lone "-" is rejected here.
    if (digits.empty() || !ReadFormulaOperand(digits, value))
        return false;
    if (negative)
        value = -value;
    return true;
}

// The index counts from 0 here, while run.Param counts from 1. A literal ready operand is not
// usable, because Compare would treat it differently. A cut is usable only when it is a single
// reference piece.
TIntegerOperand IntegerOperandOf(const TParsedLine& line, size_t i) {
    TIntegerOperand operand;
    if (const TPreparedParameter* ready = ReadyParam(line, i)) {
        operand.Usable = !ready->Literal && ReadInteger(ready->Text, operand.Constant);
    } else if (const TReferenceText* cut = line.Cut(i);
               cut && cut->Pieces.size() == 1 && cut->Pieces[0].Reference) {
        operand.Reference = &cut->Pieces[0];
        operand.Usable = true;
    }
    return operand;
}

void BuildConditionCache(const TParsedLine& line, TConditionCache& cache) {
    const TPreparedParameter* op = ReadyParam(line, 1);
    // When the parameter count is wrong or the operator is not ready, the cache keeps kOpNone, so
    // every run of the line takes the general path.
    if (line.Params.size() != 3 || !op)
        return;
    cache.Op = OperatorOf(op->Text);
    cache.Left = IntegerOperandOf(line, 0);
    cache.Right = IntegerOperandOf(line, 2);
}

// A missing variable or a value that is not an integer, such as "3.5", gives false, and the caller
// then falls back to the full text comparison.
bool ReadOperand(TVarStore& vars, const TIntegerOperand& operand, int64_t& value) {
    if (!operand.Reference) {
        value = operand.Constant;
        return true;
    }
    const TVarStringList::TEntry* e =
        vars.FindUser(operand.Reference->Text, operand.Reference->Ref);
    return e && ReadInteger(e->Value, value);
}

// This mirrors the switch in Compare, but on integers.
bool Holds(int64_t a, TOperator op, int64_t b) {
    switch (op) {
    case kOpEq:
        return a == b;
    case kOpNe:
        return a != b;
    case kOpLt:
        return a < b;
    case kOpGt:
        return a > b;
    case kOpLe:
        return a <= b;
    case kOpGe:
        return a >= b;
    case kOpNone:
        break;
    }
    return false;
}

// If and While: operand, operator, operand.
void SimpleCondition(TActionEval& run, uint8_t skipWhenFalse) {
    // If and While both use the kCmdIf cache key, since they build the same cache.
    const TConditionCache& cache = HandlerCacheOf<TConditionCache>(
        run.Line(), kCmdIf, [&](TConditionCache& c) { BuildConditionCache(run.Line(), c); });
    int64_t a = 0, b = 0;
    // The fast path needs a recognised operator, two usable operands, valid ready parameters and
    // integer values on both sides; failing any of these, it goes on to prepare the texts.
    if (cache.Op != kOpNone && cache.Left.Usable && cache.Right.Usable && run.ReadyParamsValid() &&
        ReadOperand(run.Vars(), cache.Left, a) && ReadOperand(run.Vars(), cache.Right, b)) {
        // Only a false result sets the skip state; a true result leaves it as it is, so the next
        // line runs.
        if (!Holds(a, cache.Op, b))
            run.SkipState() = skipWhenFalse;
        return;
    }
    // The general path: Param(1) and Param(3) are the operands and Param(2) is the operator.
    run.PrepareParams();
    const std::string& opText = run.Param(2);
    const TOperator op = OperatorOf(opText);
    // A bad operator is reported and the skip state is left untouched.
    if (op == kOpNone) {
        run.ReportActionError(kErrBadOperator, opText);
        return;
    }
    // A literal operand on either side makes the comparison textual, so a literal "10" against 9
    // compares as text.
    const bool numeric = !run.Literal(1) && !run.Literal(3);
    const bool result = Compare(run.Param(1), run.Literal(1), op, run.Param(3), run.Literal(3),
                                numeric, FormatSettings().DecimalSeparator);
    if (!result)
        run.SkipState() = skipWhenFalse;
}

// The expression of IfEx and WhileEx: comparisons joined by AND and OR,
// applied strictly from left to right, with parenthesised groups.
class TConditionParser {
public:
    // "[#34]" becomes a double quote before tokenizing, so it can open or close a quoted token.
    TConditionParser(TActionEval& run, std::string_view expression) : Run(run) {
        Tokenize(ReplaceAll(expression, "[#34]", "\""));
    }

    // False after an error has been reported.
    bool Evaluate(bool& value) { return Group(value); }

private:
    enum class TKind : uint8_t { kWord, kQuoted, kOpen, kClose, kOperator };
    struct TToken {
        TKind Kind;
        std::string Text;
    };

    static bool IsOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }
    static bool IsBreak(char c) { return c == ' ' || c == '\r' || c == '\n'; }

    // Splits the text into tokens. For example, `[a]>=5 AND (x<"b c")` gives the word [a], the
    // operator >=, the word 5, the word AND, an opening paren, the word x, the operator <, the
    // quoted token b c, and a closing paren.
    void Tokenize(const std::string& text) {
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (IsBreak(c)) {
                ++i;
            } else if (c == '"') {
                const size_t close = text.find('"', i + 1);
                const size_t end = close == std::string::npos ? text.size() : close;
                std::string quoted;
                for (size_t k = i + 1; k < end; ++k)
                    if (text[k] != '\r' && text[k] != '\n')
                        quoted += text[k];
                Tokens.push_back({TKind::kQuoted, std::move(quoted)});
                // An unclosed quote takes the rest of the text.
                i = close == std::string::npos ? end : close + 1;
            } else if (c == '(') {
                Tokens.push_back({TKind::kOpen, "("});
                ++i;
            } else if (c == ')') {
                Tokens.push_back({TKind::kClose, ")"});
                ++i;
            } else {
                const bool op = IsOperatorChar(c);
                size_t j = i;
                while (j < text.size()) {
                    const char d = text[j];
                    if (op ? !IsOperatorChar(d)
                           : (IsBreak(d) || IsOperatorChar(d) || d == '"' || d == '(' || d == ')'))
                        break;
                    ++j;
                }
                Tokens.push_back({op ? TKind::kOperator : TKind::kWord, text.substr(i, j - i)});
                i = j;
            }
        }
    }

    // Combines comparisons strictly from left to right with no precedence, so "a OR b AND c" is (a
    // OR b) AND c. Every comparison is still evaluated, so an error in a later operand is reported
    // even when the result is already decided.
    bool Group(bool& value) {
        if (!Comparison(value))
            return false;
        while (Pos < Tokens.size()) {
            const TToken& t = Tokens[Pos++];
            // A closing paren ends the group that the matching opening paren started in
            // Comparison.
            if (t.Kind == TKind::kClose)
                return true;
            // AND and OR match in any case; any other token in that position is reported as a bad
            // operator.
            const bool isAnd = SameTextLocale(t.Text, "AND");
            if (!isAnd && !SameTextLocale(t.Text, "OR")) {
                Run.ReportActionError(kErrBadOperator, t.Text);
                return false;
            }
            bool next = false;
            if (!Comparison(next))
                return false;
            value = isAnd ? (value && next) : (value || next);
        }
        return true;
    }

    // A word or quoted token is prepared as a Mixed parameter, and its literal mark is kept for
    // Compare.
    bool Operand(TOperand& out) {
        if (Pos >= Tokens.size() ||
            (Tokens[Pos].Kind != TKind::kWord && Tokens[Pos].Kind != TKind::kQuoted)) {
            Run.ReportActionError(kErrInvalidExpression);
            return false;
        }
        TActionEngine& engine = Run.Engine();
        TPreparedParameter p = PrepareParameter(Tokens[Pos++].Text, kParamMixed, true, Run.Vars(),
                                                engine.Store(), FormatSettings().DecimalSeparator);
        out.Text = std::move(p.Text);
        out.Literal = p.Literal;
        return true;
    }

    bool Comparison(bool& value) {
        // A parenthesised group stands where a comparison would, so it can only be joined with AND
        // and OR, never compared with a value.
        if (Pos < Tokens.size() && Tokens[Pos].Kind == TKind::kOpen) {
            ++Pos;
            return Group(value);
        }
        TOperand a, b;
        if (!Operand(a))
            return false;
        // Any token made only of '<', '=' and '>' counts as an operator here. Anything else, or
        // the end of the tokens, is a missing operator, while a shape that OperatorOf does not
        // know, such as "=>", is a bad operator.
        const bool opShaped =
            Pos < Tokens.size() && !Tokens[Pos].Text.empty() &&
            std::all_of(Tokens[Pos].Text.begin(), Tokens[Pos].Text.end(), IsOperatorChar) &&
            Tokens[Pos].Kind != TKind::kOpen && Tokens[Pos].Kind != TKind::kClose;
        if (!opShaped) {
            Run.ReportActionError(kErrMissingOperator);
            return false;
        }
        const TOperator op = OperatorOf(Tokens[Pos].Text);
        if (op == kOpNone) {
            Run.ReportActionError(kErrBadOperator, Tokens[Pos].Text);
            return false;
        }
        ++Pos;
        if (!Operand(b))
            return false;
        // Numbers are always allowed here, unlike in If and While, so literal marks only affect
        // upper-casing.
        value = Compare(a.Text, a.Literal, op, b.Text, b.Literal, true,
                        FormatSettings().DecimalSeparator);
        return true;
    }

    // Pos is the cursor that the recursive Group, Comparison and Operand calls share.
    TActionEval& Run;
    std::vector<TToken> Tokens;
    size_t Pos = 0;
};

// The raw, unprepared parameter is used because the parser prepares each operand itself. After a
// reported error the skip state is left unchanged.
void ExpressionCondition(TActionEval& run, uint8_t skipWhenFalse) {
    TConditionParser parser(run, run.RawParam(1));
    bool value = false;
    if (parser.Evaluate(value) && !value)
        run.SkipState() = skipWhenFalse;
}

// Text that is not a valid 32-bit integer counts as 0, so "abc" gives 0.
int32_t IntegerOf(std::string_view text) {
    int32_t v = 0;
    return ParseInt32(text, v) ? v : 0;
}

// What Loop keeps of a line with ready bounds and a plain variable name.
struct TLoopCache {
    // Variable views the ready parameter's text, so it lives as long as the parsed line. Ref is
    // the lookup handle passed to FindUser and SetPlainVariable.
    bool Usable = false;
    int32_t From = 0, To = 0;
    std::string_view Variable;
    TVarRef Ref;
};

void BuildLoopCache(const TParsedLine& line, TLoopCache& cache) {
    const TPreparedParameter* from = ReadyParam(line, 0);
    const TPreparedParameter* to = ReadyParam(line, 1);
    const TPreparedParameter* variable = ReadyParam(line, 2);
    // A bound or name that is not ready, an empty name, or a bracketed name leaves the cache
    // unusable.
    if (!from || !to || !variable || variable->Text.empty() ||
        variable->Text.find_first_of("[]") != std::string::npos)
        return;
    cache.From = IntegerOf(from->Text);
    cache.To = IntegerOf(to->Text);
    cache.Variable = variable->Text;
    cache.Usable = true;
}

// The next value of the loop variable, or false when the loop is done.
bool LoopStep(int32_t from, int32_t to, int32_t value, int32_t& next) {
    // Counts up when From < To and down otherwise. For 1 to 3 the values go 1, 2, 3, and then the
    // loop is done; for 5 to 2 they go 5, 4, 3, 2. Because value < to, value + 1 cannot overflow,
    // and likewise value > to keeps value - 1 in range.
    if (from < to && value < to)
        next = value + 1;
    else if (from >= to && value > to)
        next = value - 1;
    else
        return false;
    return true;
}

void Loop(TActionEval& run) {
    // On the first pass, which has no continuation, the handler only sets the variable to From, so
    // the body runs at least once, even with From = To = 1.
    const bool continuation = run.TakeLoopContinuation();
    TLoopCache& cache = HandlerCacheOf<TLoopCache>(
        run.Line(), kCmdLoop, [&](TLoopCache& c) { BuildLoopCache(run.Line(), c); });
    TVarStore& vars = run.Vars();
    if (continuation && cache.Usable && run.ReadyParamsValid()) {
        // Going round again: the variable is read and written where it lives.
        if (const TVarStringList::TEntry* e = vars.FindUser(cache.Variable, cache.Ref)) {
            int32_t next = 0;
            if (!LoopStep(cache.From, cache.To, IntegerOf(e->Value), next)) {
                run.SkipState() = kSkipLoop;
                return;
            }
            // Sixteen characters hold any int32 with its sign.
            char text[16];
            const char* end = std::to_chars(text, text + sizeof text, next).ptr;
            vars.SetPlainVariable(
                cache.Variable, std::string_view(text, static_cast<size_t>(end - text)), cache.Ref);
            return;
        }
    }
    run.PrepareParams();
    const std::string& variable = run.Param(3);
    // An empty name is checked only on entry; on continuation it reads as 0 and the loop runs on
    // from there.
    if (!continuation) {
        if (variable.empty()) {
            run.ReportActionError(kErrLoopVariable);
            return;
        }
        vars.SetVariable(variable, std::to_string(IntegerOf(run.Param(1))));
        return;
    }
    int32_t next = 0;
    // Unlike the cached path, both bounds are read again from the prepared parameters on every
    // pass.
    if (LoopStep(IntegerOf(run.Param(1)), IntegerOf(run.Param(2)),
                 IntegerOf(vars.GetVariable(variable)), next))
        vars.SetVariable(variable, std::to_string(next));
    else
        run.SkipState() = kSkipLoop;
}

void ExitBlock(TActionEval& run, bool loop) {
    // An opener of 0 means there is no enclosing Loop (or While), so nothing is skipped.
    if (run.EnclosingOpener(loop) == 0) {
        run.ReportActionError(kErrExitOutsideLoop);
        return;
    }
    run.SkipState() = loop ? kSkipLoop : kSkipWhile;
}

void GotoLine(TActionEval& run) {
    const std::string& target = run.Param(1);
    int32_t n = 0;
    if (ParseInt32(target, n)) {
        // Past the last line the run ends.
        const int64_t line = std::min<int64_t>(std::max(n, 1), int64_t{run.LineCount()} + 1);
        // SetCurrentLine takes the line number minus one, here and for labels.
        run.SetCurrentLine(static_cast<int>(line) - 1);
        return;
    }
    // Text that is not an integer is a label name; 0 from FindLabel means there is no such label.
    const int label = run.FindLabel(target);
    if (label == 0) {
        run.ReportActionError(kErrNoSuchLabel);
        return;
    }
    run.SetCurrentLine(label - 1);
}

} // namespace

void RegisterFlowCommands(TActionEngine& engine) {
    // If and While share one handler and differ only in the skip value they set on a false result;
    // IfEx and WhileEx do the same.
    engine.SetHandler(kCmdIf, [](TActionEval& run) { SimpleCondition(run, kSkipThen); });
    engine.SetHandler(kCmdWhile, [](TActionEval& run) { SimpleCondition(run, kSkipWhile); });
    engine.SetHandler(kCmdIfEx, [](TActionEval& run) { ExpressionCondition(run, kSkipThen); });
    engine.SetHandler(kCmdWhileEx, [](TActionEval& run) { ExpressionCondition(run, kSkipWhile); });
    engine.SetHandler(kCmdLoop, Loop);
    engine.SetHandler(kCmdExitWhile, [](TActionEval& run) { ExitBlock(run, false); });
    engine.SetHandler(kCmdExitLoop, [](TActionEval& run) { ExitBlock(run, true); });
    engine.SetHandler(kCmdGotoLine, GotoLine);
    engine.SetHandler(kCmdGoSub, [](TActionEval& run) {
        // A false result from RunSubroutine is reported as a missing subroutine.
        if (!run.Engine().RunSubroutine(run.Param(1), run.Flags()))
            run.ReportActionError(kErrNoSuchSubroutine);
    });
    engine.SetHandler(kCmdReturn, [](TActionEval& run) { run.SetReturn(); });
}

} // namespace qv
