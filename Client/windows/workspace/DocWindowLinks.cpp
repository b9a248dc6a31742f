/*
 * Hands out one shared instance, created on the first call.
 */
#include "DocWindowLinks.h"

DocWindowLinks& docWindowLinks()
{
    static DocWindowLinks links;
    return links;
}
