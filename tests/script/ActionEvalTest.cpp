#include "EvalFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::TScriptRig;

TEST(ActionEval, RunsLines) {
    TScriptRig rig;
    EXPECT_EQ(rig.Run("Loop \"1\" \"3\" \"i\"\nEndLoop"), 0);
    EXPECT_EQ(rig.Get("i"), "3");
}
