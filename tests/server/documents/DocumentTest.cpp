/*
 * Exercises TdocAdmin's document operations and the storage checks on the DocumentArchive fixture.
 * Uploads are fed from memory through MemoryChunks as containers built by pack. Each test then
 * compares database rows, secLog entries and the files under the storage path with what the
 * operation must leave. Refused or failed operations are proven harmless by comparing a snapshot
 * of the tables and the stored file list before and after. The last tests turn to IntegrityCheck,
 * which reports missing, damaged and stray files, and to SettleStorageJournal, which resolves
 * journal entries left behind when a process dies; fork is used to leave uploads half done.
 */
#include "DocumentArchive.h"

#include "DocumentStorage.h"
#include "Helpers.h"
#include "IntegrityCheck.h"
#include "StorageJournal.h"
#include "TDGCompressor.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <functional>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// An upload from memory in chunks of a given size; it can break off after a number of chunks, as
// a client that goes away does. Several containers make a batch, each closed by its file end.
// `meanwhile` runs once, after the first chunk, for what another session does during the upload.
class MemoryChunks final : public TdocAdmin::IncomingChunks
{
public:
    // Single-file form: once the data is used up it returns End with no FileEnd; a breakAfter of
    // -1 never breaks.
    explicit MemoryChunks(QByteArray data, qsizetype chunkSize = 16, int breakAfter = -1)
        : m_files{std::move(data)}, m_chunkSize(chunkSize), m_breakAfter(breakAfter), m_batch(false)
    {}
    // Batch form: it never breaks off; the end of each container yields FileEnd, and End follows
    // the last one.
    explicit MemoryChunks(std::vector<QByteArray> batch, qsizetype chunkSize = 16)
        : m_files(std::move(batch)), m_chunkSize(chunkSize), m_breakAfter(-1), m_batch(true)
    {}

    // Each call hands out at most m_chunkSize bytes of the current container. For one 25-byte
    // container with chunk size 10, the calls yield 10, 10 and 5 bytes and then End in single
    // form. In batch form the same container yields FileEnd and then End.
    Next next(std::string& chunk) override
    {
        // The hook fires on the call after the first chunk went out, before the second chunk.
        // std::exchange empties the member before calling it, so it cannot run twice.
        if (m_sent == 1 && meanwhile)
            std::exchange(meanwhile, {})();
        // breakAfter counts chunks sent, not calls. With 3, the fourth request returns Broken, and
        // since m_sent no longer moves, so does every later one. With 0, the very first request
        // breaks.
        if (m_breakAfter >= 0 && m_sent == m_breakAfter)
            return Next::Broken;
        // Only the batch form gets here, after its last FileEnd; an empty batch ends at once. The
        // single form keeps m_file at 0 and ends through the check below, even for empty data.
        if (m_file >= m_files.size())
            return Next::End;
        const QByteArray& data = m_files[m_file];
        if (m_at >= data.size()) {
            if (!m_batch)
                return Next::End;
            ++m_file;
            m_at = 0;
            return Next::FileEnd;
        }
        // The last chunk of a container may be shorter, e.g. the third of a 25-byte container is 5
        // bytes.
        const qsizetype n = std::min(m_chunkSize, data.size() - m_at);
        chunk.assign(data.constData() + m_at, size_t(n));
        m_at += n;
        // Chunks are counted across all containers of a batch; FileEnd and End are not counted.
        ++m_sent;
        return Next::Chunk;
    }

    std::function<void()> meanwhile;

private:
    std::vector<QByteArray> m_files;
    qsizetype m_chunkSize;
    int m_breakAfter;
    bool m_batch;
    size_t m_file = 0;
    qsizetype m_at = 0;
    int m_sent = 0;
};

// Compresses the plain bytes with TDGCompressor through in-memory buffers, giving the container
// that the uploads send and the stored files are compared against.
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

QByteArray randomBytes(qsizetype size)
{
    // Each byte keeps only the low 8 bits of a 32-bit draw from the global generator.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->generate());
    return bytes;
}

qint32 crcOf(const QByteArray& plain)
{
    // CRC-32 of the plain, uncompressed bytes, seeded with 0 and cast to qint32 as the tests bind
    // Doc_CRC; values of 2^31 and above become negative.
    return qint32(UpdateCRC32(0, plain.constData(), size_t(plain.size())));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so a comparison with expected bytes fails
    // instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds upload helpers and probes of the stored state on top of the archive fixture.
class Documents : public DocumentArchive
{
protected:
    // Adds a document holding `plain` as the administrator; its id, or 0 (failing the test).
    qint32 add(qint32 folder, const QString& name, const QByteArray& plain, qint32 user = kAdmin)
    {
        // The container goes in MemoryChunks' default 16-byte chunks; the declared size and CRC
        // are those of the plain bytes.
        MemoryChunks chunks(pack(plain));
        const qint32 id = admin().DocAddNew(name, u"/home/user/"_s, folder, qint32(plain.size()),
                                            crcOf(plain), user, chunks, {});
        EXPECT_GT(id, 0) << admin().ErrorMessage().toStdString();
        return id;
    }

    // Uploads `plain` as a new version with the remark "new" and returns the session's verdict
    // without failing the test, so callers can also expect a refusal.
    bool checkIn(qint32 folder, qint32 doc, const QByteArray& plain, qint32 user = kAdmin)
    {
        MemoryChunks chunks(pack(plain));
        return admin().DocCheckIn(folder, doc, crcOf(plain), qint32(plain.size()), user, chunks, u"new"_s,
                                  {});
    }

    QString directoryOf(qint32 folder)
    {
        const QString map = value(u"SELECT Map FROM Folders WHERE Folder_id = ?"_s, {folder}).toString();
        // A folder's files lie under its Map, taken relative to the storage path. An empty Map, as
        // the root has and as a missing folder reads, means the storage path itself.
        return map.isEmpty() ? m_storage : m_storage + u'/' + map;
    }

    QString fileOf(qint32 doc, qint32 version)
    {
        // Doc_map is the stored file name of that version; it is empty when the row does not
        // exist.
        return value(u"SELECT Doc_map FROM Doc_Ver WHERE Doc_id = ? AND Doc_ver = ?"_s, {doc, version})
            .toString();
    }

    // Every file under the storage path, relative to it.
    QStringList storedFiles()
    {
        QStringList files;
        // Hidden files are included so that nothing under the storage path escapes the comparison;
        // sorting makes lists comparable whatever order the traversal took.
        QDirIterator it(m_storage, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_storage).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    qint64 docLogRows(qint32 code, const QString& remark)
    {
        // Counts log rows with the given operation code and remark whose security and folder
        // columns are 0.
        return count(u"secLog"_s, u"Op_doc = ? AND Op_security = 0 AND Op_folder = 0 AND OP_Remarks = ?"_s,
                     {code, remark});
    }

    // Everything a document operation may change, to show that a refused one changed nothing.
    QString snapshot()
    {
        QStringList lines;
        // Only counts are taken of secLog and Keywords, so a new row shows up but its content does
        // not.
        for (const char16_t* sql :
             {u"SELECT * FROM Doc_Store ORDER BY Doc_id", u"SELECT * FROM Doc_Ver ORDER BY Doc_id, Doc_ver",
              u"SELECT Folder_id, Doc_count FROM Folders ORDER BY Folder_id",
              u"SELECT User_id, Folder_ID, Doc_ID FROM SecFolderDoc ORDER BY User_id, Folder_ID, Doc_ID",
              u"SELECT COUNT(*) FROM secLog", u"SELECT COUNT(*) FROM Keywords"}) {
            for (const QVariantList& row : conn().query(QString::fromUtf16(sql)).rows) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.toString());
                lines.append(cells.join(u'|'));
            }
        }
        // The stored file list goes last, so any file added or removed, journal entries included,
        // changes the snapshot.
        return lines.join(u'\n') + u'\n' + storedFiles().join(u',');
    }
};

VELLUMEX_ON_BOTH_BACKENDS(Documents);

} // namespace

TEST_P(Documents, AddNewStoresTheContainerAndItsRows)
{
    const QByteArray plain = u"a root document"_s.toUtf8();
    const QByteArray container = pack(plain);
    // Chunks of 10 bytes so the container goes out in several chunks.
    MemoryChunks chunks(container, 10);
    QList<qint64> progress;
    // 15 is the byte length of "a root document", the declared plain size.
    const qint32 id = admin().DocAddNew(u"scan.PDF"_s, u"C:\\Scans\\"_s, kRoot, 15, crcOf(plain), kAdmin,
                                        chunks, [&](qint64 bytes) { progress.append(bytes); });
    // Id 1, since the fixture starts with no documents.
    ASSERT_EQ(id, 1) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(admin().ErrorMessage(), QString());

    // The root's files lie in the storage path itself, under a name the server made.
    const QString map = fileOf(id, 0);
    EXPECT_TRUE(DocumentStorage::isStoredFileName(map)) << map.toStdString();
    EXPECT_EQ(storedFiles(), QStringList{map});
    EXPECT_EQ(readFile(m_storage + u'/' + map), container);
    // Every chunk but the first is reported, each with its own size.
    QList<qint64> expected;
    // The first chunk, at offset 0, is not reported. For a 34-byte container the expected list is
    // 10, 10, 4.
    for (qsizetype at = 10; at < container.size(); at += 10)
        expected.append(std::min<qint64>(10, container.size() - at));
    EXPECT_EQ(progress, expected);

    const DbResult doc =
        conn().query(u"SELECT Doc_type, Doc_name, Folder_id, Doc_path, User_id, Status_id, Doc_ver "
                     u"FROM Doc_Store WHERE Doc_id = 1"_s);
    ASSERT_EQ(doc.rows.size(), 1u);
    // Type 8 for the ".PDF" name, the client path stored as given, holder 2 (admin), status 0,
    // version 0.
    EXPECT_EQ(doc.rows[0], (QVariantList{8, u"scan.PDF"_s, 1, u"C:\\Scans\\"_s, 2, 0, 0}));
    const DbResult ver = conn().query(
        u"SELECT Folder_ID, Doc_ver, Doc_size, Doc_CRC, User_id FROM Doc_Ver WHERE Doc_id = 1"_s);
    EXPECT_EQ(ver.rows, (std::vector<QVariantList>{{1, 0, 15, crcOf(plain), 2}}));
    EXPECT_EQ(value(u"SELECT Doc_count FROM Folders WHERE Folder_id = 1"_s).toInt(), 1);
    // Operation code 1 with the name in the remark.
    EXPECT_EQ(docLogRows(1, u"New Doc :scan.PDF"_s), 1);
}

TEST_P(Documents, AddNewNamesAndFileTypes)
{
    // 256 characters are accepted and a 257th is refused. Each ن takes two bytes in UTF-8, so the
    // limit is not one of 256 UTF-8 bytes.
    const QString longest(256, u'ن');
    const struct
    {
        QString name;
        qint32 type; // -1: refused
    } cases[] = {
        {u"report.pdf"_s, 8},   {u"REPORT.Pdf"_s, 8}, {u"photo.JpG"_s, 18},
        {u"no extension"_s, 0}, {u"odd.xyz"_s, 0},    {u"a.b\\c"_s, 0},
        {longest, 0},           {longest + u'x', -1}, {u"notes.txt.doc"_s, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        // The name doubles as the content, so each case stores different bytes.
        MemoryChunks chunks(pack(c.name.toUtf8()));
        const qint32 id = admin().DocAddNew(c.name, {}, kRoot, qint32(c.name.toUtf8().size()),
                                            crcOf(c.name.toUtf8()), kAdmin, chunks, {});
        if (c.type < 0) {
            EXPECT_EQ(id, 0);
            EXPECT_EQ(admin().ErrorMessage(), u" Length of file name Exceed 256 charachter."_s);
            continue;
        }
        ASSERT_GT(id, 0) << admin().ErrorMessage().toStdString();
        EXPECT_EQ(value(u"SELECT Doc_type FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), c.type);
        EXPECT_EQ(value(u"SELECT Doc_name FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toString(), c.name);
    }
    // Eight of the nine cases are added; the refused one leaves neither a row nor a file.
    EXPECT_EQ(count(u"Doc_Store"_s), 8);
    EXPECT_EQ(storedFiles().size(), 8);
}

TEST_P(Documents, AddNewIntoAFolderUsesItsStorageFolderAndClass)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    // The class is set directly on the folder row, so the add is what copies it into both class
    // columns of the document.
    exec(u"UPDATE Folders SET Class_ID = 2 WHERE Folder_id = ?"_s, {folder});
    const qint32 id = add(folder, u"march.pdf"_s, "march");
    // The file lies in the folder's Map directory, not in the storage root.
    EXPECT_TRUE(QFile::exists(directoryOf(folder) + u'/' + fileOf(id, 0)));
    EXPECT_EQ(value(u"SELECT Class_ID FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), 2);
    EXPECT_EQ(value(u"SELECT Parent_Class_ID FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), 2);
}

TEST_P(Documents, AFailedAddLeavesNeitherRowsNorFiles)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    grant(kClerk, folder, 1, 2); // may copy out, may not add
    // Random data hardly shrinks when compressed, so the container spans more than three 1000-byte
    // chunks and breakAfter 3 breaks before its end.
    const QByteArray plain = randomBytes(5000);
    const QByteArray container = pack(plain);
    const struct
    {
        const char* what;
        qint32 folder;
        qint32 user;
        QString path;
        int breakAfter;
        // A 3000-character path is what makes the row write fail in the last case; its text comes
        // from the database, so only its presence is checked.
        QString error; // empty: any database text
    } cases[] = {
        {"the sender goes away", folder, kAdmin, {}, 3, u"The file was not received completely."_s},
        {"no permission", folder, kClerk, {}, -1, noPermissionText()},
        {"no such folder", 999, kAdmin, {}, -1, u"The folder (999) not found in database!."_s},
        {"the rows are refused", folder, kAdmin, QString(3000, u'p'), -1, {}},
    };
    // One snapshot serves every case, so anything one failed add leaves behind shows up at that
    // case.
    const QString before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryChunks chunks(container, 1000, c.breakAfter);
        EXPECT_EQ(admin().DocAddNew(u"x.pdf"_s, c.path, c.folder, 5000, crcOf(plain), c.user, chunks, {}), 0);
        if (c.error.isEmpty())
            EXPECT_FALSE(admin().ErrorMessage().isEmpty());
        else
            EXPECT_EQ(admin().ErrorMessage(), c.error);
        EXPECT_EQ(snapshot(), before);
    }
}

// A commit reported as failed may have committed all the same, as when the connection to the
// database is lost after COMMIT went out: the rows decide, so a committed document keeps its file
// and is answered as added, and an add whose rows did not commit leaves no file behind.
TEST_P(Documents, AnAddWhoseCommitIsReportedFailedKeepsWhatTheRowsHold)
{
    bool loseTheAnswer = false;
    // The hook runs after a commit has gone through and throws as a lost connection would. It
    // disarms itself on firing, so only the first commit after arming is hit.
    conn().setAfterCommit([&] {
        if (std::exchange(loseTheAnswer, false))
            throw DbError(u"server closed the connection unexpectedly"_s);
    });
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    const QByteArray single = randomBytes(3000);
    const std::vector<QByteArray> batch{randomBytes(2000), randomBytes(2500)};
    // Sends two containers in one upload in 700-byte chunks, named b0.pdf and b1.pdf from the
    // list's size before each push; progress is ignored.
    const auto addBatch = [&](const QString& path) {
        std::vector<TdocAdmin::BatchFile> files;
        std::vector<QByteArray> containers;
        for (const QByteArray& plain : batch) {
            files.push_back(
                {u"b%1.pdf"_s.arg(files.size()), path, folder, qint32(plain.size()), crcOf(plain), {}});
            containers.push_back(pack(plain));
        }
        MemoryChunks chunks(containers, 700);
        return admin().DocAddNewBatch(files, kAdmin, chunks, [](const auto&) {});
    };

    // The rows did not commit: the failure stands and no file stays.
    const QString before = snapshot();
    // Here loseTheAnswer is still false: these adds fail because of the over-long path, not
    // because of the hook.
    MemoryChunks refused(pack(single), 700);
    EXPECT_EQ(
        admin().DocAddNew(u"a.pdf"_s, QString(3000, u'p'), folder, 3000, crcOf(single), kAdmin, refused, {}),
        0);
    for (const TdocAdmin::BatchResult& r : addBatch(QString(3000, u'p'))) {
        EXPECT_EQ(r.docId, 0);
        EXPECT_FALSE(r.error.isEmpty());
    }
    // Neither the single add nor the batch left a row, a log entry or a file.
    EXPECT_EQ(snapshot(), before);

    // The rows committed though the commit was reported failed: the documents are there, whole.
    loseTheAnswer = true;
    MemoryChunks chunks(pack(single), 700);
    const qint32 id = admin().DocAddNew(u"a.pdf"_s, {}, folder, 3000, crcOf(single), kAdmin, chunks, {});
    EXPECT_GT(id, 0) << admin().ErrorMessage().toStdString();
    // loseTheAnswer back to false shows the hook fired, so this id came through a commit reported
    // failed.
    EXPECT_FALSE(loseTheAnswer);
    // Armed again, it hits the first commit the batch makes.
    loseTheAnswer = true;
    std::vector<qint32> ids{id};
    for (const TdocAdmin::BatchResult& r : addBatch({})) {
        EXPECT_GT(r.docId, 0) << r.error.toStdString();
        ids.push_back(r.docId);
    }
    EXPECT_FALSE(loseTheAnswer);
    QStringList named;
    for (const qint32 doc : ids) {
        named.append(QDir(m_storage).relativeFilePath(directoryOf(folder) + u'/' + fileOf(doc, 0)));
        EXPECT_TRUE(QFile::exists(directoryOf(folder) + u'/' + fileOf(doc, 0))) << doc;
    }
    named.sort();
    // Exact equality shows that no journal entry or partial file remains beside the three
    // documents.
    EXPECT_EQ(storedFiles(), named); // and no journal entry left
}

// The folder is checked again where the rows are written: one deleted or locked by another user
// while the file was on its way refuses the add, cleanly, with the reason; in a batch only the
// files for that folder are refused.
TEST_P(Documents, AnAddIntoAFolderGoneOrLockedMeanwhileIsRefused)
{
    const qint32 stays = addFolder(kRoot, u"Stays"_s);
    const struct
    {
        const char* what;
        QString change; // of the folder, whose id is bound
        QString error;  // "?" stands for the folder's id
    } cases[] = {
        {"locked by another user", u"UPDATE Folders SET Locked = 1, User_id = 7 WHERE Folder_id = ?"_s,
         TFolderDocSecurity::FolderLockedMessage()},
        {"deleted", u"DELETE FROM Folders WHERE Folder_id = ?"_s,
         u"The folder (?) not found in database!."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool inBatch : {false, true}) {
            // Each case and mode gets its own fresh folder, named after both.
            const qint32 folder = addFolder(kRoot, u"%1 %2"_s.arg(QString::fromUtf8(c.what)).arg(inBatch));
            // The folder's id replaces "?", e.g. folder 5 gives "The folder (5) not found in
            // database!.".
            const QString error = QString(c.error).replace(u'?', QString::number(folder));
            const qint64 docsBefore = count(u"Doc_Store"_s);
            const qint64 logBefore = count(u"secLog"_s);
            const QStringList filesBefore = storedFiles();
            const QByteArray plain = randomBytes(3000);
            if (!inBatch) {
                MemoryChunks single(pack(plain), 700);
                // The change runs after the first 700-byte chunk, while the file is still being
                // received.
                single.meanwhile = [&] {
                    exec(c.change, {folder});
                };
                EXPECT_EQ(admin().DocAddNew(u"a.pdf"_s, {}, folder, 3000, crcOf(plain), kAdmin, single, {}),
                          0);
                EXPECT_EQ(admin().ErrorMessage(), error);
                EXPECT_EQ(count(u"Doc_Store"_s), docsBefore);
                EXPECT_EQ(count(u"secLog"_s), logBefore);
                EXPECT_EQ(storedFiles(), filesBefore);
                continue;
            }
            const QByteArray other = randomBytes(2000);
            // The declared sizes 3000 and 2000 match the plain lengths; only the first file
            // targets the folder being changed.
            const std::vector<TdocAdmin::BatchFile> files{{u"b.pdf"_s, {}, folder, 3000, crcOf(plain), {}},
                                                          {u"c.pdf"_s, {}, stays, 2000, crcOf(other), {}}};
            // The hook runs after the first chunk of the batch, which belongs to the first
            // container.
            MemoryChunks batch(std::vector<QByteArray>{pack(plain), pack(other)}, 700);
            batch.meanwhile = [&] {
                exec(c.change, {folder});
            };
            const auto results = admin().DocAddNewBatch(files, kAdmin, batch, [](const auto&) {});
            ASSERT_EQ(results.size(), 2u);
            EXPECT_EQ(results[0].docId, 0);
            EXPECT_EQ(results[0].error, error);
            // The file for Stays is still added, and it is the only new Doc_Store row.
            ASSERT_GT(results[1].docId, 0) << results[1].error.toStdString();
            EXPECT_EQ(count(u"Doc_Store"_s), docsBefore + 1);
            QStringList expected = filesBefore;
            expected.append(
                QDir(m_storage).relativeFilePath(directoryOf(stays) + u'/' + fileOf(results[1].docId, 0)));
            expected.sort();
            // Only the second file's container is kept.
            EXPECT_EQ(storedFiles(), expected);
        }
    }
}

TEST_P(Documents, CheckInAddsVersionsButNeverKnownContent)
{
    const qint32 id = add(kRoot, u"contract.doc"_s, "first");
    // Marks the document as checked out by the clerk directly, so the administrator's check-in
    // meets another holder.
    exec(u"UPDATE Doc_Store SET Status_id = 1, User_id = 3 WHERE Doc_id = ?"_s, {id});
    ASSERT_TRUE(checkIn(kRoot, id, "second")) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(
        conn().query(u"SELECT Status_id, Doc_ver, User_id FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
        (std::vector<QVariantList>{{0, 1, 3}})); // check-in leaves the holder
    EXPECT_EQ(value(u"SELECT Remarks FROM Doc_Ver WHERE Doc_id = ? AND Doc_ver = 1"_s, {id}).toString(),
              u"new"_s);
    EXPECT_NE(fileOf(id, 1), fileOf(id, 0));
    // Two files: version 0's and version 1's.
    EXPECT_EQ(storedFiles().size(), 2); // the earlier version's file stays
    EXPECT_EQ(docLogRows(8, u"Check in Doc Id:%1"_s.arg(id)), 1);

    // Content equal to any stored version, not only the current one, is no change.
    const QString before = snapshot();
    // "first" matches version 0, not the current version 1, and is refused all the same.
    EXPECT_FALSE(checkIn(kRoot, id, "first"));
    EXPECT_EQ(admin().ErrorMessage(), u"The file has no change.If there is no change please UndoCheckout"_s);
    EXPECT_EQ(snapshot(), before);

    // The refusal used up no version number: this check-in makes version 2.
    ASSERT_TRUE(checkIn(kRoot, id, "third")) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(value(u"SELECT Doc_ver FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), 2);
    // A new version is not a new document.
    EXPECT_EQ(value(u"SELECT Doc_count FROM Folders WHERE Folder_id = 1"_s).toInt(), 1);
}

TEST_P(Documents, CopyOutHandsOutTheCurrentVersionUntilFreed)
{
    const qint32 id = add(kRoot, u"plan.txt"_s, "v0");
    ASSERT_TRUE(checkIn(kRoot, id, "v1"));
    // After the check-in the current version is 1; copy out must hand back its stored container
    // byte for byte.
    const QByteArray current = readFile(m_storage + u'/' + fileOf(id, 1));

    qint32 first = -1, second = -1;
    QFile* out = admin().DocCopyOut(0, id, kAdmin, u"/home/me/"_s, first); // folder 0: the document's own
    ASSERT_NE(out, nullptr) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(out->readAll(), current);
    // Status 1 with the administrator as holder and the client path recorded.
    EXPECT_EQ(
        conn().query(u"SELECT Status_id, User_id, Doc_path FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
        (std::vector<QVariantList>{{1, 2, u"/home/me/"_s}}));
    // The remark is matched exactly, double space included.
    EXPECT_EQ(docLogRows(8, u"Copy out  Doc ID:%1"_s.arg(id)), 1);

    // Status and path are reset by hand, so the next check shows that a preview leaves them alone.
    exec(u"UPDATE Doc_Store SET Status_id = 0, Doc_path = 'kept' WHERE Doc_id = ?"_s, {id});
    QFile* preview = admin().DocCopyOutForPreview(kRoot, id, kAdmin, u"/ignored/"_s, second);
    ASSERT_NE(preview, nullptr) << admin().ErrorMessage().toStdString();
    // Each copy gets its own index in FList.
    EXPECT_NE(first, second);
    EXPECT_EQ(conn().query(u"SELECT Status_id, Doc_path FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
              (std::vector<QVariantList>{{0, u"kept"_s}}));
    EXPECT_EQ(docLogRows(8, u"Copy out for preview Doc ID:%1"_s.arg(id)), 1);
    EXPECT_EQ(admin().FList().size(), 2u);

    // Freeing one copy leaves the other readable under its own index; an index frees once.
    EXPECT_TRUE(admin().FreeFileList(first));
    // A second free of the same index fails and sets an error message.
    EXPECT_FALSE(admin().FreeFileList(first));
    EXPECT_FALSE(admin().ErrorMessage().isEmpty());
    ASSERT_EQ(admin().FList().count(second), 1u);
    EXPECT_EQ(admin().FList().at(second).FileN->readAll(), current);
    EXPECT_TRUE(admin().FreeFileList(second));
    EXPECT_TRUE(admin().FList().empty());
}

TEST_P(Documents, UndoCheckoutKeepsTheHolder)
{
    const qint32 id = add(kRoot, u"form.doc"_s, "form");
    // Checked out by the clerk; the administrator's undo clears the status but keeps User_id 3.
    exec(u"UPDATE Doc_Store SET Status_id = 1, User_id = 3 WHERE Doc_id = ?"_s, {id});
    ASSERT_TRUE(admin().DocUndoCheckout(kRoot, id, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(conn().query(u"SELECT Status_id, User_id FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
              (std::vector<QVariantList>{{0, 3}}));
    EXPECT_EQ(docLogRows(16, u"Undo check out Doc Id :%1"_s.arg(id)), 1);
}

TEST_P(Documents, MoveTakesTheCurrentFileAndAddsAMoveVersion)
{
    const qint32 from = addFolder(kRoot, u"In"_s);
    const qint32 to = addFolder(kRoot, u"Out"_s);
    const qint32 id = add(from, u"memo.doc"_s, "v0");
    ASSERT_TRUE(checkIn(from, id, "v1"));
    // A permission row for the administrator on this document in the source folder; after the move
    // it must name the target.
    exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, ?, ?)"_s, {from, id});

    // Argument order is document, source, target, user, unlike checkIn's folder then document.
    ASSERT_TRUE(admin().DocMove(id, from, to, kAdmin)) << admin().ErrorMessage().toStdString();
    const DbResult moved = conn().query(
        u"SELECT Folder_ID, Doc_map, Remarks FROM Doc_Ver WHERE Doc_id = ? AND Doc_ver = 2"_s, {id});
    // Version 2 lies in the target and keeps version 1's file name, with the remark "Doc Move".
    EXPECT_EQ(moved.rows, (std::vector<QVariantList>{{to, fileOf(id, 1), u"Doc Move"_s}}));
    EXPECT_EQ(value(u"SELECT Doc_ver FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), 2);
    EXPECT_EQ(value(u"SELECT Folder_id FROM Doc_Store WHERE Doc_id = ?"_s, {id}).toInt(), to);
    // The source's count drops from 1 to 0 and the target's rises from 0 to 1.
    EXPECT_EQ(
        conn()
            .query(u"SELECT Folder_id, Doc_count FROM Folders WHERE Folder_id IN (?, ?) ORDER BY Folder_id"_s,
                   {from, to})
            .rows,
        (std::vector<QVariantList>{{from, 0}, {to, 1}}));
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"User_id = 2 AND Doc_ID = ? AND Folder_ID = ?"_s, {id, to}), 1);
    EXPECT_EQ(docLogRows(32, u"Move Doc Doc ID :%1"_s.arg(id)), 1);

    // The current version's file went along; the older one stays where its row says.
    EXPECT_TRUE(QFile::exists(directoryOf(to) + u'/' + fileOf(id, 2)));
    EXPECT_FALSE(QFile::exists(directoryOf(from) + u'/' + fileOf(id, 1)));
    EXPECT_TRUE(QFile::exists(directoryOf(from) + u'/' + fileOf(id, 0)));
    qint32 index = -1;
    // A preview through the target shows the file is found there.
    EXPECT_NE(admin().DocCopyOutForPreview(to, id, kAdmin, {}, index), nullptr)
        << admin().ErrorMessage().toStdString();

    // A target that does not exist changes nothing.
    const QString before = snapshot();
    // Folder 999 does not exist.
    EXPECT_FALSE(admin().DocMove(id, to, 999, kAdmin));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(Documents, DeleteRemovesEveryVersionsFileAndEverythingOfTheDocument)
{
    const qint32 a = addFolder(kRoot, u"A"_s);
    const qint32 b = addFolder(kRoot, u"B"_s);
    const qint32 id = add(a, u"deed.pdf"_s, "v0");
    const qint32 other = add(a, u"other.pdf"_s, "other");
    // The move adds version 1 in B, sharing version 0's file; the check-in then adds version 2 in
    // B.
    ASSERT_TRUE(admin().DocMove(id, a, b, kAdmin)) << admin().ErrorMessage().toStdString();
    ASSERT_TRUE(checkIn(b, id, "v2"));
    ASSERT_EQ(storedFiles().size(), 3); // v0 now in B, v2 in B, the other document in A
    // Ties the document to keywords, to the other document in both directions, to an info field
    // and to permission rows in both folders.
    exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES ('deed', ?, ?)"_s, {id, b});
    exec(u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (?, ?), (?, ?)"_s,
         {id, other, other, id});
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (?, ?, 1, 'x')"_s,
         {id, b});
    exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, ?, ?), (2, ?, ?)"_s,
         {a, id, b, id});

    // Argument order is document, folder, user.
    ASSERT_TRUE(admin().DocDelete(id, b, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(storedFiles(),
              QStringList{QDir(m_storage).relativeFilePath(directoryOf(a) + u'/' + fileOf(other, 0))});
    for (const char16_t* table : {u"Doc_Store", u"Doc_Ver", u"Keywords", u"VellumexInfo"})
        EXPECT_EQ(count(QString::fromUtf16(table), u"Doc_id = ?"_s, {id}), 0)
            << QString::fromUtf16(table).toStdString();
    // Both relation rows go, including the one in which the deleted document is the related one.
    EXPECT_EQ(count(u"Doc_RelationShips"_s), 0);
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Doc_ID = ?"_s, {id}), 0);
    // The document was counted in B after the move, so B is back to 0.
    EXPECT_EQ(value(u"SELECT Doc_count FROM Folders WHERE Folder_id = ?"_s, {b}).toInt(), 0);
    EXPECT_EQ(docLogRows(4, u"Delete doc ID :%1"_s.arg(id)), 1);
    // A second delete finds nothing to remove.
    EXPECT_FALSE(admin().DocDelete(id, b, kAdmin));
    EXPECT_EQ(admin().ErrorMessage(), u"The required document (%1) not found in database!."_s.arg(id));
}

TEST_P(Documents, LockAndUnlockRecordTheHolder)
{
    const qint32 id = add(kRoot, u"deed.pdf"_s, "deed");
    ASSERT_TRUE(admin().DocLock(kRoot, id, kAdmin)) << admin().ErrorMessage().toStdString();
    // Locking records the locker as User_id.
    EXPECT_EQ(conn().query(u"SELECT Locked, User_id FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
              (std::vector<QVariantList>{{1, 2}}));
    ASSERT_TRUE(admin().DocUnLock(kRoot, id, kAdmin)) << admin().ErrorMessage().toStdString();
    // Unlocking sets User_id to 0; it does not restore an earlier holder.
    EXPECT_EQ(conn().query(u"SELECT Locked, User_id FROM Doc_Store WHERE Doc_id = ?"_s, {id}).rows,
              (std::vector<QVariantList>{{0, 0}}));
    // Lock and unlock share operation code 128 and differ only in the remark.
    EXPECT_EQ(docLogRows(128, u"Lock Doc ID :%1"_s.arg(id)), 1);
    EXPECT_EQ(docLogRows(128, u"Unlock Doc ID :%1"_s.arg(id)), 1);
}

// Each operation needs its flag on the folder the client names, and the document must lie there:
// otherwise the engine would judge it by a folder that does not hold it.
TEST_P(Documents, RefusedOperationsChangeNothing)
{
    const qint32 folder = addFolder(kRoot, u"Clerks"_s);
    const qint32 elsewhere = addFolder(kRoot, u"Elsewhere"_s);
    // 255 with bits 8, 16, 32, 128 and 4 cleared leaves 67; the folder flags are 0.
    grant(kClerk, folder, 0, 255 & ~(8 | 16 | 32 | 128 | 4)); // no check, undo, move, lock, delete
    // Full document flags in Elsewhere, so the "elsewhere" cases fail only because the document is
    // not there, as their not-found text shows.
    grant(kClerk, elsewhere, 0, 255);
    const qint32 id = add(folder, u"file.txt"_s, "content");
    const QString notThere = u"The required document (%1) not found in database!."_s.arg(id);
    qint32 index = -1;
    const struct
    {
        const char* what;
        std::function<bool()> call;
        QString error;
    } cases[] = {
        {"check in", [&] { return checkIn(folder, id, "other", kClerk); }, noPermissionText()},
        {"copy out", [&] { return admin().DocCopyOut(folder, id, kClerk, {}, index) != nullptr; },
         noPermissionText()},
        {"undo", [&] { return admin().DocUndoCheckout(folder, id, kClerk); }, noPermissionText()},
        {"move", [&] { return admin().DocMove(id, folder, elsewhere, kClerk); }, noPermissionText()},
        {"lock", [&] { return admin().DocLock(folder, id, kClerk); }, noPermissionText()},
        {"unlock", [&] { return admin().DocUnLock(folder, id, kClerk); }, noPermissionText()},
        {"delete", [&] { return admin().DocDelete(id, folder, kClerk); }, noPermissionText()},
        {"check in elsewhere", [&] { return checkIn(elsewhere, id, "other", kClerk); }, notThere},
        {"copy out elsewhere",
         [&] { return admin().DocCopyOut(elsewhere, id, kClerk, {}, index) != nullptr; }, notThere},
        {"undo elsewhere", [&] { return admin().DocUndoCheckout(elsewhere, id, kClerk); }, notThere},
        {"move from elsewhere", [&] { return admin().DocMove(id, elsewhere, kRoot, kClerk); }, notThere},
        {"lock elsewhere", [&] { return admin().DocLock(elsewhere, id, kClerk); }, notThere},
        {"delete elsewhere", [&] { return admin().DocDelete(id, elsewhere, kClerk); }, notThere},
    };
    const QString before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(admin().ErrorMessage(), c.error);
        EXPECT_EQ(snapshot(), before);
    }
    // No refused copy out left an open file behind.
    EXPECT_TRUE(admin().FList().empty());
}

TEST_P(Documents, DocExistsNamesTheFolderOrTheNewName)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    const QByteArray content = "stored once";
    const qint32 id = add(folder, u"once.pdf"_s, content);
    // `name` goes in and may come back changed; `found` and `path` are outputs.
    QString name = u"again"_s, path;
    qint32 found = 0;
    EXPECT_TRUE(admin().DocExists(crcOf(content), name, found, path, kAdmin));
    EXPECT_EQ(found, id);
    // The path joins the folder captions from the root with backslashes.
    EXPECT_EQ(path, u"Archive\\Invoices"_s);
    EXPECT_EQ(name, u"again"_s);

    // Unknown content: the name the archive's naming rule gives, unchanged while the rule is off.
    EXPECT_FALSE(admin().DocExists(crcOf("new"), name, found, path, kAdmin));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(name, u"again"_s);
    // These settings turn on the naming rule with prefix INV, the user part and separator '-'; the
    // trailing 2 in the result is kAdmin's id.
    conn().SaveSetting(100, u"Enable_File_Name_Format"_s, true);
    conn().SaveSetting(101, u"NamePrefix"_s, u"INV"_s);
    conn().SaveSetting(110, u"User_ID"_s, true);
    conn().SaveSetting(111, u"NameSeparator"_s, u"-"_s);
    EXPECT_FALSE(admin().DocExists(crcOf("new"), name, found, path, kAdmin));
    EXPECT_EQ(name, u"INV-again-2"_s);
}

TEST_P(Documents, CheckReportsMissingDamagedAndStrayFiles)
{
    const qint32 a = addFolder(kRoot, u"A"_s);
    const qint32 b = addFolder(kRoot, u"B"_s);
    // 100 000 random bytes, so the container is large enough to overwrite in its middle.
    const QByteArray big = randomBytes(100'000);
    const qint32 damaged = add(a, u"damaged.bin"_s, big);
    const qint32 missing = add(a, u"missing.txt"_s, "missing");
    const qint32 moved = add(a, u"moved.txt"_s, "moved");
    const qint32 wrongCrc = add(kRoot, u"crc.txt"_s, "crc");
    ASSERT_TRUE(admin().DocMove(moved, a, b, kAdmin)); // its first row names A, its file lies in B
    // A version row for document 50 with no Doc_map: the only finding on the first run.
    exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, 50, 0, 10, 2)"_s,
         {a});

    IntegrityCheck check(conn());
    std::vector<IntegrityFinding> findings;
    const auto collect = [&](const IntegrityFinding& f) {
        findings.push_back(f);
    };
    // Default options: report only, remove nothing.
    IntegritySummary summary = check.run({}, collect);
    ASSERT_EQ(findings.size(), 1u); // only the row that names no file
    EXPECT_EQ(findings[0].docId, 50);
    // Six rows: the four adds, the version the move added, and the inserted row.
    EXPECT_EQ(summary.versionRows, 6);
    // Only four files are expanded, one per added document; their plain sizes are 100 000 plus the
    // lengths of "missing" (7), "moved" (5) and "crc" (3).
    EXPECT_EQ(summary.filesExpanded, 4);
    EXPECT_EQ(summary.bytesExpanded, 100'000 + 7 + 5 + 3);

    // Damage one container, remove another, give a row a wrong checksum, and add strays.
    const QString damagedPath = directoryOf(a) + u'/' + fileOf(damaged, 0);
    {
        QFile f(damagedPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        // 64 bytes overwrite the middle of the container.
        f.write(QByteArray(64, '\xAA'));
    }
    ASSERT_TRUE(QFile::remove(directoryOf(a) + u'/' + fileOf(missing, 0)));
    // The file stays intact, but its row's checksum no longer matches it.
    exec(u"UPDATE Doc_Ver SET Doc_CRC = Doc_CRC + 1 WHERE Doc_id = ?"_s, {wrongCrc});
    const QString strayName = DocumentStorage::newFileName();
    // A copy of a stored file outside the folder its rows place it in is a stray too.
    const QString movedFile = directoryOf(b) + u'/' + fileOf(moved, 1);
    // The strays: a server-style name in B, the same name with ".part" in the root, a name the
    // archive does not make, and a copy of the moved file in A, where its current row does not
    // place it.
    const QStringList strays{directoryOf(b) + u'/' + strayName, m_storage + u'/' + strayName + u".part"_s,
                             m_storage + u"/notes.txt"_s, directoryOf(a) + u'/' + fileOf(moved, 1)};
    for (const QString& path : strays) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stray");
    }
    const QString before = snapshot();
    const QByteArray damagedBytes = readFile(damagedPath);

    findings.clear();
    summary = check.run({}, collect);
    // Two missing (the removed file and the document-50 row) and two damaged (the overwritten
    // container and the wrong checksum).
    EXPECT_EQ(summary.missing, 2);
    EXPECT_EQ(summary.damaged, 2);
    EXPECT_EQ(summary.stray, 4);
    EXPECT_EQ(summary.removed, 0);
    const auto findingOf = [&](IntegrityFinding::Kind kind, qint32 doc) -> const IntegrityFinding* {
        for (const IntegrityFinding& f : findings) {
            if (f.kind == kind && f.docId == doc)
                return &f;
        }
        return nullptr;
    };
    ASSERT_NE(findingOf(IntegrityFinding::Kind::DamagedFile, damaged), nullptr);
    EXPECT_EQ(findingOf(IntegrityFinding::Kind::DamagedFile, damaged)->path, damagedPath);
    ASSERT_NE(findingOf(IntegrityFinding::Kind::MissingFile, missing), nullptr);
    ASSERT_NE(findingOf(IntegrityFinding::Kind::DamagedFile, wrongCrc), nullptr);
    EXPECT_TRUE(findingOf(IntegrityFinding::Kind::DamagedFile, wrongCrc)->detail.contains(u"CRC-32"_s));
    // The moved document's version 0 row names A, yet it is not reported missing although its file
    // lies in B.
    EXPECT_EQ(findingOf(IntegrityFinding::Kind::MissingFile, moved), nullptr);
    QStringList strayPaths;
    for (const IntegrityFinding& f : findings) {
        if (f.kind == IntegrityFinding::Kind::StrayFile)
            strayPaths.append(QDir::cleanPath(f.path));
    }
    strayPaths.sort();
    QStringList expectedStrays;
    for (const QString& path : strays)
        expectedStrays.append(QDir::cleanPath(path));
    expectedStrays.sort();
    EXPECT_EQ(strayPaths, expectedStrays);
    EXPECT_EQ(snapshot(), before); // a check changes nothing
    EXPECT_EQ(readFile(damagedPath), damagedBytes);

    // Removing strays spares young files (an upload may be on its way) and names the archive
    // does not make; it touches nothing else.
    findings.clear();
    // Removal is on, but every stray was just written and is spared as young.
    summary = check.run({true}, collect);
    EXPECT_EQ(summary.removed, 0);
    // With an age of 0 every stray qualifies; notes.txt still stays because its name is not one
    // the archive makes, so 3 go.
    summary = check.run({true, std::chrono::seconds(0)}, collect);
    EXPECT_EQ(summary.removed, 3);
    EXPECT_FALSE(QFile::exists(strays[0]));
    EXPECT_FALSE(QFile::exists(strays[1]));
    EXPECT_TRUE(QFile::exists(strays[2]));
    EXPECT_FALSE(QFile::exists(strays[3]));
    // The moved document's real file in B stays, though its same-named copy in A went.
    EXPECT_TRUE(QFile::exists(movedFile));
    EXPECT_EQ(readFile(damagedPath), damagedBytes);
    EXPECT_EQ(count(u"Doc_Ver"_s), 6);
}

// Start-up finds the uploads of a process that died through their journal entries: the file of an
// upload whose rows never committed goes, a committed one stays, and an upload still being
// received by a live process (its entry locked) is left to it.
TEST_P(Documents, UnfinishedUploadsAreFoundThroughTheJournal)
{
    const QString journal = DocumentStorage::journalDirectory(m_storage);
    // A child process receives a file and dies before keeping it, as a killed server would.
    const auto diesAfter = [&](bool committed) {
        const QString name = DocumentStorage::newFileName();
        const pid_t child = fork();
        if (child == 0) {
            IncomingFile file(m_storage, name, journal, 42);
            file.open();
            file.write("partial", 7);
            if (committed)
                file.commit();
            _exit(0);
        }
        int status = 0;
        // Waits for the child, so its files and entry exist before going on.
        waitpid(child, &status, 0);
        return name;
    };
    // "renamed" is committed but no row names it, "partial" never committed, and "kept" is
    // committed and named by the row inserted below.
    const QString renamed = diesAfter(true);
    const QString partial = diesAfter(false);
    const QString kept = diesAfter(true);
    exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_map, Doc_CRC) VALUES (1, 77, 0, ?, 42)"_s,
         {kept});
    // This upload stays open in the test process, its entry held, for as long as the test runs.
    IncomingFile inFlight(m_storage, DocumentStorage::newFileName(), journal, 43);
    inFlight.open();
    // Three files and three entries left by the children, plus inFlight's partial file and entry.
    EXPECT_EQ(storedFiles().size(), 3 + 3 + 2); // files and entries

    const DocumentStorage::Settlement found = SettleStorageJournal(conn());
    // The three dead entries are settled and inFlight's is not counted; the two files removed are
    // "renamed" and the partial of "partial".
    EXPECT_EQ(found.entries, 3);
    EXPECT_EQ(found.filesRemoved, 2);
    EXPECT_TRUE(found.errors.isEmpty()) << found.errors.join(u'\n').toStdString();
    const QString entryOfInFlight =
        QFileInfo(journal).fileName() + u'/' + inFlight.storedName() + u".upload"_s;
    // Left over: inFlight's entry and partial file, and the committed, row-named "kept".
    QStringList left{entryOfInFlight, kept, DocumentStorage::partialFileName(inFlight.storedName())};
    left.sort();
    EXPECT_EQ(storedFiles(), left);
    EXPECT_FALSE(storedFiles().contains(renamed));
    EXPECT_FALSE(storedFiles().contains(DocumentStorage::partialFileName(partial)));
}

// A change to stored files killed at any step leaves its journal entry and its files in that
// step's state; start-up settles each as the rows say, and the archive checks clean afterwards.
TEST_P(Documents, StartUpSettlesChangesKilledAtEveryStep)
{
    const qint32 a = addFolder(kRoot, u"A"_s);
    const qint32 b = addFolder(kRoot, u"B"_s);
    enum Rows
    {
        InA,  // as added into A, or a move not committed
        InB,  // a move committed
        None, // a delete committed, or an upload not committed
    };
    enum Place : unsigned
    {
        FileA = 1,
        FileB = 2,
        PartialA = 4,
        PartialB = 8,
    };
    const struct Case
    {
        // files: what exists when the process is killed; settled: what must exist afterwards.
        const char* what;
        Rows rows;
        bool entryNamesB; // the entry names both folders (a move or a delete), or only A
        unsigned files;
        unsigned settled;
    } cases[] = {
        {"upload killed while receiving", None, false, PartialA, 0},
        {"upload killed before its commit", None, false, FileA, 0},
        {"upload killed after its commit", InA, false, FileA, FileA},
        {"move killed while copying", InA, true, FileA | PartialB, FileA},
        {"move killed before its commit", InA, true, FileA | FileB, FileA},
        {"move killed after its commit", InB, true, FileA | FileB, FileB},
        {"move killed while settling", InB, true, FileB, FileB},
        {"move committed with the file left behind", InB, true, FileA, FileB},
        {"move undone with the file gone ahead", InA, true, FileB, FileA},
        {"delete killed before its commit", InA, true, FileA | FileB, FileA},
        {"delete killed after its commit", None, true, FileA | FileB, 0},
        {"delete killed while settling", None, true, FileB, 0},
    };
    const QString journal = DocumentStorage::journalDirectory(m_storage);
    std::vector<QString> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray plain = QByteArray("settle ") + c.what;
        // Each case is a document in A named after the case, with content of its own so that the
        // checksums differ.
        const qint32 id = add(a, QString::fromUtf8(c.what), plain);
        const QString name = fileOf(id, 0);
        names.push_back(name);
        // The rows reach InB through a real move, or None through a real delete; the loop below
        // then lays the files out by hand.
        if (c.rows == InB) {
            ASSERT_TRUE(admin().DocMove(id, a, b, kAdmin)) << admin().ErrorMessage().toStdString();
        }
        if (c.rows == None) {
            ASSERT_TRUE(admin().DocDelete(id, a, kAdmin)) << admin().ErrorMessage().toStdString();
        }
        const std::pair<Place, QString> places[] = {
            {FileA, directoryOf(a) + u'/' + name},
            {FileB, directoryOf(b) + u'/' + name},
            {PartialA, directoryOf(a) + u'/' + DocumentStorage::partialFileName(name)},
            {PartialB, directoryOf(b) + u'/' + DocumentStorage::partialFileName(name)},
        };
        for (const auto& [place, path] : places) {
            // Removing each place before writing only the chosen ones builds the killed state
            // exactly, whatever the move or delete left behind.
            QFile::remove(path);
            QFile f(path);
            if (c.files & place) {
                // Each written file holds the container of `plain`, matching the CRC the entry
                // records.
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(pack(plain)) > 0) << path.toStdString();
            }
        }
        // The entry always names the file in A, and also B for a move or a delete.
        std::vector<DocumentStorage::JournalItem> items{{directoryOf(a), name, crcOf(plain)}};
        if (c.entryNamesB)
            items.push_back({directoryOf(b), name, crcOf(plain)});
        JournalEntry entry(journal, items); // closed without being dropped, as a killed server leaves it
    }
    // A change still under way in a live process is left to it.
    const QString untouched = directoryOf(b) + u'/' + DocumentStorage::newFileName();
    ASSERT_TRUE(QFile(untouched).open(QIODevice::WriteOnly));
    // This entry stays open in the test process until drop is called below.
    JournalEntry live(journal, {{directoryOf(b), QFileInfo(untouched).fileName(), 1}});

    const DocumentStorage::Settlement settled = SettleStorageJournal(conn());
    EXPECT_TRUE(settled.errors.isEmpty()) << settled.errors.join(u'\n').toStdString();
    // Every case's entry is settled; the live one is not counted.
    EXPECT_EQ(settled.entries, int(std::size(cases)));
    // Two files move: the committed move whose file stayed in A goes to B, and the undone move
    // whose file went ahead comes back to A.
    EXPECT_EQ(settled.filesMoved, 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(QFile::exists(directoryOf(a) + u'/' + names[i]), bool(cases[i].settled & FileA));
        EXPECT_EQ(QFile::exists(directoryOf(b) + u'/' + names[i]), bool(cases[i].settled & FileB));
        EXPECT_FALSE(QFile::exists(directoryOf(a) + u'/' + DocumentStorage::partialFileName(names[i])));
        EXPECT_FALSE(QFile::exists(directoryOf(b) + u'/' + DocumentStorage::partialFileName(names[i])));
    }
    EXPECT_TRUE(QFile::exists(untouched));
    // Only the live entry remains in the journal directory.
    EXPECT_EQ(QDir(journal).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Settled, the archive holds every file its rows name, where they name it, and nothing else.
    live.drop();
    ASSERT_TRUE(QFile::remove(untouched));
    QStringList findings;
    const IntegritySummary summary =
        IntegrityCheck(conn()).run({}, [&](const IntegrityFinding& f) { findings.append(f.describe()); });
    EXPECT_TRUE(summary.clean()) << findings.join(u'\n').toStdString();
}
