// What a client written against the remote catalogue alone can do as an ordinary clerk: it calls
// the methods directly, with whatever arguments it likes, and the server alone decides.

#include "ClientDataSet.h"
#include "DocumentTransfer.h"
#include "Helpers.h"
#include "LogCodes.h"
#include "RemoteFixture.h"
#include "TDGCompressor.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exercises the remote server's access rules by logging in as the clerk or the administrator and
// calling the remote methods directly with chosen folder, document and user ids. Each refused call
// is judged by the module's error text, compared with one of the three fixed messages. It is also
// judged by `state()`, a text snapshot of the tables read straight through `m_direct`, taken
// before the calls and compared after each one. The helpers pack and checksum file contents for
// the transfer calls and reduce each call to the error text it leaves behind. The tests are
// instantiated through `VELLUMEX_ON_BOTH_BACKENDS`.
const QString kNoPermission = u"You have no premission to do this task"_s;
const QString kDocumentLocked = u"This Document is locked by another user."_s;
const QString kFolderLocked = u"This folder is locked by another user."_s;
// User ids of the two seeded accounts, passed as the last argument of each admin call; the log
// rows read later carry the same numbers, e.g. the clerk's login row reads "3".
constexpr qint32 kAdmin = 2;
constexpr qint32 kClerk = 3;

// Runs the plain bytes through `TDGCompressor` between two in-memory buffers; the result is the
// container that `DocAddNew` and `DocCheckIn` read from.
QByteArray pack(const QByteArray& plain)
{
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TDGCompressor().CompressStream(in, out);
    return out.data();
}

// CRC32 seeded with 0 over the unpacked bytes; the transfer calls receive it beside the unpacked
// size, so both describe the content before `pack`.
qint32 crcOf(const QByteArray& plain)
{
    return qint32(UpdateCRC32(0, plain.constData(), size_t(plain.size())));
}

// One remote call as a client makes it; it returns the module's error text afterwards.
struct Call
{
    // Shown through `SCOPED_TRACE`, so a failing expectation names the call that broke the rule.
    const char* name;
    // Takes the session to act as and returns the error text the module holds after the call.
    std::function<QString(ClientSession&)> run;
};

class RemoteAccess : public RemoteArchive
{
protected:
    // Everything a refused call could have changed, as text.
    QString state()
    {
        // Each value is followed by '|' and each row by a newline, and every query has an ORDER
        // BY. Equal table contents therefore give equal text, and any inserted, deleted or edited
        // row changes it.
        QString text;
        for (const char* query :
             {"SELECT Doc_id, Folder_id, Doc_name, Status_id, Locked, User_id, Doc_ver, Remarks, Class_ID "
              "FROM Doc_Store ORDER BY Doc_id",
              "SELECT Folder_id, Parent_id, Caption, Locked, User_id, Class_ID FROM Folders ORDER BY "
              "Folder_id",
              "SELECT Doc_id, Doc_ver, Folder_ID FROM Doc_Ver ORDER BY Doc_id, Doc_ver",
              "SELECT Keyword, Doc_id FROM Keywords ORDER BY Doc_id, Keyword",
              "SELECT Doc_id, Rel_Doc_ID FROM Doc_RelationShips ORDER BY Doc_id, Rel_Doc_ID",
              "SELECT Doc_id, Field_id, Field_data FROM VellumexInfo ORDER BY Doc_id, Field_id",
              "SELECT Class_id, Class_name FROM Classes ORDER BY Class_id",
              "SELECT Field_id, Field_name FROM CustomFields ORDER BY Field_id",
              "SELECT List_id, List_name FROM ValueLists ORDER BY List_id",
              "SELECT List_id, Row_id, Row_data FROM ValueListsD ORDER BY List_id, Row_id"}) {
            // `m_direct` reads the database directly, not through the server under test, so what
            // it sees does not depend on the clerk's rights.
            const DbResult r = m_direct->query(QString::fromLatin1(query));
            for (const QVariantList& row : r.rows) {
                for (const QVariant& v : row)
                    text += v.toString() + u'|';
                text += u'\n';
            }
        }
        return text;
    }

    // A document with a real file, added by the administrator into folder 5.
    qint32 addDocument(ClientSession& session, const QByteArray& plain)
    {
        QBuffer container;
        container.setData(pack(plain));
        container.open(QIODevice::ReadOnly);
        DocumentTransfer transfer(session);
        const qint32 id = transfer.DocAddNew(u"shared.txt"_s, {}, 5, qint32(plain.size()), crcOf(plain),
                                             session.currentUser().User_id, container);
        EXPECT_GT(id, 0) << session.admin().ErrorMessage().toStdString();
        return id;
    }

    // The result of `DocCheckIn` is ignored; the caller judges the call only by the error text the
    // module holds afterwards.
    static QString checkIn(ClientSession& s, qint32 folder, qint32 doc, const QByteArray& plain)
    {
        QBuffer container;
        container.setData(pack(plain));
        container.open(QIODevice::ReadOnly);
        DocumentTransfer(s).DocCheckIn(folder, doc, crcOf(plain), qint32(plain.size()),
                                       s.currentUser().User_id, container, u"edited"_s);
        return s.admin().ErrorMessage();
    }

    // On success the call fills `index`, and that entry is handed back through `FreeFileList`. An
    // empty string means success, so tests compare against `QString()`. `forPreview` selects the
    // reading-only copy instead of the check-out.
    static QString copyOut(ClientSession& s, qint32 folder, qint32 doc, bool forPreview)
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        qint32 index = -1;
        DocumentTransfer transfer(s);
        const qint32 me = s.currentUser().User_id;
        const bool ok = forPreview ? transfer.DocCopyOutForPreview(folder, doc, me, {}, index, sink)
                                   : transfer.DocCopyOut(folder, doc, me, {}, index, sink);
        if (ok)
            s.admin().FreeFileList(index);
        return ok ? QString() : s.admin().ErrorMessage();
    }

    // A random number is appended so each call adds different content. Success is reported as an
    // empty string, like `copyOut`.
    static QString addNew(ClientSession& s, qint32 folder)
    {
        const QByteArray plain = "a new one " + QByteArray::number(QRandomGenerator::global()->generate());
        QBuffer container;
        container.setData(pack(plain));
        container.open(QIODevice::ReadOnly);
        const qint32 id = DocumentTransfer(s).DocAddNew(u"new.txt"_s, {}, folder, qint32(plain.size()),
                                                        crcOf(plain), s.currentUser().User_id, container);
        return id > 0 ? QString() : s.admin().ErrorMessage();
    }
};

VELLUMEX_ON_BOTH_BACKENDS(RemoteAccess);

} // namespace

// The clerk sees folder 5 and not folder 6 (document 12). Every call that reads or changes
// document 12 or changes folder 6 is refused, whichever folder the call names, and changes
// nothing; adding a new document into folder 6 stays possible.
TEST_P(RemoteAccess, FoldersTheUserMayNotViewCannotBeReachedThroughTheirDocuments)
{
    // Document 12 lies in folder 6, which the clerk cannot view; documents 10 and 11 lie in the
    // visible folder 5.
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    TdocAdminClient* a = &clerk->admin();
    // Read after each call, so it reports the message that call left behind.
    const auto text = [&] {
        return a->ErrorMessage();
    };
    const std::vector<Call> calls{
        {"DocCopyOut, folder 0",
         [&](ClientSession& s) {
             // Folder 0 and folder 5 are both tried although document 12 lives in folder 6, so the
             // refusal must come from the document's own folder, not the one the caller names.
             return copyOut(s, 0, 12, false);
         }},
        {"DocCopyOut, the visible folder named",
         [&](ClientSession& s) {
             return copyOut(s, 5, 12, false);
         }},
        {"DocCopyOutForPreview, folder 0",
         [&](ClientSession& s) {
             return copyOut(s, 0, 12, true);
         }},
        {"DocCheckIn",
         [&](ClientSession& s) {
             return checkIn(s, 6, 12, "replaced");
         }},
        {"DocMove out",
         [&](ClientSession&) {
             // The comma operator discards the call's result and yields the error text, so every
             // entry returns the same kind of value.
             return a->DocMove(12, 6, 5, kClerk), text();
         }},
        {"DocDelete",
         [&](ClientSession&) {
             return a->DocDelete(12, 6, kClerk), text();
         }},
        {"DocUndoCheckout",
         [&](ClientSession&) {
             return a->DocUndoCheckout(6, 12, kClerk), text();
         }},
        {"DocLock",
         [&](ClientSession&) {
             return a->DocLock(6, 12, kClerk), text();
         }},
        {"DocUnLock",
         [&](ClientSession&) {
             return a->DocUnLock(6, 12, kClerk), text();
         }},
        {"UpdateDocKeywords",
         [&](ClientSession&) {
             return a->UpdateDocKeywords(6, 12, u"mine"_s, kClerk), text();
         }},
        {"UpdateFolderDocProp",
         [&](ClientSession&) {
             return a->UpdateFolderDocProp(12, 6, u"r"_s, u"k"_s, {}, 2, kClerk), text();
         }},
        {"UpdateClassFieldsData",
         [&](ClientSession&) {
             return a->UpdateClassFieldsData(6, 12, u"3=x"_s, kClerk), text();
         }},
        {"AddDocRelationShip, hidden main",
         [&](ClientSession&) {
             // The two relationship entries put the hidden document first and then second, so
             // neither side of a relationship may be hidden.
             return a->AddDocRelationShip(12, 10, 6, kClerk), text();
         }},
        {"AddDocRelationShip, hidden related",
         [&](ClientSession&) {
             return a->AddDocRelationShip(10, 12, 5, kClerk), text();
         }},
        {"DeleteRelatedDoc",
         [&](ClientSession&) {
             return a->DeleteRelatedDoc(12, 10, 6, kClerk), text();
         }},
        {"FolderAdd",
         [&](ClientSession&) {
             return a->FolderAdd(6, u"sub"_s, {}, kClerk), text();
         }},
        {"FolderEdit",
         [&](ClientSession&) {
             return a->FolderEdit(6, u"renamed"_s, {}, kClerk), text();
         }},
        {"FolderMove, the hidden folder",
         [&](ClientSession&) {
             // Moving folder 6 itself and moving folder 5 under folder 6 are both refused.
             return a->FolderMove(6, 5, 1, kClerk), text();
         }},
        {"FolderMove, under the hidden folder",
         [&](ClientSession&) {
             return a->FolderMove(5, 6, 1, kClerk), text();
         }},
        {"FolderDelete",
         [&](ClientSession&) {
             return a->FolderDelete(6, kClerk), text();
         }},
        {"FolderLock",
         [&](ClientSession&) {
             return a->FolderLock(6, kClerk), text();
         }},
        {"FolderUnlock",
         [&](ClientSession&) {
             return a->FolderUnlock(6, kClerk), text();
         }},
    };
    // One snapshot serves all calls: since none may change anything, each must leave exactly this
    // text.
    const QString before = state();
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.run(*clerk), kNoPermission);
        EXPECT_EQ(state(), before);
    }
    // One row for the clerk, its login, shows that no refused call wrote to the log either.
    EXPECT_EQ(m_direct->DCount(u"secLog"_s, Where(u"User_id = ?"_s, {kClerk})), 1); // the login

    // The same calls on what the clerk sees reach the module.
    EXPECT_TRUE(a->UpdateDocKeywords(5, 10, u"mine"_s, kClerk)) << text().toStdString();
    // Against folder 5 the same kinds of call succeed, so the refusals above come from folder 6
    // and not from the clerk's role.
    EXPECT_TRUE(a->AddDocRelationShip(10, 11, 5, kClerk)) << text().toStdString();
    // A new document may go where the clerk cannot look, as the workspace asks before it does.
    EXPECT_EQ(addNew(*clerk, 6), QString());
    // The administrator sees folder 6 and is not refused.
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // The same call on document 12 succeeds for the administrator, who can view folder 6.
    EXPECT_TRUE(admin->admin().UpdateDocKeywords(6, 12, u"secret"_s, kAdmin))
        << admin->admin().ErrorMessage().toStdString();
}

// Check-outs and locks hold against every other user's direct calls, and the refusal says why.
TEST_P(RemoteAccess, LocksAndCheckOutsAreKeptByTheServer)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    // The administrator adds this document to folder 5; the clerk can see it, so only the
    // check-out or lock can stop the clerk.
    const qint32 doc = addDocument(*admin, "the administrator's work");
    ASSERT_GT(doc, 0);
    TdocAdminClient& c = clerk->admin();
    const auto text = [&] {
        return c.ErrorMessage();
    };
    const std::vector<Call> changes{
        {"DocCheckIn",
         [&](ClientSession& s) {
             return checkIn(s, 5, doc, "overwritten");
         }},
        {"DocCopyOut",
         [&](ClientSession& s) {
             return copyOut(s, 5, doc, false);
         }},
        {"DocMove",
         [&](ClientSession&) {
             // Each entry names a document in folder 5 that the clerk could otherwise change, so
             // the refusal can only come from the check-out or lock.
             return c.DocMove(doc, 5, 1, kClerk), text();
         }},
        {"DocDelete",
         [&](ClientSession&) {
             return c.DocDelete(doc, 5, kClerk), text();
         }},
        {"DocLock",
         [&](ClientSession&) {
             return c.DocLock(5, doc, kClerk), text();
         }},
        {"UpdateDocKeywords",
         [&](ClientSession&) {
             return c.UpdateDocKeywords(5, doc, u"k"_s, kClerk), text();
         }},
        {"UpdateFolderDocProp",
         [&](ClientSession&) {
             return c.UpdateFolderDocProp(doc, 5, u"r"_s, u"k"_s, {}, 0, kClerk), text();
         }},
        {"UpdateClassFieldsData",
         [&](ClientSession&) {
             return c.UpdateClassFieldsData(5, doc, u"3=x"_s, kClerk), text();
         }},
        {"AddDocRelationShip",
         [&](ClientSession&) {
             return c.AddDocRelationShip(doc, 10, 5, kClerk), text();
         }},
    };
    // Runs every entry in `changes`, expecting the given message. It takes a fresh snapshot per
    // use, because the state differs between the checked-out and locked phases.
    const auto refusedAll = [&](const QString& why) {
        const QString before = state();
        for (const Call& call : changes) {
            SCOPED_TRACE(call.name);
            EXPECT_EQ(call.run(*clerk), why);
            EXPECT_EQ(state(), before);
        }
    };

    // Checked out by the administrator: the clerk may only undo the check-out (with CanUndo).
    ASSERT_EQ(copyOut(*admin, 5, doc, false), QString());
    {
        SCOPED_TRACE("checked out");
        refusedAll(kDocumentLocked);
    }
    // A preview copy still succeeds under another user's check-out, as it changes nothing.
    EXPECT_EQ(copyOut(*clerk, 5, doc, true), QString()); // a preview reads only
    EXPECT_TRUE(c.DocUndoCheckout(5, doc, kClerk)) << text().toStdString();
    // `Status_id` 0 is read as not checked out, confirming that the clerk's undo took effect in
    // the table.
    EXPECT_EQ(m_direct->DLookup(u"Doc_Store"_s, u"Status_id"_s, Where(u"Doc_id = ?"_s, {doc})).toInt(), 0);

    // Locked by the administrator: nobody else changes it, not even to undo or unlock.
    ASSERT_TRUE(admin->admin().DocLock(5, doc, kAdmin)) << admin->admin().ErrorMessage().toStdString();
    {
        SCOPED_TRACE("locked");
        refusedAll(kDocumentLocked);
        // Unlock and undo are checked separately from `changes`, because under a check-out the
        // undo was allowed; under a lock, both are refused with the lock message.
        EXPECT_FALSE(c.DocUnLock(5, doc, kClerk));
        EXPECT_EQ(text(), kDocumentLocked);
        EXPECT_FALSE(c.DocUndoCheckout(5, doc, kClerk));
        EXPECT_EQ(text(), kDocumentLocked);
    }
    EXPECT_EQ(copyOut(*clerk, 5, doc, true), QString());
    // While the lock holds, the administrator as its holder still changes the document; after
    // `DocUnLock` the clerk does too.
    EXPECT_TRUE(admin->admin().UpdateDocKeywords(5, doc, u"holder"_s, kAdmin)); // the holder works on
    EXPECT_TRUE(admin->admin().DocUnLock(5, doc, kAdmin));
    EXPECT_TRUE(c.UpdateDocKeywords(5, doc, u"clerk"_s, kClerk)) << text().toStdString();

    // A locked folder: nothing in it changes but by the lock's holder, and nothing is added to it.
    ASSERT_TRUE(admin->admin().FolderLock(5, kAdmin)) << admin->admin().ErrorMessage().toStdString();
    // Taken after the folder lock, so the lock itself is part of the snapshot each refused call
    // must leave unchanged.
    const QString before = state();
    const std::vector<Call> inFolder{
        {"DocAddNew",
         [&](ClientSession& s) {
             return addNew(s, 5);
         }},
        {"UpdateDocKeywords",
         [&](ClientSession&) {
             // Document 10 lies in the locked folder 5, so changing, locking, moving or deleting
             // it are all refused with the folder message, not the document one.
             return c.UpdateDocKeywords(5, 10, u"k"_s, kClerk), text();
         }},
        {"DocLock",
         [&](ClientSession&) {
             return c.DocLock(5, 10, kClerk), text();
         }},
        {"FolderAdd",
         [&](ClientSession&) {
             return c.FolderAdd(5, u"sub"_s, {}, kClerk), text();
         }},
        {"FolderEdit",
         [&](ClientSession&) {
             return c.FolderEdit(5, u"renamed"_s, {}, kClerk), text();
         }},
        {"FolderUnlock",
         [&](ClientSession&) {
             return c.FolderUnlock(5, kClerk), text();
         }},
        {"DocMove out of it",
         [&](ClientSession&) {
             return c.DocMove(10, 5, 1, kClerk), text();
         }},
        {"DocDelete",
         [&](ClientSession&) {
             return c.DocDelete(10, 5, kClerk), text();
         }},
    };
    for (const Call& call : inFolder) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.run(*clerk), kFolderLocked);
        EXPECT_EQ(state(), before);
    }
    // The holder of the folder lock may still add into folder 5. This changes `state()`, but
    // `before` is no longer compared after the loop.
    EXPECT_EQ(addNew(*admin, 5), QString());
    EXPECT_TRUE(admin->admin().FolderUnlock(5, kAdmin));
    // After the unlock, the clerk's earlier refused addition into folder 5 succeeds.
    EXPECT_EQ(addNew(*clerk, 5), QString());

    // Nothing is moved into a locked folder either, even one the mover may add into unseen.
    ASSERT_TRUE(admin->admin().FolderLock(6, kAdmin)) << admin->admin().ErrorMessage().toStdString();
    const QString beforeMove = state();
    EXPECT_FALSE(c.DocMove(10, 5, 6, kClerk));
    EXPECT_EQ(text(), kFolderLocked);
    EXPECT_EQ(state(), beforeMove);
}

// The catalogue (classes, their fields, custom fields, value lists) is read by everyone and
// written only by holders of CanEditPerm, through the providers and through the deleting methods.
TEST_P(RemoteAccess, TheCatalogueIsWrittenOnlyWithCanEditPerm)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    const QString before = state();
    // `provider` and `params` open a data set; `change` edits its rows locally, and only
    // `applyUpdates` sends the edit to the server.
    struct Edit
    {
        const char* provider;
        const char* params;
        std::function<void(ClientDataSet&)> change;
    };
    const std::vector<Edit> edits{
        {"Doc_Classes", "",
         [](ClientDataSet& d) {
             d.setValue(0, u"Class_name"_s, u"Renamed"_s);
         }},
        {"Doc_Classes", "",
         [](ClientDataSet& d) {
             d.deleteRow(0);
         }},
        {"Class_Fields", "1",
         [](ClientDataSet& d) {
             d.appendRow({{u"Class_id"_s, 1}, {u"Field_id"_s, 2}});
         }},
        {"Custom_Fields", "",
         [](ClientDataSet& d) {
             d.appendRow({{u"Field_id"_s, 99}, {u"Field_name"_s, u"Mine"_s}, {u"Data_type"_s, 0}});
         }},
        {"Value_Lists", "",
         [](ClientDataSet& d) {
             d.deleteRow(0);
         }},
        {"Value_ListD", "1",
         [](ClientDataSet& d) {
             d.setValue(0, u"Row_data"_s, u"Atlantis"_s);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.provider);
        ClientDataSet rows(clerk->connection(), QString::fromLatin1(e.provider));
        // An empty `params` string leaves the provider's parameters unset.
        if (*e.params)
            rows.setParams(QString::fromLatin1(e.params));
        ASSERT_TRUE(rows.open()) << rows.errorText().toStdString(); // reading stays open
        // At least one row is needed, since every `change` touches row 0 or appends to a filled
        // set.
        ASSERT_GT(rows.recordCount(), 0);
        e.change(rows);
        // The edit stays local and `applyUpdates` is refused, so the snapshot must match the one
        // taken before any edit.
        EXPECT_FALSE(rows.applyUpdates());
        EXPECT_EQ(state(), before);
    }
    TdocAdminClient& a = clerk->admin();
    const std::vector<Call> deletes{
        {"DeleteClass",
         [&](ClientSession&) {
             // The deleting methods are refused with the plain no-permission text, separately from
             // the provider path.
             return a.DeleteClass(2, kClerk), a.ErrorMessage();
         }},
        {"DeleteCustomField",
         [&](ClientSession&) {
             return a.DeleteCustomField(1, kClerk), a.ErrorMessage();
         }},
        {"DeleteVlaueLists",
         [&](ClientSession&) {
             return a.DeleteVlaueLists(1, kClerk), a.ErrorMessage();
         }},
    };
    for (const Call& call : deletes) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.run(*clerk), kNoPermission);
        EXPECT_EQ(state(), before);
    }

    // The administrator holds CanEditPerm.
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    ClientDataSet classes(admin->connection(), u"Doc_Classes"_s);
    ASSERT_TRUE(classes.open());
    classes.setValue(0, u"Class_name"_s, u"Renamed"_s);
    EXPECT_TRUE(classes.applyUpdates()) << classes.errorText().toStdString();
    // The administrator's rename passes, so the snapshot now differs; the refusals above depend on
    // the user, not on the edit.
    EXPECT_NE(state(), before);
}

// Nothing of a hidden folder's documents leaks through the providers, the activity log of other
// users, or the counting questions; the administration windows' own questions still get answers.
TEST_P(RemoteAccess, NamesAndKeywordsOfHiddenDocumentsDoNotLeak)
{
    // A log row carrying the administrator's id is written straight into the database, so the
    // clerk's log queries have another user's row they must not see.
    ASSERT_TRUE(WriteLogRow(*m_direct, kAdmin, LogOp::DocAddNew, u"Secret invoice"_s));
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    // A null `params` skips `setParams`. The values are sorted so comparisons do not depend on the
    // order the server returns.
    const auto rowsOf = [&](ClientSession& s, const QString& provider, const QString& params,
                            const QString& column) {
        ClientDataSet rows(s.connection(), provider);
        if (!params.isNull())
            rows.setParams(params);
        EXPECT_TRUE(rows.open()) << provider.toStdString() << ": " << rows.errorText().toStdString();
        QStringList values;
        for (int r = 0; r < rows.recordCount(); ++r)
            values.append(rows.value(r, column).toString());
        values.sort();
        return values;
    };
    // The clerk's own log rows only: its login.
    const QString everyone = u"Where ([secLog].[User_id] >=0)"_s;
    EXPECT_EQ(rowsOf(*clerk, u"User_log"_s, everyone, u"User_id"_s), QStringList{u"3"_s});
    EXPECT_EQ(rowsOf(*clerk, u"User_log"_s, u"Where ([secLog].[User_id] =2)"_s, u"User_id"_s), QStringList());
    // Document 12 is hidden, so its keywords come back empty. Document 10 in folder 5 shows its
    // keyword "invoice", so the empty result is a refusal and not missing data.
    EXPECT_EQ(rowsOf(*clerk, u"Keywords"_s, u"12"_s, u"Keyword"_s), QStringList());
    EXPECT_EQ(rowsOf(*clerk, u"Keywords"_s, u"10"_s, u"Keyword"_s), QStringList{u"invoice"_s});
    // Versions exist only for documents 10 and 11; document 12's versions are left out.
    EXPECT_EQ(rowsOf(*clerk, u"Doc_Ver"_s, {}, u"Doc_id"_s), (QStringList{u"10"_s, u"11"_s}));

    TdocAdminClient& a = clerk->admin();
    // Each question searches `Doc_Store`, `Keywords` or `secLog` with a condition aimed at the
    // hidden document or the other user's log row. Each must answer 0 and leave the no-permission
    // text, so not even a count escapes.
    const struct
    {
        const char* name;
        std::function<qint32()> ask;
    } questions[] = {
        {"NameExistCount, document names",
         [&] {
             return a.NameExistCount(u"Doc_Store"_s, u"Doc_name LIKE 'Secret%'"_s);
         }},
        {"NameExistCount, keywords",
         [&] {
             return a.NameExistCount(u"Keywords"_s, u"Keyword = 'invoice'"_s);
         }},
        {"NameExistCount, the log",
         [&] {
             return a.NameExistCount(u"secLog"_s, u"OP_Remarks LIKE '%Secret%'"_s);
         }},
        {"Get_Next_ID, document names",
         [&] {
             return a.Get_Next_ID(u"Doc_Store"_s, u"Doc_id"_s, u"Doc_name LIKE 'Secret%'"_s);
         }},
        {"Get_Next_ID, keywords",
         [&] {
             return a.Get_Next_ID(u"Keywords"_s, u"Doc_id"_s, u"Keyword LIKE 'inv%'"_s);
         }},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(q.ask(), 0);
        EXPECT_EQ(a.ErrorMessage(), kNoPermission);
    }
    // Questions on class fields, value-list rows and users are answered: the count matches the
    // direct database count and the error text stays empty.
    EXPECT_EQ(a.NameExistCount(u"[ClassFields]"_s, u"([Class_id]=1 )and( [Field_id]=1)"_s),
              m_direct->DCount(u"ClassFields"_s, Where(u"Class_id = 1 AND Field_id = 1"_s)));
    EXPECT_EQ(a.ErrorMessage(), QString());
    EXPECT_EQ(a.Get_Next_ID(u"ValueListsD"_s, u"Row_Id"_s, u"List_ID=1"_s), 5);
    EXPECT_EQ(a.Get_Next_ID(u"secUsers"_s, u"User_ID"_s, QString()), 5);

    // The administrator holds CanViewUserLog and reads everyone's rows.
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // Three rows: the row written directly and the administrator's own login, both with id 2, and
    // the clerk's login with id 3.
    EXPECT_EQ(rowsOf(*admin, u"User_log"_s, everyone, u"User_id"_s), (QStringList{u"2"_s, u"2"_s, u"3"_s}));
}

// Login attempts at once, from anonymous sessions: the password checks (64 MiB each) wait their
// turn, so the server's memory does not grow with the number of attempts.
TEST_P(RemoteAccess, ConcurrentLoginAttemptsKeepMemoryBounded)
{
    // Reads `VmHWM`, the peak resident size of this process in kB, from `/proc/self/status`; -1 if
    // the file or line is missing.
    const auto peakKiB = [] {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        return qint64(-1);
    };
    // On Linux, writing "5" to `clear_refs` resets the peak resident size. Without that the
    // measurement means nothing, so the test is skipped.
    QFile reset(u"/proc/self/clear_refs"_s);
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    reset.close();

    // `hardware_concurrency` may return 0, so at least one core is assumed. At least 24 attempts
    // are made, or three per core if that is more, e.g. 16 cores give 48.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int attempts = std::max(24, 3 * cores);
    std::vector<std::unique_ptr<ClientSession>> sessions;
    // All sessions are connected before `start` is read, so their setup does not count towards the
    // growth.
    for (int i = 0; i < attempts; ++i)
        sessions.push_back(connect());
    const qint64 start = peakKiB();
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int i = 0; i < attempts; ++i) {
        // `i` is captured by value, so each thread uses its own session and its own user name.
        threads.emplace_back([&, i] {
            // Different names, so the slow-down for repeated failures does not space them out.
            if (!sessions[size_t(i)]->login(u"guess%1"_s.arg(i), u"wrong"_s))
                ++refused;
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Every attempt uses a wrong password, so every one must be refused.
    EXPECT_EQ(refused.load(), attempts);
    const qint64 grownMiB = (peakKiB() - start) / 1024;
    // Unbounded, every attempt would hold its 64 MiB at once.
    std::cout << grownMiB << " MiB more at the peak for " << attempts << " attempts\n";
    // The bound allows 64 MiB per core plus six more. With 8 cores that is 896 MiB against 24
    // attempts, which at 64 MiB each held at once would need 1536 MiB.
    EXPECT_LT(grownMiB, qint64(cores + 6) * 64) << grownMiB << " MiB for " << attempts << " attempts";
    // A real login still succeeds after the burst of refusals.
    EXPECT_TRUE(loginAs(u"clerk"_s, u"clerk-pw"_s)->connected());
}
