#pragma once

#include <QString>

// The normal form of one keyword. The server stores keywords in this form and the client
// normalises every searched word the same way, so both sides compare normal forms: only ASCII
// digits and letters and the Arabic letters (with tatweel and the sign that sits among them in the
// Arabic code page) are kept, the hamza-carrying alef forms become a bare alef, teh marbuta becomes
// heh, and tatweel is removed.
QString AdjustKeyword(const QString& text);
