#pragma once

#include "SetupDataRec.h"

#include <QStringList>

// The backup and file-name settings as the options dialog edits them, with its rules: the fixed
// choice lists, the characters a name prefix or postfix may not hold, "Orignal File Name" always on,
// and a backup path that ends with a separator.
class BackupOptions final
{
public:
    explicit BackupOptions(TSetupDataRec setup);

    static const QStringList& dateFormats();    // "dd_mm_yyyy", "mm_dd_yyyy", "yyyy_mm_dd"
    static const QStringList& dateSeparators(); // "-", ".", "_"
    static const QStringList& timeFormats();    // "hh_mm_ss_ms", "hh_mm_ss", "hh_mm"
    static const QStringList& nameSeparators(); // " ", "-", ".", "_"
    // The characters a prefix or postfix may not hold, as no file name can: " * / : < > ? and backslash.
    static const QString& refusedNameCharacters();

    // Sets one option from "Name=Value", Name as the Settings table calls it (in any letter case).
    // Returns an empty text, or why the value is refused; the options are then unchanged.
    QString apply(const QString& assignment);
    const TSetupDataRec& setup() const { return m_setup; }
    // One "Caption (Name): value" line per option, in the dialog's order.
    QStringList describe() const;

    // An absolute folder path ending with "/".
    static QString withTrailingSeparator(const QString& path);

private:
    TSetupDataRec m_setup;
};
