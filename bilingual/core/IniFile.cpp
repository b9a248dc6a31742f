/*
 * Keeps a settings file in memory as its list of text lines, so a change touches only the lines it
 * must and every other line is written back as it was read. load fills the list and notes whether
 * the file used CRLF line ends. find scans the list for a section and key, and contains, value and
 * setValue all answer through it. setValue changes only the list, and save joins the lines again
 * with the noted line end.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name of a "[Section]" line, or a null string when the line is no section header.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.front() == u'[' && t.back() == u']')
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u';') || t.startsWith(u'#');
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load()
{
    m_lines.clear();
    m_error.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    // A leading byte-order mark would keep the first line from reading as a section header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One CRLF anywhere makes the whole file count as CRLF, so save ends every line with CRLF,
    // bare-LF lines included.
    if (text.contains(u"\r\n"_s)) {
        m_newline = u"\r\n"_s;
        text.replace(u"\r\n"_s, u"\n"_s);
    }
    m_lines = text.split(u'\n');
    // Text ending in a newline splits into a final empty element; dropping it keeps save, which
    // ends every line, from adding a blank line on each round trip.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save()
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    QString text;
    for (const QString& line : std::as_const(m_lines))
        text += line + m_newline;
    file.write(text.toUtf8());
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

IniFile::Position IniFile::find(const QString& section, const QString& key) const
{
    // Only the first header with the section's name counts, since the scan stops at the next
    // header after it. For "[A]", "x=1", "", ";c", "[B]" and key y, this gives sectionLine 0,
    // lastLine 3 (the comment) and keyLine -1.
    Position pos;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        const QString name = sectionName(line);
        if (!name.isNull()) {
            if (inSection)
                break;
            inSection = sameName(name, section);
            if (inSection) {
                pos.sectionLine = i;
                pos.lastLine = i;
            }
            continue;
        }
        if (!inSection || line.trimmed().isEmpty())
            continue;
        pos.lastLine = i;
        // Comments, and lines after the first match, still move lastLine forward, so setValue
        // inserts below them; a later duplicate key is never read.
        if (isComment(line) || pos.keyLine >= 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line beginning with '=' has no name and never matches, and a line without '=' is
        // skipped.
        if (eq > 0 && sameName(line.left(eq).trimmed(), key))
            pos.keyLine = i;
    }
    return pos;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key).keyLine >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Position pos = find(section, key);
    if (pos.keyLine < 0)
        return defaultValue;
    const QString& line = m_lines.at(pos.keyLine);
    // Everything after the first '=' is the value, so a value may itself contain '='.
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // A value is one line: line breaks inside it would make new keys when read back.
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const Position pos = find(section, key);
    if (pos.keyLine >= 0) {
        const QString& old = m_lines.at(pos.keyLine);
        // The key keeps the spelling already in the file, whatever case the caller used.
        m_lines[pos.keyLine] = old.left(old.indexOf(u'=')).trimmed() + u'=' + flat;
        return;
    }
    if (pos.sectionLine >= 0) {
        // Inserting after the last non-blank line keeps the new key above any blank lines that
        // separate this section from the next.
        m_lines.insert(pos.lastLine + 1, key + u'=' + flat);
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
        m_lines.append(QString());
    m_lines.append(u'[' + section + u']');
    m_lines.append(key + u'=' + flat);
}

QStringList IniFile::sections() const
{
    QStringList result;
    for (const QString& line : m_lines) {
        const QString name = sectionName(line);
        if (!name.isNull())
            result.append(name);
    }
    return result;
}

// Unlike find, this scan does not stop after the first matching header, so keys from every section
// of that name are collected, duplicates included.
QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    bool inSection = false;
    for (const QString& line : m_lines) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            inSection = sameName(name, section);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && !isComment(line) && eq > 0)
            result.append(line.left(eq).trimmed());
    }
    return result;
}
