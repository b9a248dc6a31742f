#pragma once

#include <QString>
#include <QStringList>

// A plain, hand-editable settings file of sections and keys ("[Section]" then "Key=Value" lines).
// Keys are written as they stand (spaces and non-Latin letters included), the file is UTF-8, and
// lines this class does not touch (comments, other sections, blank lines) are kept as they were.
// Sections and keys are found without regard to Latin case, as such files traditionally are.
class IniFile final
{
public:
    explicit IniFile(QString path);

    // Reads the file; a missing file reads as empty. False (with errorString) when it exists but
    // cannot be read.
    bool load();
    // Writes the file atomically (a complete new file replaces the old one).
    bool save();

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString errorString() const { return m_error; }

private:
    struct Position
    {
        qsizetype sectionLine = -1; // the "[Section]" line, -1 when the section is absent
        qsizetype keyLine = -1;     // the "Key=" line, -1 when the key is absent
        qsizetype lastLine = -1;    // the last non-blank line of the section
    };
    Position find(const QString& section, const QString& key) const;

    QString m_path;
    QStringList m_lines;
    QString m_newline = QStringLiteral("\n");
    QString m_error;
};
