/*
 * Builds a fixed catalogue of named SQL providers and gives each session one item per entry, found
 * by name without regard to case. Each statement holds :Pn placeholders. A slot either takes
 * client text of a FilterKind, parsed against the tables it may name, or is filled only by the
 * server through setFragments. SetParams parses ";"-separated text, opens at once and remembers
 * any failure. read hands over those rows once, and later reads run the statement again. statement
 * splices in each placeholder's SQL and bound values and throws while any placeholder is unfilled.
 */
#include "Tx11ProviderList.h"

#include "ArchiveSchema.h"
#include "Helpers.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shorthand for one scope entry. The alias defaults to empty.
ScopeTable t(const char16_t* table, const char16_t* alias = u"")
{
    return {QString::fromUtf16(table), QString::fromUtf16(alias)};
}

// A slot that clients may fill with text of the given kind, read against these tables, with
// subject stored in the scope beside them.
ProviderSlot client(FilterKind kind, std::vector<ScopeTable> tables, QString subject = {})
{
    return {kind, {std::move(tables), std::move(subject)}};
}

// A slot with no client kind. parse throws if client text reaches it, so only setFragments can
// fill it.
ProviderSlot serverOnly(std::vector<ScopeTable> tables = {})
{
    return {std::nullopt, {std::move(tables), {}}};
}

// The joins of the document lists: the current version's size and storing user, the name of the
// user holding the document, its folder and class, and the permission rows of its folder.
const QString kDocListColumns =
    u"Doc_Store.*, Doc_Ver.Doc_size, secUsers.User_name, Sec1.User_name AS lockUserName, Folders.Caption, "
    u"Classes.Class_name, Folders.Parent_id"_s;
// Doc_Ver, secUsers and SecFolderDoc are inner joins, so a document lacking its current version
// row, its storing user or any folder permission row drops out. Each permission row of the folder
// repeats the document, which the DISTINCT in the statements folds away because no SecFolderDoc
// column is selected.
const QString kDocListJoins = u"Doc_Store INNER JOIN Doc_Ver ON Doc_Store.Doc_id = Doc_Ver.Doc_id AND "
                              u"Doc_Store.Doc_ver = Doc_Ver.Doc_ver "
                              u"INNER JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id "
                              u"INNER JOIN SecFolderDoc ON Doc_Store.Folder_id = SecFolderDoc.Folder_ID "
                              u"LEFT OUTER JOIN secUsers AS Sec1 ON Doc_Store.User_id = Sec1.User_id "
                              u"LEFT JOIN Folders ON Doc_Store.Folder_id = Folders.Folder_id "
                              u"LEFT JOIN Classes ON Doc_Store.Class_id = Classes.Class_id"_s;

// The tables and aliases of kDocListJoins, so a condition may name Sec1 as well as secUsers.
// DocList, FolderDetails and DocList1 share it.
std::vector<ScopeTable> docListScope()
{
    return {t(u"Doc_Store"),    t(u"Doc_Ver"), t(u"secUsers"), t(u"secUsers", u"Sec1"),
            t(u"SecFolderDoc"), t(u"Folders"), t(u"Classes")};
}

std::vector<ProviderDef> buildCatalogue()
{
    // Each of these is an AS name that a statement below gives to a column. They are registered
    // before any entry is built.
    for (const char16_t* alias :
         {u"lockUserName", u"VerFolder_ID", u"GenRemark", u"CurrentVer", u"VerCaption"})
        RegisterArchiveSpelling(QString::fromUtf16(alias));

    std::vector<ProviderDef> c;
    c.push_back({u"Folders"_s, u"SELECT * FROM Folders ORDER BY Parent_id, Folder_id"_s, {}, {}});
    c.push_back({u"Doc_Ver"_s, u"SELECT * FROM Doc_Ver"_s, {}, {}});
    // defaultValues is the client text parsed for the slots when no parameters have been set.
    // Entries with a null default here (Class_Fields, Keywords, ClassData, DocList1) keep their
    // placeholder unfilled, and opening them throws until a value is set.
    c.push_back({u"Doc_Store"_s,
                 u"SELECT * FROM Doc_Store WHERE :P1"_s,
                 u"1"_s,
                 {client(FilterKind::Value, {t(u"Doc_Store")}, u"Doc_Store.Folder_id"_s)}});
    c.push_back({u"DocList"_s,
                 u"SELECT DISTINCT "_s + kDocListColumns + u" FROM "_s + kDocListJoins + u" WHERE :P1"_s,
                 u"1"_s,
                 {client(FilterKind::Condition, docListScope())}});
    // Sorted by the folded name and then the raw name, so names that fold alike still keep a fixed
    // order.
    c.push_back(
        {u"Doc_Classes"_s, u"SELECT * FROM Classes ORDER BY vx_fold(Class_name), Class_name"_s, {}, {}});
    c.push_back({u"Value_Lists"_s, u"SELECT * FROM ValueLists"_s, {}, {}});
    c.push_back({u"Value_ListD"_s,
                 u"SELECT * FROM ValueListsD WHERE :P1"_s,
                 u"1"_s,
                 {client(FilterKind::Value, {t(u"ValueListsD")}, u"ValueListsD.List_id"_s)}});
    c.push_back({u"Class_Fields"_s,
                 u"SELECT * FROM ClassFields WHERE :P1"_s,
                 {},
                 {client(FilterKind::Value, {t(u"ClassFields")}, u"ClassFields.Class_id"_s)}});
    c.push_back({u"Custom_Fields"_s, u"SELECT * FROM CustomFields"_s, {}, {}});
    c.push_back({u"Keywords"_s,
                 u"SELECT * FROM Keywords WHERE :P1"_s,
                 {},
                 {client(FilterKind::Value, {t(u"Keywords")}, u"Keywords.Doc_id"_s)}});
    c.push_back(
        {u"ClassData"_s,
         u"SELECT ClassFields.Field_id, ClassFields.Class_id, ClassFields.Allow_Inhirit, "
         u"CustomFields.Field_name, CustomFields.Data_type, CustomFields.List_id, CustomFields.Duplicate "
         u"FROM ClassFields INNER JOIN CustomFields ON ClassFields.Field_id = CustomFields.Field_id "
         u"WHERE :P1"_s,
         {},
         {client(FilterKind::ComparisonTail, {t(u"ClassFields"), t(u"CustomFields")},
                 u"ClassFields.Class_id"_s)}});
    // The placeholder stands after the last join with no WHERE of its own, hence the WhereClause
    // kind. The LEFT JOIN on Keywords is the outer join that withNonNullPins lets the engine
    // narrow when the text pins a Keywords column.
    c.push_back(
        {u"Doc_Search"_s,
         u"SELECT DISTINCT Doc_Store.Doc_id, Doc_Store.Doc_type, Doc_Store.Doc_name, Doc_Store.Class_id, "
         u"Doc_Store.Folder_id, Doc_Store.Remarks, Doc_Store.Status_id, Doc_Store.Status_date, "
         u"Doc_Store.Doc_path, Doc_Store.Locked, Doc_Store.User_id, Doc_Store.Doc_ver, Doc_Store.Link_id, "
         u"Doc_Store.Shortcut, Folders.Caption, Classes.Class_name "
         u"FROM Doc_Store LEFT JOIN Keywords ON Doc_Store.Doc_id = Keywords.Doc_id "
         u"LEFT JOIN Folders ON Doc_Store.Folder_id = Folders.Folder_id "
         u"LEFT JOIN Classes ON Doc_Store.Class_id = Classes.Class_id "
         u"INNER JOIN SecFolderDoc ON Doc_Store.Folder_id = SecFolderDoc.Folder_ID :P1"_s,
         u"1"_s,
         {client(FilterKind::WhereClause,
                 {t(u"Doc_Store"), t(u"Keywords"), t(u"Folders"), t(u"Classes"), t(u"SecFolderDoc")})}});
    // Password data never leaves the server, so the user rows name their columns.
    c.push_back(
        {u"SecUser"_s,
         u"SELECT User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm, Expires, Expire_date, "
         u"Expired, Phone, Email FROM secUsers :P1"_s,
         u"1"_s,
         {client(FilterKind::WhereClause, {t(u"secUsers")})}});
    // Doc_Store.Remarks, Doc_Ver.Folder_ID and Doc_Store.Doc_ver are renamed so they do not clash
    // with same-named columns of the other table. F gives the document's current folder caption
    // and F1 gives the caption of the version's folder.
    c.push_back(
        {u"Doc_His"_s,
         u"SELECT Doc_Ver.Doc_id, Doc_Ver.Doc_ver, Doc_Ver.Date_in, Doc_Ver.Doc_map, Doc_Ver.Doc_size, "
         u"Doc_Ver.Doc_CRC, Doc_Ver.Remarks, Doc_Ver.Folder_ID AS VerFolder_ID, Doc_Ver.Time_In, "
         u"Doc_Ver.User_id, Doc_Store.Doc_type, Doc_Store.Doc_name, Doc_Store.Folder_id, Doc_Store.Class_id, "
         u"Doc_Store.Shortcut, Doc_Store.Link_id, Doc_Store.Remarks AS GenRemark, Doc_Store.Status_id, "
         u"Doc_Store.Status_date, Doc_Store.Doc_path, Doc_Store.Locked, Doc_Store.Doc_ver AS CurrentVer, "
         u"Classes.Class_name, secUsers.User_name, F.Caption, F1.Caption AS VerCaption "
         u"FROM Doc_Ver INNER JOIN Doc_Store ON Doc_Ver.Doc_id = Doc_Store.Doc_id "
         u"LEFT JOIN Classes ON Doc_Store.Class_id = Classes.Class_id "
         u"LEFT JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id "
         u"LEFT JOIN Folders AS F ON Doc_Store.Folder_id = F.Folder_id "
         u"LEFT JOIN Folders AS F1 ON Doc_Ver.Folder_ID = F1.Folder_id WHERE :P1"_s,
         u"1"_s,
         {client(FilterKind::Condition, {t(u"Doc_Ver"), t(u"Doc_Store"), t(u"Classes"), t(u"secUsers"),
                                         t(u"Folders", u"F"), t(u"Folders", u"F1")})}});
    c.push_back(
        {u"User_log"_s,
         u"SELECT secLog.Log_date, secLog.Log_time, secLog.User_id, secLog.Op_security, secLog.Op_folder, "
         u"secLog.Op_doc, secLog.OP_Remarks, secUsers.User_name "
         u"FROM secLog INNER JOIN secUsers ON secLog.User_id = secUsers.User_id :P1"_s,
         u"1"_s,
         {client(FilterKind::WhereClause, {t(u"secLog"), t(u"secUsers")})}});
    c.push_back(
        {u"SecFolderDoc"_s,
         u"SELECT SecFolderDoc.User_id, secUsers.User_name, SecFolderDoc.Folder_ID, SecFolderDoc.Doc_ID, "
         u"SecFolderDoc.Folder_perm, SecFolderDoc.Doc_perm "
         u"FROM SecFolderDoc INNER JOIN secUsers ON SecFolderDoc.User_id = secUsers.User_id WHERE :P1"_s,
         u"1"_s,
         {client(FilterKind::Condition, {t(u"SecFolderDoc"), t(u"secUsers")})}});
    // Starts from Folders with only left joins, so a folder without documents still yields a row
    // whose document columns are null. ConditionWithOrder carries an ORDER BY, which
    // withNonNullPins puts back after the pins.
    c.push_back(
        {u"FolderDetails"_s,
         u"SELECT DISTINCT Doc_Store.Doc_id, Doc_Store.Doc_type, Doc_Store.Doc_name, Folders.Folder_id, "
         u"Doc_Store.Class_id, Doc_Store.Remarks, Doc_Store.Shortcut, Doc_Store.Link_id, "
         u"Doc_Store.Status_id, "
         u"Doc_Store.Status_date, Doc_Store.Doc_path, Doc_Store.Locked, Doc_Store.User_id, "
         u"Doc_Store.Doc_ver, "
         u"Doc_Ver.Doc_size, secUsers.User_name, Sec1.User_name AS lockUserName, Folders.Caption, "
         u"Classes.Class_name, Folders.Parent_id, Folders.Folder_Code "
         u"FROM Folders LEFT JOIN Doc_Store ON Folders.Folder_id = Doc_Store.Folder_id "
         u"LEFT JOIN Doc_Ver ON Doc_Store.Doc_id = Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver "
         u"LEFT JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id "
         u"LEFT JOIN SecFolderDoc ON Folders.Folder_id = SecFolderDoc.Folder_ID "
         u"LEFT OUTER JOIN secUsers AS Sec1 ON Doc_Store.User_id = Sec1.User_id "
         u"LEFT JOIN Classes ON Doc_Store.Class_id = Classes.Class_id WHERE :P1"_s,
         u"1"_s,
         {client(FilterKind::ConditionWithOrder, docListScope())}});
    // One row per related document: its current version's size, not one row per version.
    c.push_back(
        {u"Doc_Relationship"_s,
         u"SELECT Doc_RelationShips.Rel_Doc_ID, Doc_Store.Status_id, Doc_Store.Doc_type, Doc_Store.Locked, "
         u"File_Type.File_ext, File_Type.Description, Doc_Store.Doc_path, Doc_Store.Doc_name, "
         u"Doc_Store.Folder_id, Doc_Ver.Doc_size "
         u"FROM Doc_RelationShips INNER JOIN Doc_Store ON Doc_RelationShips.Rel_Doc_ID = Doc_Store.Doc_id "
         u"INNER JOIN File_Type ON Doc_Store.Doc_type = File_Type.Type_id "
         u"INNER JOIN Doc_Ver ON Doc_Store.Doc_id = Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver :P1"_s,
         u"1"_s,
         {client(FilterKind::WhereClause,
                 {t(u"Doc_RelationShips"), t(u"Doc_Store"), t(u"File_Type"), t(u"Doc_Ver")})}});
    // The document list with extra class-field columns: the server fills the condition :P1 and
    // places the columns on the rows it read (TdocAdmin::AddCalssFieldsToDocListView).
    c.push_back({u"DocList1"_s,
                 u"SELECT DISTINCT "_s + kDocListColumns + u" FROM "_s + kDocListJoins + u" WHERE :P1"_s,
                 {},
                 {serverOnly(docListScope())}});
    return c;
}

// A column the condition pins to values at its top level is never null in a row it lets through.
// Saying so lets the engine turn an outer join on that column's table into an inner one (SQLite
// cannot see through the folding function by itself), so a keyword search starts from the keyword
// index instead of walking every document.
BoundSql withNonNullPins(FilterKind kind, const RenderedFilter& rendered)
{
    // Value and ComparisonTail filters, and filters with no pins or an empty condition, keep the
    // rendered SQL unchanged.
    if ((kind != FilterKind::Condition && kind != FilterKind::WhereClause &&
         kind != FilterKind::ConditionWithOrder) ||
        rendered.pinned.isEmpty() || rendered.condition.isEmpty())
        return {rendered.sql, rendered.params};
    QString condition;
    // Pin K.c and condition C give "K.c IS NOT NULL AND (C)", with "WHERE " in front for the
    // WhereClause kind and any ORDER BY after. IS NOT NULL binds nothing, so params stay as
    // rendered.
    for (const PinnedColumn& pin : rendered.pinned)
        condition += pin.qualifier + u'.' + pin.column + u" IS NOT NULL AND "_s;
    condition += u'(' + rendered.condition + u')';
    QString sql = kind == FilterKind::WhereClause ? u"WHERE "_s + condition : condition;
    if (!rendered.orderBy.isEmpty())
        sql += u' ' + rendered.orderBy;
    return {sql, rendered.params};
}

const QRegularExpression& placeholderPattern()
{
    // Built once. The greedy \d+ makes ":P12" slot 12, not slot 1 followed by "2".
    static const QRegularExpression pattern(u":P(\\d+)"_s);
    return pattern;
}

} // namespace

const QString& DocListSource()
{
    return kDocListJoins;
}

const std::vector<ProviderDef>& ProviderCatalogue()
{
    // Initialised on the first call only, which C++ serialises across threads, so the spellings
    // are also registered just once.
    static const std::vector<ProviderDef> catalogue = buildCatalogue();
    return catalogue;
}

// m_values starts with one nullopt per slot, so a new item is unfilled.
Tx11ProviderItem::Tx11ProviderItem(Tx11AdoConnection& connection, const ProviderDef& def)
    : m_connection(connection), m_def(def), m_values(def.slots.size())
{}

std::vector<std::optional<BoundSql>> Tx11ProviderItem::parse(const QString& params) const
{
    // The loop stops when the text is used up or the slots run out. Slots past the end stay
    // nullopt: "x" on a two-slot provider fills only :P1, and the provider then cannot open.
    // Pieces beyond the last slot are ignored.
    std::vector<std::optional<BoundSql>> values(m_def.slots.size());
    QString rest = params;
    static const QString separator = u";"_s;
    for (size_t n = 0; n < m_def.slots.size() && !rest.isEmpty(); ++n) {
        const QString value = GetToken(rest, separator);
        const ProviderSlot& slot = m_def.slots[n];
        // Thrown before anything is parsed for this slot, so the whole text fails rather than
        // being applied in part.
        if (!slot.clientKind)
            throw DbError(u"Placeholder :P%1 is not filled by clients."_s.arg(n + 1));
        values[n] = withNonNullPins(*slot.clientKind, ParseFilter(*slot.clientKind, value, slot.scope));
    }
    return values;
}

QString Tx11ProviderItem::SetParams(const QString& params)
{
    // Closed first, so after a failure below nothing from the previous opening can be read.
    close();
    try {
        // Placeholders this text gives no value stay unfilled, so the provider does not open.
        m_values = parse(params);
        // m_everSet stops open from replacing these values with DefaultValues.
        m_refusal.reset();
        m_everSet = true;
        open();
        // Set after open, which clears it, so the next read hands over these rows without running
        // the statement again.
        m_fresh = true;
        return {};
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        LogAdd(u"\r\nSetParams ('"_s + m_def.name + u"', '"_s + params + u"')\r\n"_s + message);
        // A refused text must not leave the provider answering an earlier or a default question.
        m_refusal = message;
        m_everSet = true;
        return message;
    }
}

// Does not open: the next open or read runs with the new values and reader. A nullopt entry, or a
// fragments vector shorter than the slots, keeps the existing value. Any earlier refusal is
// cleared.
void Tx11ProviderItem::setFragments(const std::vector<std::optional<BoundSql>>& fragments, RowReader reader)
{
    close();
    m_reader = std::move(reader);
    for (size_t n = 0; n < fragments.size() && n < m_values.size(); ++n) {
        if (fragments[n])
            m_values[n] = fragments[n];
    }
    m_refusal.reset();
    m_everSet = true;
}

BoundSql Tx11ProviderItem::statement() const
{
    BoundSql result;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(m_def.commandText);
    while (it.hasNext()) {
        const auto match = it.next();
        const int n = match.captured(1).toInt();
        // A number outside 1 to the slot count counts as unfilled, so :P0, or :P3 on a two-slot
        // provider, throws instead of indexing m_values.
        const auto& value = n >= 1 && size_t(n) <= m_values.size() ? m_values[size_t(n - 1)] : std::nullopt;
        if (!value)
            throw DbError(
                u"DataSetBeforeOpen: Incorrect parameters values.\r\nPlease check [DefaultValues] property."_s);
        // Text between placeholders is copied verbatim, and values are appended in match order, so
        // the ? markers and bound values stay aligned. A value with sql "a = ?" and params [5]
        // turns "WHERE :P1" into "WHERE a = ?" bound with [5].
        result.sql += m_def.commandText.mid(last, match.capturedStart() - last) + value->sql;
        result.params += value->params;
        last = match.capturedEnd();
    }
    result.sql += m_def.commandText.mid(last);
    return result;
}

const DbResult& Tx11ProviderItem::open()
{
    // Cleared first, so rows from a failed or repeated open are never handed over as the result of
    // SetParams.
    m_fresh = false;
    if (m_refusal)
        throw DbError(*m_refusal);
    // Defaults apply only before any SetParams or setFragments, and only to providers that have
    // slots and a non-null default. They are parsed again on each such open. A default that fails
    // to parse is only logged, which leaves the values unfilled, so statement throws just below.
    if (!m_everSet && !m_def.slots.empty() && !m_def.defaultValues.isNull()) {
        try {
            m_values = parse(m_def.defaultValues);
        } catch (const std::exception& e) {
            LogAdd(u"\r\nSetParams ('"_s + m_def.name + u"', '"_s + m_def.defaultValues + u"')\r\n"_s +
                   QString::fromUtf8(e.what()));
        }
    }
    BoundSql sql;
    try {
        sql = statement();
    } catch (const DbError& e) {
        LogAdd(e.message());
        throw;
    }
    // A reader set by setFragments replaces the plain query on every open.
    m_rows = m_reader ? m_reader(m_connection, sql) : m_connection.query(sql.sql, sql.params);
    m_open = true;
    return m_rows;
}

DbResult Tx11ProviderItem::read()
{
    // Runs the statement again unless SetParams has just opened and no one has read since.
    if (!m_open || !m_fresh)
        open();
    m_fresh = false;
    // exchange leaves m_rows empty, so the item keeps no copy while m_open stays true.
    return std::exchange(m_rows, {});
}

void Tx11ProviderItem::refresh()
{
    if (!m_open)
        return;
    // Keeps an unread SetParams result unread. If open throws, m_rows keeps the previous rows and
    // m_fresh stays false, as open left it.
    const bool fresh = m_fresh;
    try {
        open();
        m_fresh = fresh; // still unread, and now current
    } catch (const std::exception&) {
    }
}

void Tx11ProviderItem::close()
{
    m_fresh = false;
    m_open = false;
    m_rows = {};
}

Tx11ProviderList::Tx11ProviderList(Tx11AdoConnection& connection)
{
    for (const ProviderDef& def : ProviderCatalogue())
        m_items.push_back(std::make_unique<Tx11ProviderItem>(connection, def));
}

Tx11ProviderItem* Tx11ProviderList::find(const QString& name)
{
    for (const auto& item : m_items) {
        // First match wins. The catalogue's names differ even without regard to case, so at most
        // one item matches.
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

QString Tx11ProviderList::SetParams(const QString& providerName, const QString& params)
{
    Tx11ProviderItem* item = find(providerName);
    if (!item) {
        const QString line = u"\r\nSetParams: Provider name ("_s + providerName + u") not found."_s;
        LogAdd(line);
        // The logged line starts with CR LF, and trimmed removes that from the returned text.
        return line.trimmed();
    }
    return item->SetParams(params);
}

void Tx11ProviderList::Refresh(const QString& providerName)
{
    // Every item with the name is refreshed rather than stopping at the first, and an unknown name
    // does nothing.
    for (const auto& item : m_items) {
        if (item->Name().compare(providerName, Qt::CaseInsensitive) == 0)
            item->refresh();
    }
}
