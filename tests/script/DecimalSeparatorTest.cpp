// DecimalSymbol decides how every number of a script is read and written:
// Math, Number parameters, the comparisons of If, IfEx and While, Loop
// bounds and typed variables, also when it changes while an action runs.
#include "EvalFixture.h"
#include "script/DateTime.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Probe commands: Mark "text" traces its text; Num "number" traces its
// Number parameter as prepared, an expression there being evaluated.
class TRig : public qvtest::TScriptRig {
public:
    std::string Trace;

    TRig() {
        TCommandGroup& g = Registry.CreateGroup("Probe", "probe.so", nullptr, kGroupPlugIn);
        const uint8_t text[] = {kParamText};
        const uint8_t number[] = {kParamNumber};
        Registry.RegisterCommand(g, 1, "Mark", 1, 1, text);
        Registry.RegisterCommand(g, 2, "Num", 1, 1, number);
        Engine.SetPlugInRunner([this](TActionEval& run) {
            Trace += run.Param(1);
            Trace += ' ';
        });
    }
};

std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

std::string SetSeparator(char separator) {
    return std::string("SetVar \"[DecimalSymbol]\" \"") + separator + "\"";
}

// A loop whose first pass switches to `next`, after the parsed lines have
// prepared their constant parameters and the Loop, Math and If lines have
// worked out their fast paths under the other separator. Under "," the
// bound 1,5*2 is 3 and the decimals 1,5+0,5 are 2; under "." both stay text
// (the bound reads as 0, the decimals as 0) and "2,5" is no number.
std::string SwitchingLoop(char next) {
    return Lines({
        R"(Loop "1" "1,5*2" "[i]")",
        R"(Mark "[i]")",
        R"(Num "1/4")",
        R"(Math "[i]*3" "1,5+0,5" "[m]")",
        R"(Mark "[m]")",
        R"(If "1,5*2" "=" "3")",
        R"(Mark "three")",
        R"(EndIf)",
        R"(If "2,5" "<" "10")",
        R"(Mark "if")",
        R"(EndIf)",
        R"(IfEx "2,5 < 10")",
        R"(Mark "ifex")",
        R"(EndIf)",
        SetSeparator(next),
        R"(EndLoop)",
    });
}

// Counts while [n] < 1,5*2: up to 3 under ","; under "." a text comparison
// that "1" passes and "2" fails.
std::string SwitchingWhile(char next) {
    return Lines({
        R"(SetVar "[n]" "0")",
        R"(While "[n]" "<" "1,5*2")",
        R"(Math "[n]+1" "-1" "[n]")",
        R"(Mark "[n]")",
        SetSeparator(next),
        R"(EndWhile)",
    });
}

struct TSeparatorCase {
    const char* Name;
    char Separator;                   // the system's mark when the first action starts
    std::vector<std::string> Actions; // run one after another on one engine
    const char* Trace;
    int Error = 0; // of the last action; the others end without one
};

TEST(DecimalSeparator, EveryNumberFollowsDecimalSymbol) {
    const TSeparatorCase cases[] = {
        {"Math after the action set a comma",
         '.',
         {Lines({
             SetSeparator(','),
             R"(Math "1,5+1" "-1" "[a]")",
             R"(Mark "[a]")",
             R"(Math "1.5+1" "-1" "[a]")",
             R"(Mark "[a]")",
             R"(Math "10/4" "2" "[a]")",
             R"(Mark "[a]")",
         })},
         "2,5 2,5 2,50 "},
        {"Math under a system whose mark is a comma",
         ',',
         {Lines({R"(Math "1,5+1" "-1" "[a]")", R"(Mark "[a]")", R"(Mark "[DecimalSymbol]")"})},
         "2,5 , "},
        {"a comma is no decimal mark under a point",
         '.',
         {Lines({R"(Math "1,5+1" "-1" "[a]")", R"(Mark "[a]")"})},
         "",
         kErrMathSyntax},
        {"Number parameters, constant and substituted",
         '.',
         {Lines({
             R"(SetVar "[x]" "1")",
             R"(Num "1/4")",
             R"(Num "[x]/4")",
             SetSeparator(','),
             R"(Num "1/4")",
             R"(Num "[x]/4")",
             R"(Num "1,5+1")",
         })},
         "0.25 0.25 0,25 0,25 2,5 "},
        {"typed variables convert and write with the separator",
         '.',
         {Lines({
             R"(DefineVar "c" "Currency" "" "" "1,5")",
             R"(DefineVar "d" "Decimal" "3" "" "2")",
             R"(Mark "[c] [d]")",
             SetSeparator(','),
             R"(SetVar "[c]" "2.25")",
             R"(SetVar "[d]" "[c]*2")",
             R"(Mark "[c] [d]")",
         })},
         "1.50 2.000 2,25 4,500 "},
        {"a loop body that ran under a point switches to a comma",
         '.',
         {SwitchingLoop(',')},
         "1 0.25 3 "
         "2 0,25 6,00 three if ifex "
         "3 0,25 9,00 three if ifex "},
        {"a loop body that ran under a comma switches to a point",
         ',',
         {SwitchingLoop('.')},
         "1 0,25 3,00 three if ifex "
         "0 0.25 0 "},
        {"While under a point, then a comma", '.', {SwitchingWhile(',')}, "1 2 3 "},
        {"While under a comma, then a point", ',', {SwitchingWhile('.')}, "1 2 "},
        {"an action read under a point runs again under a comma",
         '.',
         {Lines({R"(Num "1/4")", R"(If "1,5*2" "=" "3")", R"(Mark "three")", R"(EndIf)"}),
          SetSeparator(','),
          Lines({R"(Num "1/4")", R"(If "1,5*2" "=" "3")", R"(Mark "three")", R"(EndIf)"})},
         "0.25 0,25 three "},
    };
    for (const TSeparatorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The settings are process-wide: each case starts from its own
        // separator and leaves them as it found them.
        const TFormatSettings saved = FormatSettings();
        FormatSettings().DecimalSeparator = c.Separator;
        TRig rig;
        for (size_t i = 0; i < c.Actions.size(); ++i) {
            const bool last = i + 1 == c.Actions.size();
            EXPECT_EQ(rig.Run(c.Actions[i]), last ? c.Error : 0) << rig.LastError();
        }
        EXPECT_EQ(rig.Trace, c.Trace);
        FormatSettings() = saved;
    }
}

} // namespace
