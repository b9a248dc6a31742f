#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The one place that decides what a word is when the archive indexes document contents and when it
// answers a query about them. The rules extend the archive's folding of names (FoldText): two texts
// that fold alike always give the same words. README.md in this folder lists the rules.

// The words of a text as the archive indexes and queries them, in order of appearance.
QStringList NormaliseWords(QStringView text);

// The Snowball stem of one normalised word: Arabic for Arabic letters, English for Latin ones,
// anything else unchanged. Thread-safe (one stemmer per thread or a lock).
QString StemWord(const QString& word);
