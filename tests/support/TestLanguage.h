#pragma once

#include "BiLang.h"

// Sets the language in force for one test and restores English afterwards.
class ScopedLanguage final
{
public:
    explicit ScopedLanguage(bool arabic) { SetRightToLeft(arabic); }
    ~ScopedLanguage() { SetRightToLeft(false); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};
