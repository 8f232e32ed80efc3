// Inputs on which the vars fuzzer (fuzz/vars.cpp) once failed, kept as it
// wrote them and replayed by the same driver (fuzz/VarsDriver.h describes
// the layout).
#include "support/FuzzInput.h"
#include "support/VarsDriver.h"

#include <gtest/gtest.h>

namespace {

using qvtest::FromHex;

struct TFuzzCase {
    const char* What;
    const char* Hex;
};

const TFuzzCase kCases[] = {
    {"LastError typed Boolean, then assigned empty text: each failure report failed again",
     "2d3000000066004c6173744572726f72"},
    {"a Currency assigned a number of 125 digits held \"0\", too long for the buffer",
     "070400d1002d3636363636363636363636363636363636363636363636363636363636363636363636363636"
     "3636363636363636363636363636363636363636363636363636363636363636363636363636363636363636"
     "363636363636363636363636363636363636363636363636363636363636363636363636363636363636"},
};

} // namespace

// Each input runs to its end and keeps every property the fuzzer checks.
TEST(VarsFuzzRegression, InputsRunCleanly) {
    for (const TFuzzCase& c : kCases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(qvfuzz::RunVarsInput(FromHex(c.Hex)), "");
    }
}
