#include "AppLanguage.h"

#include "BiLang.h"

#include <QGuiApplication>

void SetAppLanguage(bool rightToLeft)
{
    SetRightToLeft(rightToLeft);
    // Before a QGuiApplication exists, only the pair rule is switched.
    if (qGuiApp)
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}
