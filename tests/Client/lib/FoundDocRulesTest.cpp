/*
 * Drives CheckPreviewFound through a table of cases, each labelled for the failure trace, then
 * CheckOpenFound, which the last two checks show turning on the lock flag alone.
 */
#include "FoundDocRules.h"

#include <gtest/gtest.h>

TEST(FoundDocRules, PreviewChecksInOrder)
{
    struct Case
    {
        const char* what;
        bool canCheck;
        int status;
        int locked;
        FoundDocCheck expected;
    };
    // The rows fix the order of the checks: a missing check right wins over every state, and a
    // checked-out status of 1 outranks a lock.
    const Case cases[] = {
        {"archived and free", true, 0, 0, FoundDocCheck::Go},
        {"locked", true, 0, 1, FoundDocCheck::Locked},
        {"checked out, even when locked", true, 1, 1, FoundDocCheck::Nothing},
        {"no right comes first", false, 0, 1, FoundDocCheck::NoPermission},
        {"no right on a checked-out one", false, 1, 0, FoundDocCheck::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckPreviewFound(c.canCheck, c.status, c.locked), c.expected);
    }
    EXPECT_EQ(CheckOpenFound(1), FoundDocCheck::Locked);
    EXPECT_EQ(CheckOpenFound(0), FoundDocCheck::Go);
}
