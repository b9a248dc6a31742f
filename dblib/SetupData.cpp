/*
 * Maps the Settings table's id and text rows onto the fields of TSetupDataRec and back.
 * ServerSettings lists ids, names and defaults, and bindings lists the record field for each id in
 * the same order, so entry i of one belongs to entry i of the other. LoadSetupData and
 * SaveSetupData walk both lists by index. assign turns stored text into a field, and fieldValue
 * turns a field back into a value for SaveSetting.
 */
#include "SetupData.h"

#include "ArchiveVersion.h"
#include "Tx11AdoConnection.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// Binds each setting id to its field of the record.
struct FieldBinding
{
    // Each entry sets exactly one of the three member pointers, and which one is set decides how
    // assign parses the text.
    int id;
    QString TSetupDataRec::*text = nullptr;
    bool TSetupDataRec::*flag = nullptr;
    qint32 TSetupDataRec::*number = nullptr;
};

const std::vector<FieldBinding>& bindings()
{
    using R = TSetupDataRec;
    // Positional initialisers fill text, then flag, then number, so leading nullptrs select the
    // later kinds. This list must match ServerSettings entry for entry, because both are indexed
    // by the same i.
    static const std::vector<FieldBinding> b{
        {1, &R::Version},
        {2, &R::Storage_path},
        {3, nullptr, &R::DoBackup},
        {4, &R::BackupPath},
        {5, nullptr, nullptr, &R::BackupCount},
        {6, nullptr, nullptr, &R::BackupLastDate},
        {100, nullptr, &R::Enable_File_Name_Format},
        {101, &R::NamePrefix},
        {102, &R::NamePostfix},
        {103, &R::DateFormat},
        {104, &R::DateSeparator},
        {105, &R::TimeFormat},
        {106, nullptr, &R::Orignal_File_Name},
        {107, nullptr, &R::Add_Date},
        {108, nullptr, &R::Add_Time},
        {109, nullptr, &R::Numbering},
        {110, nullptr, &R::User_id},
        {111, &R::NameSeparator},
    };
    return b;
}

void assign(TSetupDataRec& setup, const FieldBinding& b, const QString& text)
{
    // A flag is true only for "True" in any case, or for "1", after trimming. A number that does
    // not parse as an int becomes 0.
    if (b.text)
        setup.*b.text = text;
    else if (b.flag)
        setup.*b.flag =
            text.trimmed().compare(u"True"_s, Qt::CaseInsensitive) == 0 || text.trimmed() == u"1"_s;
    else if (b.number)
        setup.*b.number = text.trimmed().toInt();
}

QVariant fieldValue(const TSetupDataRec& setup, const FieldBinding& b)
{
    if (b.text)
        return setup.*b.text;
    if (b.flag)
        return setup.*b.flag;
    return setup.*b.number;
}

} // namespace

std::vector<SettingDef> ServerSettings(const QString& programFolder)
{
    QString backupFolder = programFolder;
    if (!backupFolder.endsWith(u'/'))
        backupFolder += u'/';
    return {
        {1, u"Version"_s, QString::fromUtf16(kArchiveVersion)},
        {2, u"Storage_path"_s, false},
        {3, u"DoBackup"_s, false},
        {4, u"BackupPath"_s, backupFolder + u"BackUp/"_s},
        {5, u"BackupCount"_s, 10},
        {6, u"BackupLastDate"_s, 0},
        {100, u"Enable_File_Name_Format"_s, false},
        {101, u"NamePrefix"_s, QString()},
        {102, u"NamePostfix"_s, QString()},
        {103, u"DateFormat"_s, u"dd/mm/yyyy"_s},
        {104, u"DateSeparator"_s, u"-"_s},
        {105, u"TimeFormat"_s, u"hh:mm:ss"_s},
        {106, u"Orignal_File_Name"_s, true},
        {107, u"Add_Date"_s, false},
        {108, u"Add_Time"_s, false},
        {109, u"Numbering"_s, false},
        {110, u"User_ID"_s, false},
        {111, u"NameSeparator"_s, QString()},
    };
}

TSetupDataRec LoadSetupData(Tx11AdoConnection& connection, const QString& programFolder)
{
    TSetupDataRec setup;
    const auto settings = ServerSettings(programFolder);
    try {
        // One query for the whole record: this runs for every document added.
        QHash<qint64, QString> stored;
        // Ids above the last listed one, such as SettingLastBarcodeDocSerial, are left out. The
        // bound comes from settings.back(), so the list must end with its largest id.
        const DbResult r = connection.query(u"SELECT Setting_id, Setting_value FROM Settings "
                                            u"WHERE Setting_id <= %1"_s.arg(settings.back().id),
                                            {});
        for (const auto& row : r.rows)
            stored.insert(row.value(0).toLongLong(), row.value(1).toString());
        for (size_t i = 0; i < settings.size(); ++i) {
            const SettingDef& s = settings[i];
            const auto found = stored.constFind(s.id);
            QString text = found == stored.cend() ? QString() : *found;
            // A missing row is written with its default. Its empty text is then replaced below by
            // the default's text, so the record gets the same value that was stored.
            if (found == stored.cend())
                connection.SaveSetting(s.id, s.name, s.defaultValue);
            if (text.isEmpty())
                text = Tx11AdoConnection::settingText(s.defaultValue);
            assign(setup, bindings()[i], text);
        }
    } catch (const DbError&) {
        // what was read stays; the rest keeps the record's own defaults
    }
    return setup;
}

bool SaveSetupData(Tx11AdoConnection& connection, const TSetupDataRec& setup)
{
    // Only the ids and names are used here, so the backup folder default does not matter.
    const auto settings = ServerSettings(QString());
    return connection.Transaction([&] {
        for (size_t i = 0; i < settings.size(); ++i) {
            const int id = settings[i].id;
            // Version, storage path and last backup date are never written from the record; only
            // the dialog-edited ids are saved.
            if (id == SettingVersion || id == SettingStoragePath || id == SettingBackupLastDate)
                continue;
            connection.SaveSetting(id, settings[i].name, fieldValue(setup, bindings()[i]));
        }
    });
}
