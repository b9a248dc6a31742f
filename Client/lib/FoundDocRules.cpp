#include "FoundDocRules.h"

FoundDocCheck CheckOpenFound(int locked)
{
    return locked == 1 ? FoundDocCheck::Locked : FoundDocCheck::Go;
}

FoundDocCheck CheckPreviewFound(bool canCheck, int statusId, int locked)
{
    if (!canCheck)
        return FoundDocCheck::NoPermission;
    if (statusId > 0)
        return FoundDocCheck::Nothing;
    return locked == 1 ? FoundDocCheck::Locked : FoundDocCheck::Go;
}
