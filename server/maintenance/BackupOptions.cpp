/*
 * Holds a copy of the setup record and changes it one option at a time from "Name=Value" text,
 * checking each value against the dialog's rules before storing it, and lists the current values
 * back as captioned lines. apply() picks the option by its lower-cased name and hands the value to
 * a small checker in the anonymous namespace. Each checker writes its target field only when the
 * value passes; otherwise it returns the refusal sentence and the field is left as it was. The
 * choice lists and refused characters are function-local statics, built once on first use.
 */
#include "BackupOptions.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Accepts these spellings in any case and with blanks around them: " Yes " gives true and "OFF"
// gives false. Anything else, such as "2" or an empty value, gives no value so the caller can
// refuse it.
std::optional<bool> parseFlag(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true"_s || t == u"1"_s || t == u"yes"_s || t == u"on"_s)
        return true;
    if (t == u"false"_s || t == u"0"_s || t == u"no"_s || t == u"off"_s)
        return false;
    return std::nullopt;
}

QString flagText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The value must match a list entry exactly, case and blanks included, so "YYYY_MM_DD" is refused
// and so is "-" followed by a blank; the message quotes every choice.
QString oneOf(const QString& name, const QString& value, const QStringList& choices, QString& field)
{
    if (!choices.contains(value)) {
        QStringList shown;
        for (const QString& c : choices)
            shown << quoted(c);
        return name + u" must be one of "_s + shown.join(u", "_s) + u'.';
    }
    field = value;
    return {};
}

QString flag(const QString& name, const QString& value, bool& field)
{
    const auto parsed = parseFlag(value);
    if (!parsed)
        return name + u" must be True or False."_s;
    field = *parsed;
    return {};
}

// Only the first refused character found is reported: for NamePrefix "a:b?" the message names ":".
// An empty value passes and clears the part.
QString namePart(const QString& name, const QString& value, QString& field)
{
    const QString& refused = BackupOptions::refusedNameCharacters();
    const auto bad = std::find_if(value.begin(), value.end(), [&](QChar c) { return refused.contains(c); });
    if (bad != value.end())
        return name + u" may not hold the character "_s + *bad + u" (none of "_s + refused + u")."_s;
    field = value;
    return {};
}

} // namespace

BackupOptions::BackupOptions(TSetupDataRec setup) : m_setup(std::move(setup))
{
    // The dialog shows the original name always ticked and greyed, and saves what it shows.
    m_setup.Orignal_File_Name = true;
}

const QStringList& BackupOptions::dateFormats()
{
    static const QStringList list{u"dd_mm_yyyy"_s, u"mm_dd_yyyy"_s, u"yyyy_mm_dd"_s};
    return list;
}

const QStringList& BackupOptions::dateSeparators()
{
    static const QStringList list{u"-"_s, u"."_s, u"_"_s};
    return list;
}

const QStringList& BackupOptions::timeFormats()
{
    static const QStringList list{u"hh_mm_ss_ms"_s, u"hh_mm_ss"_s, u"hh_mm"_s};
    return list;
}

const QStringList& BackupOptions::nameSeparators()
{
    static const QStringList list{u" "_s, u"-"_s, u"."_s, u"_"_s};
    return list;
}

const QString& BackupOptions::refusedNameCharacters()
{
    static const QString chars = u"\"*/:<>?\\"_s;
    return chars;
}

// QFileInfo resolves a relative path against the current working directory, so "backups" becomes
// that directory plus "backups/"; a path that already ends in "/" gets no second one.
QString BackupOptions::withTrailingSeparator(const QString& path)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    if (!absolute.endsWith(u'/'))
        absolute += u'/';
    return absolute;
}

QString BackupOptions::apply(const QString& assignment)
{
    const qsizetype eq = assignment.indexOf(u'=');
    // indexOf gives -1 when there is no "=" and 0 when the name is empty, as in "=5"; both are
    // refused before any field is touched.
    if (eq <= 0)
        return u"Give an option as Name=Value, not \""_s + assignment + u"\"."_s;
    const QString name = assignment.left(eq).trimmed();
    const QString value = assignment.mid(eq + 1); // blanks count: a blank is a name separator
    const QString key = name.toLower();
    TSetupDataRec& s = m_setup;

    if (key == u"dobackup"_s)
        return flag(u"DoBackup"_s, value, s.DoBackup);
    if (key == u"backuppath"_s) {
        if (value.trimmed().isEmpty())
            return u"BackupPath may not be empty."_s;
        // The path is stored in its absolute, slash-ended form, and the storage folder is
        // normalised the same way before they are compared, so "/data/store" and "/data/store/"
        // count as one folder. The comparison is skipped while Storage_path is empty.
        const QString path = withTrailingSeparator(value.trimmed());
        // The day zip leaves the backup folder out of the storage folder's zip; it cannot be all of it.
        if (!s.Storage_path.isEmpty() && path == withTrailingSeparator(s.Storage_path))
            return u"BackupPath may not be the storage folder itself."_s;
        s.BackupPath = path;
        return {};
    }
    if (key == u"backupcount"_s) {
        bool ok = false;
        // Blanks around the number are trimmed first; "3" is accepted, while "0", "-1", "2.5" and
        // "" all leave BackupCount as it was.
        const int count = value.trimmed().toInt(&ok);
        // Keeping no backups would delete each one as soon as it is taken.
        if (!ok || count < 1)
            return u"BackupCount must be a whole number of at least 1."_s;
        s.BackupCount = count;
        return {};
    }
    if (key == u"enable_file_name_format"_s)
        return flag(u"Enable_File_Name_Format"_s, value, s.Enable_File_Name_Format);
    if (key == u"nameprefix"_s)
        return namePart(u"NamePrefix"_s, value, s.NamePrefix);
    if (key == u"namepostfix"_s)
        return namePart(u"NamePostfix"_s, value, s.NamePostfix);
    if (key == u"dateformat"_s)
        return oneOf(u"DateFormat"_s, value, dateFormats(), s.DateFormat);
    if (key == u"dateseparator"_s)
        return oneOf(u"DateSeparator"_s, value, dateSeparators(), s.DateSeparator);
    if (key == u"timeformat"_s)
        return oneOf(u"TimeFormat"_s, value, timeFormats(), s.TimeFormat);
    if (key == u"nameseparator"_s)
        return oneOf(u"NameSeparator"_s, value, nameSeparators(), s.NameSeparator);
    if (key == u"orignal_file_name"_s) {
        const auto parsed = parseFlag(value);
        // Only a value that reads as true is accepted, and nothing is stored because the
        // constructor already set the field; "False" or an unreadable value gets the refusal.
        return parsed == true ? QString() : u"Orignal_File_Name is always on."_s;
    }
    if (key == u"add_date"_s)
        return flag(u"Add_Date"_s, value, s.Add_Date);
    if (key == u"add_time"_s)
        return flag(u"Add_Time"_s, value, s.Add_Time);
    if (key == u"user_id"_s)
        return flag(u"User_ID"_s, value, s.User_id);
    return u"Unknown option \""_s + name +
           u"\". Options: DoBackup, BackupPath, BackupCount, Enable_File_Name_Format, NamePrefix, "
           u"NamePostfix, "
           u"DateFormat, DateSeparator, TimeFormat, NameSeparator, Orignal_File_Name, Add_Date, Add_Time, User_ID."_s;
}

// The Orignal_File_Name line is fixed text, which matches the record because the constructor and
// apply() keep that field true. Flags print as True or False and texts in quotes, so a blank
// NameSeparator shows as " ".
QStringList BackupOptions::describe() const
{
    const TSetupDataRec& s = m_setup;
    return {
        u"Backup options"_s,
        u"  Do Backup (DoBackup): "_s + flagText(s.DoBackup),
        u"  Backup path (BackupPath): "_s + quoted(s.BackupPath),
        u"  Backup count (BackupCount): "_s + QString::number(s.BackupCount),
        u"File Name Format"_s,
        u"  Enable File Name Format (Enable_File_Name_Format): "_s + flagText(s.Enable_File_Name_Format),
        u"  Name Prefix (NamePrefix): "_s + quoted(s.NamePrefix),
        u"  Name Postfix (NamePostfix): "_s + quoted(s.NamePostfix),
        u"  Date format (DateFormat): "_s + quoted(s.DateFormat),
        u"  Date separator (DateSeparator): "_s + quoted(s.DateSeparator),
        u"  Time Format (TimeFormat): "_s + quoted(s.TimeFormat),
        u"  Name separator (NameSeparator): "_s + quoted(s.NameSeparator),
        u"  Orignal File Name (Orignal_File_Name): True, always"_s,
        u"  Add Date (Add_Date): "_s + flagText(s.Add_Date),
        u"  Add Time (Add_Time): "_s + flagText(s.Add_Time),
        u"  User ID (User_ID): "_s + flagText(s.User_id),
    };
}
