/*
 * Drives the document upload, copy-out and check-in calls of a server that the RemoteArchive
 * fixture starts, using DocumentTransfer and, where a test needs to break the protocol, the raw
 * gRPC streams. Each test then inspects the database directly through m_direct and the storage
 * directory on disk. It checks that rows, version rows, log rows and stored files appear only for
 * whole, permitted uploads. Refused, cut or cancelled uploads must leave none of them behind. The
 * rest covers duplicate detection, file-name sanitizing on copy-out, concurrent sessions, batches,
 * folder import and refusal of reads about folders and documents the user cannot see.
 */
#include "DocumentTransfer.h"
#include "FolderImport.h"
#include "Helpers.h"
#include "RemoteFixture.h"
#include "TDGCompressor.h"

#include <QtEndian>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QString noPermissionText()
{
    // Compared for exact equality with server messages, so it must match the server's text
    // character for character.
    return u"You have no premission to do this task"_s;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills size / 4 random 32-bit words. The sizes used here are multiples of 4, so every byte
    // gets a random value.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray pack(const QByteArray& plain)
{
    // Builds the compressed container in memory, in the same form that DocumentTransfer uploads,
    // so raw streams can send it in slices.
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TDGCompressor().CompressStream(in, out);
    return out.data();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Waits, within a bound, for a condition that another thread or the server brings about.
template <typename Condition> bool eventually(Condition condition)
{
    // Polls every 10 ms and gives up after 10 s with false. That lets an ASSERT report a
    // server-side clean-up that never happens, instead of the test hanging.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10'000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

class RemoteDocuments : public RemoteArchive
{
protected:
    QString storage() const { return m_dir.path() + u"/storage"_s; }

    QStringList storedFiles() const
    {
        QStringList files;
        // Walks subdirectories and hidden files too, so partial ".part" files and any nested
        // layout are counted.
        QDirIterator it(storage(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // The fixture's own three documents have rows but no files.
    qint64 documents() { return m_direct->DCount(u"Doc_Store"_s) - 3; }
    // Like documents(), this subtracts the fixture's three version rows, so 0 means no version was
    // added.
    qint64 versions() { return m_direct->DCount(u"Doc_Ver"_s) - 3; }
    // Only log rows that name a document count, so log rows unrelated to documents do not disturb
    // the comparisons.
    qint64 documentLogRows() { return m_direct->DCount(u"secLog"_s, Where(u"Op_doc <> 0"_s)); }

    QString storedFileOf(qint32 doc, qint32 version)
    {
        // Doc_map is taken as a path relative to the storage directory. If no row matches, the
        // lookup yields an empty value and the result is just the directory followed by '/'.
        return storage() + u'/' +
               m_direct
                   ->DLookup(u"Doc_Ver"_s, u"Doc_map"_s,
                             Where(u"Doc_id = ? AND Doc_ver = ?"_s, {doc, version}))
                   .toString();
    }
};

VELLUMEX_ON_BOTH_BACKENDS(RemoteDocuments);

} // namespace

TEST_P(RemoteDocuments, FilesTravelWholeAndComeBackAsTheyWere)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    DocumentTransfer transfer(*admin);
    const QString source = m_dir.filePath(u"in/report.pdf"_s);
    const QByteArray original = randomBytes(2'600'000); // three upload chunks
    ASSERT_TRUE(writeFile(source, original));

    qint64 reported = 0;
    const DocumentTransfer::Added added =
        transfer.addFile(5, source, [&](qint64 bytes) { reported += bytes; });
    ASSERT_GT(added.docId, 0) << added.error.toStdString();
    EXPECT_EQ(m_direct->DLookup(u"Doc_Store"_s, u"Doc_type"_s, Where(u"Doc_id = ?"_s, {added.docId})).toInt(),
              8);
    // The stored file is the container itself; the server reports every chunk it wrote but the
    // first.
    const QString stored = storedFileOf(added.docId, 0);
    EXPECT_EQ(QFileInfo(stored).size() - DocumentTransfer::ChunkSize, reported);

    // The same content again is not sent: the archive names the folder that holds it.
    const DocumentTransfer::Added again = transfer.addFile(5, source);
    // A duplicate returns document id 0 without storing anything. existingFolder gives the holding
    // folder's path with '\' separators, and the error text ends with CRLF followed by that path.
    EXPECT_EQ(again.docId, 0);
    EXPECT_EQ(again.existingFolder, u"Remote\\Invoices"_s);
    EXPECT_TRUE(again.error.endsWith(u"\r\nRemote\\Invoices"_s)) << again.error.toStdString();
    EXPECT_EQ(documents(), 1);

    QString error;
    // With false as the fifth argument, the copy is a check-out: afterwards the document's
    // Status_id is 1.
    const QString out =
        transfer.copyOut(5, added.docId, u"report.pdf"_s, m_dir.filePath(u"out"_s), false, &error);
    ASSERT_EQ(out, m_dir.filePath(u"out/report.pdf"_s)) << error.toStdString();
    EXPECT_EQ(readFile(out), original);
    EXPECT_EQ(
        m_direct->DLookup(u"Doc_Store"_s, u"Status_id"_s, Where(u"Doc_id = ?"_s, {added.docId})).toInt(), 1);

    QByteArray edited = original;
    // Overwrites five bytes at offset 1000, so the size stays 2,600,000 while the CRC changes.
    edited.replace(1000, 5, "edits");
    ASSERT_TRUE(writeFile(source, edited));
    ASSERT_TRUE(transfer.checkIn(5, added.docId, source, u"edited"_s, &error)) << error.toStdString();
    // With true, the copy is a preview of the current version, which after the check-in is version
    // 1.
    const QString preview =
        transfer.copyOut(5, added.docId, u"report.pdf"_s, m_dir.filePath(u"preview"_s), true, &error);
    ASSERT_FALSE(preview.isEmpty()) << error.toStdString();
    EXPECT_EQ(readFile(preview), edited);
    EXPECT_EQ(m_direct->DLookup(u"Doc_Store"_s, u"Doc_ver"_s, Where(u"Doc_id = ?"_s, {added.docId})).toInt(),
              1);

    // Two copies open at once; freeing one leaves the other's index valid, and each frees once.
    qint32 first = -1, second = -1;
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    // The third argument, 2, is the admin's user id (the clerk's is 3). Each call opens its own
    // copy and returns its own index through first or second.
    ASSERT_TRUE(transfer.DocCopyOutForPreview(5, added.docId, 2, {}, first, a));
    ASSERT_TRUE(transfer.DocCopyOutForPreview(5, added.docId, 2, {}, second, b));
    EXPECT_EQ(a.data(), readFile(storedFileOf(added.docId, 1)));
    EXPECT_EQ(b.data(), a.data());
    EXPECT_TRUE(admin->admin().FreeFileList(first));
    // Freeing the same index a second time is refused.
    EXPECT_FALSE(admin->admin().FreeFileList(first));
    EXPECT_TRUE(admin->admin().FreeFileList(second));
}

TEST_P(RemoteDocuments, RefusedUploadsAreAnsweredAndLeaveNothing)
{
    ASSERT_TRUE(
        m_direct->Exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                       u"VALUES (3, 6, 0, 1, 2)"_s)); // the clerk may copy out there, not add
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    DocumentTransfer transfer(*clerk);
    const QString big = m_dir.filePath(u"big.bin"_s);
    ASSERT_TRUE(writeFile(big, randomBytes(4 << 20))); // still being sent when the answer comes

    const DocumentTransfer::Added refused = transfer.addFile(6, big);
    EXPECT_EQ(refused.docId, 0);
    EXPECT_EQ(refused.error, noPermissionText());
    // Naming another user as the acting one is refused before the module is asked.
    QFile container(big);
    ASSERT_TRUE(container.open(QIODevice::ReadOnly));
    // The file is opened read-only to serve as an upload source only. The call gives 2 as the
    // acting user while the session belongs to the clerk.
    EXPECT_EQ(transfer.DocAddNew(u"big.bin"_s, {}, 5, 10, 10, 2, container), 0);
    EXPECT_EQ(clerk->admin().ErrorMessage(), noPermissionText());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // The index is preset to 7 to show that a refused DocCopyOut sets it to -1.
    qint32 index = 7;
    EXPECT_FALSE(transfer.DocCopyOut(5, 10, 2, {}, index, sink));
    EXPECT_EQ(index, -1);
    // After the three refusals, no document row, document log row or stored file may exist.
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(documentLogRows(), 0);
    EXPECT_TRUE(storedFiles().isEmpty());

    // The session goes on working.
    EXPECT_GT(transfer.addFile(5, big).docId, 0);
}

TEST_P(RemoteDocuments, ADroppedUploadLeavesNeitherRowsNorFiles)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    ClientConnection& connection = admin->connection();
    {
        // Uses the raw stream, bypassing DocumentTransfer, so the upload can be stopped partway.
        // The header announces 1 MiB in folder 5 for user 2 and sets no CRC.
        const auto context = connection.context();
        const auto stream = connection.admin().DocAddNew(context.get());
        vellumex::AdminDocAddNewRequest header;
        header.mutable_header()->set_pdocname("dropped.bin");
        header.mutable_header()->set_pfolder_id(5);
        header.mutable_header()->set_puser_id(2);
        header.mutable_header()->set_pdocsize(1 << 20);
        ASSERT_TRUE(stream->Write(header));
        // The first quarter of a container; the rest never comes.
        const std::string container = pack(randomBytes(1 << 20)).toStdString();
        vellumex::AdminDocAddNewRequest chunk;
        for (int i = 0; i < 4; ++i) {
            chunk.set_chunk(container.substr(size_t(i) * 64 * 1024, 64 * 1024));
            ASSERT_TRUE(stream->Write(chunk));
        }
        // The server is writing the file when the client goes away.
        ASSERT_TRUE(
            eventually([&] { return storedFiles().filter(QRegularExpression(u"\\.part$"_s)).size() == 1; }));
        // Cancelling and then finishing ends the call from the client side while the server still
        // expects more chunks.
        context->TryCancel();
        stream->Finish();
    }
    // The partial file must be deleted, and no row may have been written for it.
    ASSERT_TRUE(eventually([&] { return storedFiles().isEmpty(); }))
        << storedFiles().join(u' ').toStdString();
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(versions(), 0);
    EXPECT_EQ(documentLogRows(), 0);

    // The session's lock was given back: the next upload goes through.
    DocumentTransfer transfer(*admin);
    const QString file = m_dir.filePath(u"after.txt"_s);
    ASSERT_TRUE(writeFile(file, "after the drop"));
    EXPECT_GT(transfer.addFile(5, file).docId, 0);
}

// An upload the server may keep is a stream that ended normally and whose container expands to
// the length and CRC-32 of its header. Everything else is answered as a failure and leaves neither
// rows nor files (nor journal entries) behind, on adding and on checking in.
TEST_P(RemoteDocuments, OnlyWholeUploadsAreStored)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    const QByteArray plain = randomBytes(200'000); // six blocks
    const QByteArray container = pack(plain);
    const qint32 size = qint32(plain.size());
    const qint32 crc = qint32(UpdateCRC32(0, plain.constData(), size_t(plain.size())));
    // firstBlock is 8 plus the little-endian 32-bit value read at byte 4 of the container. The
    // cases use it as the length of the container's first block, cutting exactly at its end.
    const qsizetype firstBlock = 8 + qFromLittleEndian<qint32>(container.constData() + 4);
    QByteArray flipped = container;
    // XOR with 0x55 changes bits of one byte in the middle, so the container keeps its length but
    // can no longer produce the announced content.
    flipped[container.size() / 2] = char(flipped[container.size() / 2] ^ 0x55);

    struct Case
    {
        const char* name;
        qint32 size;
        qint32 crc;
        std::vector<std::string> chunks;
        bool checkIn = false;
    };
    const std::string whole = container.toStdString();
    // The check-in case targets document 10, which the fixture already holds. So a failure must
    // also leave the version count unchanged.
    const std::vector<Case> cases{
        // The message limit is 16 MiB: the transport ends the stream after the first chunk.
        {"chunk over the message limit", size, crc, {whole.substr(0, 65536), std::string(17 << 20, 'x')}},
        {"cut at a block's end", size, crc, {whole.substr(0, size_t(firstBlock))}},
        {"cut inside a block", size, crc, {whole.substr(0, whole.size() - 100)}},
        {"another length announced", size + 1, crc, {whole}},
        {"another CRC-32 announced", size, crc ^ 1, {whole}},
        {"damaged block", size, crc, {flipped.toStdString()}},
        {"not a container", 5, qint32(UpdateCRC32(0, "hello", 5)), {"hello"}},
        {"check-in cut short", size, crc, {whole.substr(0, size_t(firstBlock))}, true},
    };
    ClientConnection& connection = admin->connection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto context = connection.context();
        // result stays -1 when no result reply arrives, for example when the transport ends the
        // stream. The check below accepts that as well as a failure value of 0 or less.
        qint64 result = -1;
        if (c.checkIn) {
            const auto stream = connection.admin().DocCheckIn(context.get());
            vellumex::AdminDocCheckInRequest header;
            header.mutable_header()->set_pfolder_id(5);
            header.mutable_header()->set_pdoc_id(10);
            header.mutable_header()->set_pdocsize(c.size);
            header.mutable_header()->set_pdoccrc(c.crc);
            header.mutable_header()->set_puser_id(2);
            // Write results are ignored because the server may end the stream early, as the
            // oversized chunk does. Later writes then simply fail.
            stream->Write(header);
            for (const std::string& chunk : c.chunks) {
                vellumex::AdminDocCheckInRequest message;
                message.set_chunk(chunk);
                stream->Write(message);
            }
            stream->WritesDone();
            vellumex::AdminDocCheckInReply reply;
            // Every reply is read until the stream ends, and only the last one carrying a result
            // is kept.
            while (stream->Read(&reply))
                if (reply.part_case() == vellumex::AdminDocCheckInReply::kResult)
                    result = reply.result();
            stream->Finish();
        } else {
            const auto stream = connection.admin().DocAddNew(context.get());
            vellumex::AdminDocAddNewRequest header;
            header.mutable_header()->set_pdocname("upload.bin");
            header.mutable_header()->set_pfolder_id(5);
            header.mutable_header()->set_pdocsize(c.size);
            header.mutable_header()->set_pdoccrc(c.crc);
            header.mutable_header()->set_puser_id(2);
            stream->Write(header);
            for (const std::string& chunk : c.chunks) {
                vellumex::AdminDocAddNewRequest message;
                message.set_chunk(chunk);
                stream->Write(message);
            }
            stream->WritesDone();
            vellumex::AdminDocAddNewReply reply;
            while (stream->Read(&reply))
                if (reply.part_case() == vellumex::AdminDocAddNewReply::kResult)
                    result = reply.result();
            stream->Finish();
        }
        EXPECT_LE(result, 0);
        // The server may still be finishing the call when the client has given up on it.
        EXPECT_TRUE(eventually([&] { return storedFiles().isEmpty(); }))
            << storedFiles().join(u' ').toStdString();
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(versions(), 0);
        EXPECT_EQ(documentLogRows(), 0);
    }

    // The whole container, announced as it is, goes through.
    QBuffer in;
    in.setData(container);
    in.open(QIODevice::ReadOnly);
    DocumentTransfer transfer(*admin);
    EXPECT_GT(transfer.DocAddNew(u"upload.bin"_s, {}, 5, size, crc, 2, in), 0)
        << admin->admin().ErrorMessage().toStdString();
    // The failing cases left no files, so the one stored file belongs to this upload.
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_P(RemoteDocuments, NamesFromTheArchiveNeverLeaveTheDestination)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    DocumentTransfer transfer(*admin);
    const QString destination = m_dir.filePath(u"dest"_s);
    // 252 letters of two UTF-8 bytes each plus ".txt" give 256 characters in 508 bytes.
    const QString longName = QString(252, u'ن') + u".txt"_s; // 256 characters, 508 bytes
    const struct
    {
        QString name;
        QString written;
    } cases[] = {
        {u"../../escape.txt"_s, u".._.._escape.txt"_s},
        {u"a/b\\c.txt"_s, u"a_b_c.txt"_s},
        {u".."_s, u"_.."_s},
        {u"tab\there"_s, u"tab_here"_s},
        {longName, QString(125, u'ن') + u".txt"_s},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.left(20).toStdString());
        // Each case's content is numbered, so no upload is rejected as a duplicate of an earlier
        // one.
        const QByteArray plain = "content " + QByteArray::number(++n);
        QBuffer container;
        container.setData(pack(plain));
        container.open(QIODevice::ReadOnly);
        const qint32 id =
            transfer.DocAddNew(c.name, {}, 5, qint32(plain.size()),
                               qint32(UpdateCRC32(0, plain.constData(), size_t(plain.size()))), 2, container);
        ASSERT_GT(id, 0) << admin->admin().ErrorMessage().toStdString();
        QString error;
        // With true as the fifth argument, each copy is a preview, so no document is left checked
        // out between cases.
        const QString written = transfer.copyOut(5, id, c.name, destination, true, &error);
        EXPECT_EQ(written, destination + u'/' + c.written) << error.toStdString();
        EXPECT_EQ(readFile(written), plain);
    }
    // Five distinct files in the destination show that no two names collapsed onto the same file.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden).size(), int(std::size(cases)));
    EXPECT_EQ(QDir(m_dir.path()).entryList({u"*escape*"_s}).size(), 0);
}

TEST_P(RemoteDocuments, SessionsAddAtOnce)
{
    constexpr int kSessions = 3;
    constexpr int kFilesEach = 8;
    std::vector<std::unique_ptr<ClientSession>> sessions;
    for (int s = 0; s < kSessions; ++s)
        sessions.push_back(loginAs(u"admin"_s, u"s3cret!"_s));
    std::vector<std::vector<qint32>> ids(kSessions);
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        // Each thread uses its own session and writes its own input directory and its own ids
        // entry, so the threads share no mutable state. The 10,000 random bytes make every file
        // distinct content.
        threads.emplace_back([&, s] {
            DocumentTransfer transfer(*sessions[size_t(s)]);
            for (int f = 0; f < kFilesEach; ++f) {
                const QString file = m_dir.filePath(u"s%1/f%2.txt"_s.arg(s).arg(f));
                writeFile(file, randomBytes(10'000));
                ids[size_t(s)].push_back(transfer.addFile(5, file).docId);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<qint32> distinct;
    for (const auto& list : ids) {
        for (const qint32 id : list) {
            EXPECT_GT(id, 0);
            distinct.insert(id);
        }
    }
    // 3 × 8 = 24 distinct positive ids, 24 document rows and 24 stored files mean no concurrent
    // add lost, reused or doubled anything.
    EXPECT_EQ(distinct.size(), size_t(kSessions * kFilesEach));
    EXPECT_EQ(documents(), kSessions * kFilesEach);
    EXPECT_EQ(storedFiles().size(), kSessions * kFilesEach);
}

// A batch is judged file by file: content the archive holds (before the batch or earlier in it),
// a folder the user may not add to, a folder another user locked and a file that cannot be read
// each fail alone with their reason, and only the good files are stored, with one log row each.
TEST_P(RemoteDocuments, ABatchStoresTheGoodFilesAndReportsEachBadOneAlone)
{
    // Folder 7 is made locked by user 2, the admin. The clerk's row below gives access, so the
    // only failure there can come from the lock.
    ASSERT_TRUE(
        m_direct->Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code, Locked, User_id) "
                       u"VALUES (7, 1, 'Closed', '0 . 1. 3', 1, 2)"_s));
    ASSERT_TRUE(m_direct->Exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, 7, 0)"_s));
    ASSERT_TRUE(
        m_direct->Exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                       u"VALUES (3, 6, 0, 1, 2)"_s)); // the clerk may copy out there, not add
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    DocumentTransfer transfer(*clerk);
    const QByteArray stored = randomBytes(5000);
    const QByteArray good = randomBytes(70'000);
    const QByteArray other = randomBytes(3000);
    ASSERT_TRUE(writeFile(m_dir.filePath(u"in/stored.txt"_s), stored));
    // stored.txt is added before the batch, so the batch's copy of it is a duplicate of content
    // already in the archive.
    ASSERT_GT(transfer.addFile(5, m_dir.filePath(u"in/stored.txt"_s)).docId, 0);

    struct Case
    {
        const char* name;
        qint32 folder;
        QByteArray bytes;
        QString error; // empty: added
    };
    const QString storedText =
        u"The file already stored in the archive database under the following folder:\r\n"_s;
    // twin.pdf repeats good.pdf from earlier in the same batch. missing.txt has no bytes and so is
    // never written. Only good.pdf and other should be stored.
    const std::vector<Case> cases{
        {"good.pdf", 5, good, {}},
        {"again.txt", 5, stored, storedText + u"Remote\\Invoices"_s},
        {"secret.txt", 6, randomBytes(1000), noPermissionText()},
        {"closed.txt", 7, randomBytes(1000), u"This folder is locked by another user."_s},
        {"missing.txt", 5, {}, u"Cannot read"_s},
        {"twin.pdf", 5, good, storedText},
        {"other", 5, other, {}},
    };
    std::vector<DocumentTransfer::BatchFile> batch;
    for (const Case& c : cases) {
        const QString path = m_dir.filePath(u"in/"_s + QString::fromLatin1(c.name));
        // A default QByteArray is null, while randomBytes never returns a null one. So only
        // missing.txt is left unwritten.
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(writeFile(path, c.bytes));
        }
        batch.push_back({c.folder, path});
    }
    const std::vector<DocumentTransfer::Added> added = transfer.addBatch(batch);
    ASSERT_EQ(added.size(), cases.size());
    std::vector<qint32> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].error.isEmpty()) {
            EXPECT_GT(added[i].docId, 0);
            EXPECT_EQ(added[i].error, QString());
            ids.push_back(added[i].docId);
        } else {
            EXPECT_EQ(added[i].docId, 0);
            // Errors are compared by prefix. The duplicate texts are followed by the folder path,
            // which only the "again.txt" case spells out.
            EXPECT_TRUE(added[i].error.startsWith(cases[i].error)) << added[i].error.toStdString();
        }
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(added[1].existingFolder, u"Remote\\Invoices"_s);

    // Rows, log rows and files of the two good ones only, and each comes back as it was sent.
    EXPECT_EQ(documents(), 3);
    QStringList logged;
    for (const QVariantList& row :
         m_direct->query(u"SELECT OP_Remarks FROM secLog WHERE Op_doc <> 0 ORDER BY OP_Remarks"_s).rows)
        logged.append(row.value(0).toString());
    // One log row each for stored.txt, good.pdf and other, sorted by remark. The failed files
    // added none.
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged.filter(u"good.pdf"_s).size(), 1);
    EXPECT_EQ(logged.filter(u"other"_s).size(), 1);
    EXPECT_EQ(logged.filter(u"stored.txt"_s).size(), 1);
    EXPECT_EQ(storedFiles().size(), 3) << storedFiles().join(u' ').toStdString();
    // ids was filled in case order, so expected lists good before other to match.
    const QByteArray expected[] = {good, other};
    for (size_t k = 0; k < ids.size(); ++k) {
        QString error;
        const QString copy =
            transfer.copyOut(5, ids[k], u"copy"_s, m_dir.filePath(u"out%1"_s.arg(k)), true, &error);
        ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
        EXPECT_EQ(readFile(copy), expected[k]);
    }
}

// The batch stream as another client might send it: a file whose container is not whole fails
// alone, the files after it still arrive; a batch naming another user as the acting one is refused
// file by file; a stream that breaks off keeps nothing of its batch.
TEST_P(RemoteDocuments, ABatchKeepsOnlyWholeContainers)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    ClientConnection& connection = admin->connection();
    const QByteArray first = randomBytes(20'000);
    const QByteArray second = randomBytes(30'000);
    const QByteArray third = randomBytes(40'000);
    const auto crcOf = [](const QByteArray& b) {
        return qint32(UpdateCRC32(0, b.constData(), size_t(b.size())));
    };
    // The header lists every file. The server's first reply marks, file by file, which ones it
    // will accept. Each accepted file is sent as one chunk followed by a file_end message. With
    // finish false, the call is cancelled right after the second file's chunk, before its
    // file_end, and an empty result is returned.
    const auto send = [&](qint32 user, const std::vector<std::pair<QByteArray, std::string>>& files,
                          bool finish) {
        const auto context = connection.context();
        const auto stream = connection.admin().DocAddNewBatch(context.get());
        vellumex::AdminDocAddNewBatchRequest header;
        header.mutable_header()->set_puser_id(user);
        int n = 0;
        for (const auto& [plain, container] : files) {
            vellumex::AdminDocAddNewBatchFile& f = *header.mutable_header()->add_files();
            f.set_pdocname("file" + std::to_string(++n) + ".bin");
            f.set_pfolder_id(5);
            f.set_pdocsize(int(plain.size()));
            f.set_pdoccrc(crcOf(plain));
        }
        EXPECT_TRUE(stream->Write(header));
        vellumex::AdminDocAddNewBatchReply reply;
        EXPECT_TRUE(stream->Read(&reply) && reply.has_checked());
        for (size_t i = 0; i < files.size(); ++i) {
            if (!reply.checked().files(int(i)).error().empty())
                continue;
            vellumex::AdminDocAddNewBatchRequest message;
            message.set_chunk(files[i].second);
            stream->Write(message);
            if (!finish && i == 1) {
                context->TryCancel();
                stream->Finish();
                return vellumex::AdminDocAddNewBatchResults{};
            }
            message.set_file_end(true);
            stream->Write(message);
        }
        stream->WritesDone();
        // Reads until the reply that carries the results, then checks that the call ended with OK.
        while (stream->Read(&reply) && !reply.has_result()) {
        }
        EXPECT_TRUE(stream->Finish().ok());
        return reply.result();
    };
    // The first 100 bytes of a valid container: not whole, so this file must fail alone.
    const std::string broken = pack(second).toStdString().substr(0, 100);

    // The admin's session names user 3 as the acting user, so the single file is refused with the
    // permission text.
    const auto refused = send(3, {{first, pack(first).toStdString()}}, true);
    ASSERT_EQ(refused.files_size(), 1);
    EXPECT_EQ(refused.files(0).result(), 0);
    EXPECT_EQ(QString::fromStdString(refused.files(0).error()), noPermissionText());

    // file2 is broken while the files on each side of it are whole. Two documents and two document
    // log rows show the failure held back only that file.
    const auto result = send(
        2, {{first, pack(first).toStdString()}, {second, broken}, {third, pack(third).toStdString()}}, true);
    ASSERT_EQ(result.files_size(), 3);
    EXPECT_GT(result.files(0).result(), 0);
    EXPECT_EQ(result.files(1).result(), 0);
    EXPECT_FALSE(result.files(1).error().empty());
    EXPECT_GT(result.files(2).result(), 0);
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(documentLogRows(), 2);

    const QByteArray tiny = randomBytes(100);
    // The tiny file is sent whole, with its file_end, before the cancel. Yet the counts stay at
    // two, so the broken-off call keeps nothing of its batch, not even its complete files.
    send(2, {{tiny, pack(tiny).toStdString()}, {second, pack(second).toStdString()}}, false);
    ASSERT_TRUE(eventually([&] { return storedFiles().size() == 2; }))
        << storedFiles().join(u' ').toStdString();
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(documentLogRows(), 2);
}

// A tree import makes its folders with the session it is given and adds the files through sessions
// of its own. When those cannot log in, every file is reported failed with the reason; a second run
// reuses the folder and adds each file once; a third finds each stored and says where.
TEST_P(RemoteDocuments, FolderImportAccountsForEveryFile)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    const QString tree = m_dir.filePath(u"tree"_s);
    const QString top = QDir(tree).absoluteFilePath(u"a.txt"_s);
    const QString below = QDir(tree).absoluteFilePath(u"sub/b.txt"_s);
    ASSERT_TRUE(writeFile(top, randomBytes(2000)) && writeFile(below, randomBytes(3000)));
    // These settings let FolderImport open its own sessions to the test server with the
    // credentials each run is given.
    const ClientConnectionSettings settings = LoopbackSettings(m_host->port());

    std::vector<FolderImport::Added> shown;
    const auto progress = [&](const FolderImport::Progress& at) {
        EXPECT_LE(at.done, at.total);
        if (at.docId > 0)
            shown.push_back({at.docId, at.path});
    };
    // The wrong password fails only the import's own sessions. The folder sub is still made
    // through the admin session given, and both files fail, in path order, with the login error.
    const FolderImport::Summary refused =
        FolderImport(*admin, settings, {u"admin"_s, u"wrong"_s}, 2, progress).run(5, tree);
    EXPECT_TRUE(refused.added.empty());
    EXPECT_TRUE(refused.duplicates.empty());
    ASSERT_EQ(refused.failed.size(), 2u);
    EXPECT_EQ(refused.failed[0].path, top);
    EXPECT_EQ(refused.failed[1].path, below);
    for (const FolderImport::Failure& f : refused.failed)
        EXPECT_EQ(f.reason, u"Incorrect user name or password."_s);
    EXPECT_EQ(refused.foldersMade, 1);
    EXPECT_EQ(documents(), 0);

    // shown collects only progress events that carry a document id. The first run reported none,
    // so these two entries come from this run and must match the summary in order.
    const FolderImport::Summary added =
        FolderImport(*admin, settings, {u"admin"_s, u"s3cret!"_s}, 2, progress).run(5, tree);
    EXPECT_TRUE(added.failed.empty());
    EXPECT_TRUE(added.duplicates.empty());
    EXPECT_EQ(added.foldersMade, 0);
    ASSERT_EQ(added.added.size(), 2u);
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GT(added.added[i].docId, 0);
        EXPECT_EQ(shown[i].docId, added.added[i].docId);
        EXPECT_EQ(shown[i].path, added.added[i].path);
    }
    EXPECT_EQ(documents(), 2);

    const FolderImport::Summary again =
        FolderImport(*admin, settings, {u"admin"_s, u"s3cret!"_s}, 2, progress).run(5, tree);
    EXPECT_TRUE(again.added.empty());
    EXPECT_TRUE(again.failed.empty());
    // A run over files already stored reports each file as a duplicate. storedUnder shows that
    // b.txt lies in the sub folder made on the first run, beneath folder 5's path.
    ASSERT_EQ(again.duplicates.size(), 2u);
    EXPECT_EQ(again.duplicates[0].path, top);
    EXPECT_EQ(again.duplicates[0].storedUnder, u"Remote\\Invoices"_s);
    EXPECT_EQ(again.duplicates[1].path, below);
    EXPECT_EQ(again.duplicates[1].storedUnder, u"Remote\\Invoices\\sub"_s);
    EXPECT_EQ(documents(), 2);
}

// The clerk sees folder 5 (documents 10 and 11) and not folder 6 (document 12): every read about a
// folder or a document outside what the clerk sees is refused, whatever the method.
TEST_P(RemoteDocuments, ReadsAboutFoldersAndDocumentsTheUserCannotSeeAreRefused)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    TdocAdminClient& a = clerk->admin();
    const qint32 me = 3;
    struct Read
    {
        const char* name;
        std::function<void(qint32 folder, qint32 doc)> call;
    };
    QString text;
    qint32 number = 0;
    // Each read runs first against the hidden folder 6 and document 12, then against the visible
    // folder 5 and document 10. Only the first must leave the permission text as the error. The
    // second may fail for another reason but not that one.
    const std::vector<Read> reads{
        {"FolderFullPath",
         [&](qint32 f, qint32) {
             a.FolderFullPath(f, u"/"_s);
         }},
        {"FolderChildren",
         [&](qint32 f, qint32) {
             a.FolderChildren(f);
         }},
        {"FolderTotalDocSize",
         [&](qint32 f, qint32) {
             a.FolderTotalDocSize(f, me);
         }},
        {"GetDocKeywords",
         [&](qint32, qint32 d) {
             a.GetDocKeywords(d, text, me);
         }},
        {"GetFolderDocProp",
         [&](qint32 f, qint32 d) {
             QString s1, s2, s3, s4, s5, s6;
             qint32 n1 = 0, n2 = 0;
             a.GetFolderDocProp(f, d, me, number, s1, n1, s2, n2, s3, s4, s5, s6);
         }},
        {"GetFolderProp",
         [&](qint32 f, qint32) {
             QString s1, s2, s3, s4;
             a.GetFolderProp(f, me, s1, number, s2, s3, s4);
         }},
        {"ISDocRelated",
         [&](qint32, qint32 d) {
             a.ISDocRelated(d, 10, me);
         }},
        {"GetClassFieldsData",
         [&](qint32 f, qint32 d) {
             a.GetClassFieldsData(d, f, text);
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        read.call(6, 12);
        EXPECT_EQ(a.ErrorMessage(), noPermissionText());
        read.call(5, 10);
        EXPECT_NE(a.ErrorMessage(), noPermissionText());
    }
    // A duplicate is refused wherever it lies, but a hidden folder is not named.
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Doc_Ver SET Doc_CRC = 4242 WHERE Doc_id = 12"_s));
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Doc_Ver SET Doc_CRC = 4343 WHERE Doc_id = 10"_s));
    QString name = u"x.txt"_s;
    QString path;
    qint32 existing = 0;
    EXPECT_TRUE(a.DocExists(4242, name, existing, path, me));
    EXPECT_EQ(path, QString());
    EXPECT_TRUE(a.DocExists(4343, name, existing, path, me));
    EXPECT_FALSE(path.isEmpty());
    // What the clerk is refused, the administrator is told.
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // The admin's session reads the keywords of document 12, the one refused to the clerk.
    ASSERT_TRUE(admin->admin().GetDocKeywords(12, text, 2));
    EXPECT_EQ(text, u"invoice"_s);
}
