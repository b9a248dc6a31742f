#pragma once

// Puts the language in force into effect for the whole application: the pair rule follows it
// (SetRightToLeft) and every window that does not choose its own direction is laid out, and so
// mirrored, in it. Called once during start-up, before the first window.
void SetAppLanguage(bool rightToLeft);
