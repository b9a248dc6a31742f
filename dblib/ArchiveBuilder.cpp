/*
 * Creates a new archive database with its tables and starting rows, checks whether an open
 * database is an archive, and brings an older archive up to the current version. CreateNewArchive
 * validates the request, hashes the password, and makes the storage folder and the empty database.
 * It then writes the schema, file types, templates, first principals and settings within one
 * transaction, and on a failure drops the database and removes the folder again. UpgradeArchive
 * acts only when ArchiveNeedsUpgrade finds an old version, a narrow column or missing text search.
 * It then replays the version steps from the stored version. Table and index shapes come from the
 * archive description; the SQL comes from the connection's dialect.
 */
#include "ArchiveBuilder.h"

#include "ArchiveSchema.h"
#include "BiLang.h"
#include "FolderCode.h"
#include "PasswordHash.h"
#include "SqlDialect.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"
#include "TxBiStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Callers pass only names of described tables; the assert catches any other name in debug builds.
const TableDef& table(const QString& name)
{
    const TableDef* def = FindArchiveTable(name);
    Q_ASSERT(def);
    return *def;
}

// The name must be one of the indexes the table's description holds.
const IndexDef& index(const TableDef& t, const QString& name)
{
    for (const IndexDef& i : t.indexes) {
        if (i.name == name)
            return i;
    }
    Q_ASSERT_X(false, "index", "not in the archive description");
    return t.indexes.front();
}

void run(Tx11AdoConnection& connection, const QStringList& statements)
{
    for (const QString& statement : statements)
        connection.query(statement);
}

// Built once on first use and shared. Ids 1 to 7 are the codes ValidateNewArchive returns, and 10
// is the message CheckIsArchive gives.
const TxBiStrings& newArchiveMessages()
{
    static const TxBiStrings messages = [] {
        TxBiStrings m;
        m.Add(1, u"من فضلك أدخل اسم الأرشيف."_s, u"Please enter archive name."_s);
        m.Add(2, u"من فضلك أدخل مسار الأرشيف."_s, u"Please enter storage path."_s);
        m.Add(3, u"من فضلك أدخل المسمى المقترح لمجموعة الإدارة."_s,
              u"Please enter suggested administrators group name."_s);
        m.Add(4, u"من فضلك أدخل اسم المستخدم."_s, u"Please enter user name."_s);
        m.Add(5, u"من فضلك أدخل كلمة المرور مع التأكيد."_s, u"Please enter password with confirmation."_s);
        m.Add(6, u"كلمتى المرور غير متطابقتين."_s, u"Password mismatch. Please confirm password."_s);
        m.Add(7, u"مسار تخزين الأرشيف لابد ألا يكون موجودا من قبل حيث سيتم إنشاؤه."_s,
              u"Storage path must not exist. It will be created."_s);
        m.Add(8, u"تم إنشاء الأرشيف بنجاح وجاهز للإستخدام."_s,
              u"New archive has been created successfuly and ready for use."_s);
        m.Add(9, u"تم اختيار الارشيف بنجاح."_s, u"The Arcive has been selected successfully."_s);
        m.Add(10, u"من فضلك اختر الارشيف الصحيح"_s,
              u"Incorrect archive structure.Please select correct archive."_s);
        return m;
    }();
    return messages;
}

// A PostgreSQL identifier in double quotes, so any archive name can name its database.
QString quotedIdentifier(const QString& name)
{
    // Doubling each quote keeps it inside the identifier: a name a"b becomes "a""b".
    QString q = name;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

// A copy of the parameters pointed at the server's postgres database. It is used to create or drop
// the archive's database, which at that moment does not exist yet or should not be in use.
ConnectionParams maintenanceDatabase(const ConnectionParams& database)
{
    ConnectionParams p = database;
    p.database = u"postgres"_s;
    return p;
}

// Creates the empty database the archive will live in; throws DbError.
void createDatabase(const ConnectionParams& database)
{
    // For SQLite the database is a file. An existing file is refused, and otherwise nothing is
    // made here.
    if (database.backend == DbBackendKind::SQLite) {
        if (QFileInfo::exists(database.database))
            throw DbError(u"The database file "_s + database.database + u" exists already."_s);
        return; // opening creates the file
    }
    Tx11AdoConnection server(maintenanceDatabase(database));
    if (!server.Open())
        throw DbError(server.ErrorMessage());
    // Using template0 with UTF8 gives the new database an encoding that does not depend on the
    // server's default template.
    server.query(u"CREATE DATABASE "_s + quotedIdentifier(database.database) +
                 u" TEMPLATE template0 ENCODING 'UTF8'"_s);
}

void dropDatabase(const ConnectionParams& database)
{
    if (database.backend == DbBackendKind::SQLite) {
        // Removes the file together with the write-ahead log, shared-memory and rollback journal
        // files SQLite keeps beside it. Files that are missing are simply not removed.
        for (const char16_t* suffix : {u"", u"-wal", u"-shm", u"-journal"})
            QFile::remove(database.database + QString::fromUtf16(suffix));
        return;
    }
    Tx11AdoConnection server(maintenanceDatabase(database));
    // If the server cannot be reached, nothing is dropped and no error is raised.
    if (server.Open())
        server.Exec(u"DROP DATABASE IF EXISTS "_s + quotedIdentifier(database.database));
}

// User 1, with parent 0, is the group named in the request and has no password. User 2 sits under
// it with the hashed password. Folder 1 is the root, named after the archive, with the code 0 . 1
// that upgrade step 1.0.21 also gives top folders. Both users get SecFolderDoc rows on folder 1
// with the same 4095 values as their user rows.
void insertFirstPrincipals(Tx11AdoConnection& c, const NewArchiveRequest& r, const QString& passwordHash)
{
    c.query(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
            u"VALUES (1, 0, ?, 4095, 4095, 4095)"_s,
            {r.groupName});
    c.query(
        u"INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features, Folder_perm, Doc_perm) "
        u"VALUES (2, 1, ?, ?, 4095, 4095, 4095)"_s,
        {r.userName, passwordHash});
    c.query(
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Doc_count, Map, Locked, User_id, Folder_Code) "
        u"VALUES (1, 0, ?, 0, '', 0, 0, '0 . 1')"_s,
        {r.archiveName});
    for (int user : {1, 2})
        c.query(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                u"VALUES (?, 1, 0, 4095, 4095)"_s,
                {user});
}

// --- upgrade steps ---------------------------------------------------------------------------

// Text columns a release made wider than they were. Archives at any version may still hold the
// narrower column (the width changed without a version step), so the upgrade check compares the
// declared length itself.
struct WidenedColumn
{
    const char16_t* table;
    const char16_t* column;
};
// narrowColumns checks each entry against the length the archive description gives for that
// column, so adding a pair here is all that is needed to widen another column.
constexpr WidenedColumn kWidenedColumns[] = {
    {u"secUsers", u"User_pass"}, // password hashes need more room than the letter-pair form
};

// The widened columns that are still narrower than described.
std::vector<std::pair<const TableDef*, const ColumnDef*>> narrowColumns(Tx11AdoConnection& c)
{
    std::vector<std::pair<const TableDef*, const ColumnDef*>> narrow;
    for (const WidenedColumn& w : kWidenedColumns) {
        const TableDef& t = table(QString::fromUtf16(w.table));
        const ColumnDef* described = t.column(QString::fromUtf16(w.column));
        Q_ASSERT(described);
        // This is the length the database itself reports, not the described one.
        const int length = DeclaredTextLength(c, t.name, described->name);
        // A length of 0 means no length could be read, because there was no row or no number in
        // the declared type; such a column is left alone.
        if (length > 0 && length < described->length)
            narrow.emplace_back(&t, described);
    }
    return narrow;
}

// Helpers the version steps share. addColumn checks for the column first, but the index helpers do
// not check, so the steps test with hasIndex before calling them.
class Upgrade
{
public:
    explicit Upgrade(Tx11AdoConnection& c) : m_c(c) {}

    bool hasColumn(const QString& t, const QString& column) { return m_c.FieldExists(t, column); }
    bool hasIndex(const QString& t, const QString& name) { return m_c.IndexExists(t, name); }

    void addColumn(const QString& t, const ColumnDef& column)
    {
        if (!hasColumn(t, column.name))
            m_c.query(m_c.dialect().addColumn(table(t), column));
    }

    void recreateIndex(const QString& t, const QString& name)
    {
        // The index is dropped and made again so that it takes the columns the archive description
        // now gives it.
        m_c.query(u"DROP INDEX "_s + name);
        createIndex(t, name);
    }

    void createIndex(const QString& t, const QString& name)
    {
        m_c.query(m_c.dialect().createIndex(table(t), index(table(t), name)));
    }

    // Writes the backup settings with starting values: backup off, no path, a count of 1 and a
    // last date of 0. These are settings ids 3 to 6, the same ids CreateNewArchive writes.
    void backupSettings()
    {
        m_c.SaveSetting(3, u"DoBackup"_s, false);
        m_c.SaveSetting(4, u"BackupPath"_s, QString());
        m_c.SaveSetting(5, u"BackupCount"_s, 1);
        m_c.SaveSetting(6, u"BackupLastDate"_s, 0);
    }

    void renumberFromTop(const QString& rootCode)
    {
        // Gives the folders with parent 0 the root code, then has RenumberFolderCodes renumber
        // from parent 0.
        m_c.query(u"UPDATE Folders SET Folder_Code = ? WHERE Parent_id = 0"_s, {rootCode});
        RenumberFolderCodes(m_c, 0);
    }

    Tx11AdoConnection& m_c;
};

// An older column as the upgrade adds it: nullable, with the given default.
ColumnDef addedColumn(const QString& name, ColumnType type = ColumnType::Integer,
                      std::optional<QString> def = u"0"_s)
{
    // Example: addedColumn("Time_In") is an Integer column with default 0, while the Folder_Code
    // step passes nullopt for no default.
    return {name, type, 0, false, std::move(def)};
}

// Raises the last dot-separated number by one: 1.0.14 gives 1.0.15. With no dot, dot is -1,
// left(0) is empty and the whole string is taken as the number.
QString nextPatch(const QString& version)
{
    const qsizetype dot = version.lastIndexOf(u'.');
    return version.left(dot + 1) + QString::number(version.mid(dot + 1).toInt() + 1);
}

QString storedVersion(Tx11AdoConnection& c)
{
    const DbResult r = c.query(u"SELECT Setting_value FROM Settings WHERE Setting_id = 1"_s);
    // An archive without this row, or with a null value, reads as the literal Version. That
    // matches no step, so only the closing index, column and version work applies to it.
    if (r.rows.empty() || !r.rows.front().value(0).isValid())
        return u"Version"_s;
    return r.rows.front().value(0).toString();
}

void applyUpgradeSteps(Tx11AdoConnection& c, const std::function<void(const QString&)>& progress)
{
    Upgrade u(c);
    // The fold function setup runs first, as in CreateArchiveSchema, before any step or index is
    // made.
    run(c, c.dialect().foldFunctionSetup());
    // Each step that runs advances v, so the steps must stay in ascending order. An archive at
    // 1.0.12 runs the 1.0.12 step, the 1.0.13 step and every later one in the same pass.
    QString v = storedVersion(c);
    // A step runs only when v equals its from version. It reports "from -> to" before its work and
    // moves v on to its to version after it.
    auto step = [&](const QString& from, const QString& to, const std::function<void()>& work) {
        if (v != from)
            return;
        if (progress)
            progress(from + u" -> "_s + to);
        work();
        v = to;
    };
    auto nothing = [] {
    };

    step(u"1.0.0"_s, u"1.0.1"_s, [&] {
        if (!u.hasColumn(u"Doc_Ver"_s, u"Folder_ID"_s)) {
            u.addColumn(u"Doc_Ver"_s, addedColumn(u"Folder_ID"_s));
            // The Folder_ID values are copied from Doc_Store only when the column is being added.
            // Versions with no matching Doc_Store row keep the default 0.
            c.query(u"UPDATE Doc_Ver SET Folder_ID = (SELECT Doc_Store.Folder_id FROM Doc_Store WHERE "
                    u"Doc_Store.Doc_id = Doc_Ver.Doc_id) WHERE EXISTS (SELECT 1 FROM Doc_Store WHERE "
                    u"Doc_Store.Doc_id = Doc_Ver.Doc_id)"_s);
        }
        u.addColumn(u"Doc_Ver"_s, addedColumn(u"Time_In"_s));
        if (u.hasIndex(u"Doc_Ver"_s, u"Doc_Ver_K0"_s))
            u.recreateIndex(u"Doc_Ver"_s, u"Doc_Ver_K0"_s);
        if (!u.hasIndex(u"Doc_Ver"_s, u"Doc_Ver_K4"_s))
            u.createIndex(u"Doc_Ver"_s, u"Doc_Ver_K4"_s);
        u.addColumn(u"Folders"_s, addedColumn(u"User_id"_s));
    });
    // Versions 1.0.1 to 1.0.10 need no change and all jump to 1.0.11. Because the 1.0.0 step
    // leaves v at 1.0.1, the first pass of this loop carries it on within the same run.
    for (int patch = 1; patch <= 10; ++patch)
        step(u"1.0."_s + QString::number(patch), u"1.0.11"_s, nothing);
    step(u"1.0.11"_s, u"1.0.12"_s, [&] {
        if (!c.TableExists(u"Doc_RelationShips"_s))
            c.query(c.dialect().createTable(table(u"Doc_RelationShips"_s)));
        if (!u.hasIndex(u"Doc_RelationShips"_s, u"Doc_RelationShips_K0"_s))
            u.createIndex(u"Doc_RelationShips"_s, u"Doc_RelationShips_K0"_s);
    });
    step(u"1.0.12"_s, u"1.0.13"_s, [&] {
        // Folder_Code is added with no default and then filled: the top folders get 0 and the rest
        // are renumbered from there.
        u.addColumn(u"Folders"_s, addedColumn(u"Folder_Code"_s, ColumnType::LongText, std::nullopt));
        u.renumberFromTop(u"0"_s);
    });
    step(u"1.0.13"_s, u"1.0.14"_s, [&] {
        const TableDef& docStore = table(u"Doc_Store"_s);
        // Only when the column exists. alterColumnType receives the table's current field and
        // index names along with the described column, and returns statements that run in order.
        if (u.hasColumn(docStore.name, u"Doc_name"_s))
            run(c, c.dialect().alterColumnType(docStore, c.FieldNames(docStore.name),
                                               c.IndexNames(docStore.name), *docStore.column(u"Doc_name"_s)));
    });
    // Each pass moves one patch on, so 1.0.14 is carried through the chain to 1.0.18 within one
    // run.
    for (int patch = 14; patch <= 17; ++patch)
        step(u"1.0."_s + QString::number(patch), nextPatch(u"1.0."_s + QString::number(patch)), nothing);
    step(u"1.0.18"_s, u"1.0.19"_s, [&] { u.backupSettings(); });
    step(u"1.0.19"_s, u"1.0.20"_s, [&] {
        u.addColumn(u"Doc_Store"_s, addedColumn(u"Parent_Class_ID"_s));
        u.addColumn(u"Folders"_s, addedColumn(u"Class_ID"_s));
        u.addColumn(u"VellumexInfo"_s, addedColumn(u"Folder_ID"_s));
        u.addColumn(u"Keywords"_s, addedColumn(u"Folder_ID"_s));
        // Allow_Inhirit is added as a Bit column with the default 0.
        u.addColumn(u"ClassFields"_s, addedColumn(u"Allow_Inhirit"_s, ColumnType::Bit));
        u.backupSettings();
    });
    step(u"1.0.20"_s, u"1.0.21"_s, [&] {
        if (u.hasIndex(u"VellumexInfo"_s, u"VellumexInfo_K0"_s))
            u.recreateIndex(u"VellumexInfo"_s, u"VellumexInfo_K0"_s);
        if (u.hasIndex(u"Keywords"_s, u"Keywords_K0"_s))
            u.recreateIndex(u"Keywords"_s, u"Keywords_K0"_s);
    });
    // Top folders get the code 0 . 1, the same code CreateNewArchive gives the root folder, and
    // the rest are renumbered beneath it.
    step(u"1.0.21"_s, u"1.0.22"_s, [&] { u.renumberFromTop(u"0 . 1"_s); });
    // 1.0.22 to 1.0.25 are chained the same way and end at 1.0.26.
    for (int patch = 22; patch <= 25; ++patch)
        step(u"1.0."_s + QString::number(patch), nextPatch(u"1.0."_s + QString::number(patch)), nothing);

    // The contents search came later than any version step: its tables are made when missing, and
    // every version stored so far waits to be read.
    SetUpTextSearch(c);
    // Archives made by older releases lack the indexes that serve the folded name comparisons.
    for (const TableDef& t : ArchiveTables()) {
        const QStringList present = c.IndexNames(t.name);
        for (const IndexDef& i : t.indexes) {
            // Index names are compared without regard to case, so an index the backend reports in
            // another case than the description writes is not made twice.
            if (!present.contains(i.name, Qt::CaseInsensitive))
                c.query(c.dialect().createIndex(t, i));
        }
    }
    // Widens each column still narrower than described, whatever version the archive was at.
    for (const auto& [t, column] : narrowColumns(c))
        run(c, c.dialect().alterColumnType(*t, c.FieldNames(t->name), c.IndexNames(t->name), *column));
    // The current version is written last, whether or not any step matched the stored one.
    c.SaveSetting(1, u"Version"_s, QString::fromUtf16(kArchiveVersion));
}

} // namespace

// The fold functions are set up before any table. Each described table is then followed by its own
// indexes, and the contents-search index comes last.
void CreateArchiveSchema(Tx11AdoConnection& connection)
{
    const SqlDialect& dialect = connection.dialect();
    run(connection, dialect.foldFunctionSetup());
    for (const TableDef& t : ArchiveTables()) {
        connection.query(dialect.createTable(t));
        for (const IndexDef& i : t.indexes)
            connection.query(dialect.createIndex(t, i));
    }
    CreateTextIndex(connection);
}

void InsertFileTypes(Tx11AdoConnection& connection)
{
    struct FileType
    {
        int id;
        const char16_t* description;
        const char16_t* extension;
    };
    // Fixed ids 0 to 20; id 0, with an empty extension, is the unknown type.
    static const FileType types[] = {
        {0, u"Unknown", u""},
        {1, u"Microsoft Access Database", u"mdb"},
        {2, u"Microsoft Access MDE Database", u"mde"},
        {3, u"Microsoft Outlook Item", u"msg"},
        {4, u"Microsoft PowerPoint Presentation", u"ppt"},
        {5, u"Microsoft Publisher Document", u"pub"},
        {6, u"Microsoft Excel 97-2003 Worksheet", u"xls"},
        {7, u"Microsoft Word 97-2003 Document", u"doc"},
        {8, u"Adobe Acrobat Document", u"pdf"},
        {9, u"Application Program", u"exe"},
        {10, u"Application Program", u"com"},
        {11, u"Text Document", u"txt"},
        {12, u"Windows Theme File", u"Theme"},
        {13, u"Pascal Source File", u"pas"},
        {14, u"Batch File", u"bat"},
        {15, u"Window Bitmap", u"bmp"},
        {16, u"Compuservs Graphics Interchange", u"gif"},
        {17, u"JPEG image", u"jpeg"},
        {18, u"JPG image", u"jpg"},
        {19, u"Portable Network Graphics", u"png"},
        {20, u"Encapsulated PostScript", u"eps"},
    };
    for (const FileType& t : types)
        connection.query(u"INSERT INTO File_Type (Type_id, Description, File_ext) VALUES (?, ?, ?)"_s,
                         {t.id, QString::fromUtf16(t.description), QString::fromUtf16(t.extension)});
}

void InsertStartingTemplates(Tx11AdoConnection& connection)
{
    // One value list, Country, with id 1 and four rows numbered 1 to 4; field 2 below refers to it
    // through List_id 1.
    connection.query(u"INSERT INTO ValueLists (List_id, List_name) VALUES (1, 'Country')"_s);
    const char16_t* countries[] = {u"Egypt", u"KSA", u"UAE", u"US"};
    for (int row = 0; row < 4; ++row)
        connection.query(u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (1, ?, ?)"_s,
                         {row + 1, QString::fromUtf16(countries[row])});

    struct Field
    {
        int id;
        const char16_t* name;
        int dataType;
        int listId;
    };
    // Several names end with a blank: existing archives hold them that way.
    static const Field fields[] = {
        {1, u"Age", 1, 0},           {2, u"Country", 5, 1},         {3, u"Name", 0, 0},
        {4, u"Adress 1", 0, 0},      {5, u"Adress 2", 0, 0},        {6, u"City", 0, 0},
        {7, u"Zip Code", 0, 0},      {8, u"Telephone", 0, 0},       {9, u"Web site ", 0, 0},
        {18, u"Email", 0, 0},        {10, u"Web site ", 0, 0},      {11, u"First Name ", 0, 0},
        {12, u"Middle Name ", 0, 0}, {13, u"Last Name ", 0, 0},     {14, u"Job title ", 0, 0},
        {15, u"Organization", 0, 0}, {16, u"Department", 0, 0},     {17, u"State ", 0, 0},
        {19, u"Date ", 2, 0},        {20, u"Date of birth ", 2, 0}, {21, u"Start Date ", 2, 0},
        {22, u"End Date ", 2, 0},    {23, u"Start time", 3, 0},     {24, u"End time", 3, 0},
        {25, u"Time", 3, 0},         {26, u"Accepted", 4, 0},       {27, u"Fiished", 4, 0},
    };
    // Ids are not in order (18 sits between 9 and 10), and names repeat: 9 and 10 are both "Web
    // site ". Each row is inserted exactly as listed.
    for (const Field& f : fields)
        connection.query(u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id, Duplicate) "
                         u"VALUES (?, ?, ?, ?, 0)"_s,
                         {f.id, QString::fromUtf16(f.name), f.dataType, f.listId});

    connection.query(u"INSERT INTO Classes (Class_id, Class_name) VALUES (1, 'Customers')"_s);
    connection.query(u"INSERT INTO Classes (Class_id, Class_name) VALUES (2, 'Employee')"_s);
    // Class 1 gets fields 1 to 7, and class 2 gets eleven fields; the ClassFields rows are
    // inserted in the order given here.
    const std::pair<int, std::vector<int>> classFields[] = {
        {1, {1, 2, 3, 4, 5, 6, 7}},
        {2, {1, 2, 3, 11, 12, 13, 4, 5, 6, 7, 19}},
    };
    for (const auto& [classId, fieldIds] : classFields) {
        for (int fieldId : fieldIds)
            connection.query(u"INSERT INTO ClassFields (Field_id, Class_id) VALUES (?, ?)"_s,
                             {fieldId, classId});
    }
}

QString NewArchiveMessage(int id)
{
    return newArchiveMessages().GetItem(id);
}

// Returns the id of the first failing check for NewArchiveMessage, or 0 when all checks pass.
// Names are checked after trimming, but the password is checked as given, so a password of blanks
// passes. The storage path must not exist, because CreateNewArchive creates it and removes it with
// everything inside on a failure.
int ValidateNewArchive(const NewArchiveRequest& r)
{
    if (r.archiveName.trimmed().isEmpty())
        return 1;
    if (r.storagePath.trimmed().isEmpty())
        return 2;
    if (r.groupName.trimmed().isEmpty())
        return 3;
    if (r.userName.trimmed().isEmpty())
        return 4;
    if (r.password.isEmpty())
        return 5;
    if (r.password != r.confirmPassword)
        return 6;
    if (QFileInfo::exists(r.storagePath))
        return 7;
    return 0;
}

QString CreateNewArchive(Tx11AdoConnection& connection, const ConnectionParams& database,
                         const NewArchiveRequest& request)
{
    if (const int message = ValidateNewArchive(request))
        return NewArchiveMessage(message);
    const QString passwordHash = HashPassword(request.password);
    // An empty hash means hashing failed. Nothing has been made yet, so there is nothing to undo.
    if (passwordHash.isEmpty())
        return BiStr(u"تعذر حفظ كلمة المرور."_s, u"The password cannot be stored."_s);
    // mkpath also makes any missing parent folders.
    if (!QDir().mkpath(request.storagePath))
        return BiStr(u"تعذر إنشاء مسار التخزين: "_s, u"The storage path cannot be created: "_s) +
               request.storagePath;

    // databaseMade tells the cleanup whether there is a database to drop. A failure inside
    // createDatabase, such as an SQLite file that already exists, must not remove a database this
    // call did not make.
    bool databaseMade = false;
    QString failure;
    try {
        createDatabase(database);
        databaseMade = true;
        connection.setParams(database);
        if (!connection.Open())
            throw DbError(connection.ErrorMessage());
        // All writes to the new database go through one Transaction call. A false return is turned
        // into a DbError so that it reaches the same cleanup as a thrown one.
        const bool done = connection.Transaction([&] {
            CreateArchiveSchema(connection);
            InsertFileTypes(connection);
            InsertStartingTemplates(connection);
            insertFirstPrincipals(connection, request, passwordHash);
            connection.SaveSetting(1, u"Version"_s, QString::fromUtf16(kArchiveVersion));
            connection.SaveSetting(2, u"Storage path"_s, request.storagePath);
            connection.SaveSetting(3, u"DoBackup"_s, false);
            connection.SaveSetting(4, u"BackupPath"_s, request.backupPath);
            connection.SaveSetting(5, u"BackupCount"_s, 1);
            connection.SaveSetting(6, u"BackupLastDate"_s, u"0"_s);
        });
        if (!done)
            throw DbError(connection.ErrorMessage());
        return {};
    } catch (const DbError& e) {
        failure = e.message();
    }
    // Cleanup runs only after a failure. The connection is closed before the drop, and the storage
    // folder made above is removed together with its contents.
    connection.Close();
    if (databaseMade)
        dropDatabase(database);
    QDir(request.storagePath).removeRecursively();
    return failure;
}

// Checks only that five core tables exist, without regard to case; the version is left to
// ArchiveNeedsUpgrade.
QString CheckIsArchive(Tx11AdoConnection& connection)
{
    const QStringList tables = connection.TableNames();
    for (const char16_t* required : {u"Classes", u"ClassFields", u"Doc_Store", u"Folders", u"Keywords"}) {
        if (!tables.contains(QString::fromUtf16(required), Qt::CaseInsensitive))
            return NewArchiveMessage(10);
    }
    return {};
}

bool ArchiveNeedsUpgrade(Tx11AdoConnection& connection)
{
    // Any database error while checking counts as needing an upgrade, so UpgradeArchive goes on to
    // try one.
    try {
        return storedVersion(connection) != QString::fromUtf16(kArchiveVersion) ||
               !narrowColumns(connection).empty() || TextSearchNeedsSetup(connection);
    } catch (const DbError&) {
        return true;
    }
}

int DeclaredTextLength(Tx11AdoConnection& connection, const QString& table, const QString& column)
{
    // Example: a column declared VARCHAR(30) gives 30 on either backend. A column that is not
    // found, or a type with no length such as TEXT, gives 0.
    if (connection.backendKind() == DbBackendKind::PostgreSQL) {
        const DbResult r =
            connection.query(u"SELECT character_maximum_length FROM information_schema.columns "
                             u"WHERE table_schema = current_schema() AND table_name = lower(?) "
                             u"AND column_name = lower(?)"_s,
                             {table, column});
        return r.rows.empty() ? 0 : r.rows.front().value(0).toInt();
    }
    // SQLite keeps the declared type as written, e.g. "VARCHAR(30)"; the length check of the
    // archive's own tables is a separate constraint that follows the same number.
    const DbResult r = connection.query(
        u"SELECT type FROM pragma_table_info(?) WHERE lower(name) = lower(?)"_s, {table, column});
    if (r.rows.empty())
        return 0;
    // Takes the first number in parentheses in the type, allowing blanks inside the brackets.
    static const QRegularExpression length(u"\\(\\s*(\\d+)\\s*\\)"_s);
    const QRegularExpressionMatch m = length.match(r.rows.front().value(0).toString());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool UpgradeArchive(Tx11AdoConnection& connection, QString* error,
                    const std::function<void(const QString&)>& progress)
{
    // An archive that needs nothing returns true without opening a transaction.
    if (!ArchiveNeedsUpgrade(connection))
        return true;
    // All the steps run inside one Transaction call, and progress is reported as each step starts.
    // A false return leads to the failure path.
    if (connection.Transaction([&] { applyUpgradeSteps(connection, progress); }))
        return true;
    // error may be null when the caller wants only the result. The message joins the localized
    // heading and the connection's error with CRLF.
    if (error)
        *error = BiStr(u"فشل فى التحديث."_s, u"Upgrade Fail."_s) + u"\r\n"_s + connection.ErrorMessage();
    return false;
}
