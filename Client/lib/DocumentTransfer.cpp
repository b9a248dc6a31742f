/*
 * Moves document contents between local files and the archive server over streaming calls. Uploads
 * go through `upload`: a header message, then bytes written into a ChunkSender that cuts them into
 * chunk messages, while the server's progress replies are gathered by a reader (a thread of its
 * own for large or unsized sources) and handed to the caller's thread through a ProgressQueue.
 * Copy-outs read a header reply first, then read the remaining replies through a ChunkReceiver and
 * copy or decompress them into the destination. addBatch sends one header naming several files,
 * waits for the server's per-file answer, then streams each accepted file compressed and ends it
 * with a mark. A set `m_cancel` flag or a local failure cancels the call and surfaces as
 * TransferError; an error status from the server surfaces as RemoteError.
 */
#include "DocumentTransfer.h"

#include "BiLang.h"
#include "ClientSession.h"
#include "Helpers.h"
#include "TDGCompressor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pieces of a file on the wire: large, because each one costs a message through the transport and
// a progress report back.
constexpr qint64 kChunkSize = DocumentTransfer::ChunkSize;
// A transfer may take long; a vanished server is noticed by keepalive, not by this.
constexpr std::chrono::hours kTransferDeadline(24);

// Progress reports arrive on the thread reading the server's answers and are handed to the
// caller's thread between writes.
class ProgressQueue
{
public:
    // Called from whichever thread reads the replies; the lock is needed because deliver may be
    // swapping the list out at the same moment.
    void push(qint64 bytes)
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(bytes);
    }
    // Takes all pending reports under the lock, then calls `progress` outside it, so a slow
    // callback never holds the mutex and never blocks the reading thread. With no callback the
    // reports are simply dropped.
    void deliver(const DocumentTransfer::Progress& progress)
    {
        std::vector<qint64> ready;
        {
            std::lock_guard lock(m_mutex);
            ready.swap(m_pending);
        }
        if (progress) {
            for (const qint64 bytes : ready)
                progress(bytes);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<qint64> m_pending;
};

// Everything written to it leaves as upload chunks of kChunkSize bytes (the last one shorter).
class ChunkSender final : public QIODevice
{
public:
    using Send = std::function<bool(std::string& chunk)>;

    // Unbuffered, so every write reaches writeData at once and nothing waits inside QIODevice; the
    // chunk buffer is reserved to its full size up front.
    explicit ChunkSender(Send send) : m_send(std::move(send))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_chunk.reserve(size_t(kChunkSize));
    }
    bool isSequential() const override { return true; }
    // The server ended the call before taking everything (it refused, or it failed).
    bool ended() const { return m_ended; }
    // Must be called once the producer is done, or the bytes of the last partial chunk stay in the
    // buffer and are never sent. For 2.5 chunks of data, writeData sends two and finish sends the
    // half. Nothing is sent after a refusal.
    void finish()
    {
        if (!m_chunk.empty() && !m_ended)
            sendChunk();
    }

protected:
    // The device is write-only; any read fails.
    qint64 readData(char*, qint64) override { return -1; }
    // Fills the chunk buffer up to kChunkSize and sends it each time it is full. Example: with
    // kChunkSize-10 bytes buffered, a 30-byte write takes 10, sends the full chunk, then keeps 20
    // in the fresh buffer. After a refusal it returns -1, so the compressor or copyDevice writing
    // into it sees the failure.
    qint64 writeData(const char* data, qint64 size) override
    {
        for (qint64 left = size; left > 0;) {
            if (m_ended)
                return -1;
            const qint64 take = std::min(left, kChunkSize - qint64(m_chunk.size()));
            m_chunk.append(data, size_t(take));
            data += take;
            left -= take;
            if (qint64(m_chunk.size()) == kChunkSize)
                sendChunk();
        }
        return m_ended ? -1 : size;
    }

private:
    // The send callback may swap the chunk's bytes away into a message, so the buffer is cleared
    // and reserved again afterwards either way. A refusal marks the sender ended, and every later
    // write fails.
    void sendChunk()
    {
        if (!m_send(m_chunk)) {
            m_ended = true;
            setErrorString(u"The server ended the transfer."_s);
        }
        m_chunk.clear();
        m_chunk.reserve(size_t(kChunkSize));
    }

    Send m_send;
    std::string m_chunk;
    bool m_ended = false;
};

// The chunks of a copy-out as a readable stream; reading waits for the next chunk.
class ChunkReceiver final : public QIODevice
{
public:
    // Keeps references to the call's reader and to the caller's progress callback, so it may only
    // be used while both still exist, as it is inside copyOut.
    ChunkReceiver(grpc::ClientReaderInterface<vellumex::AdminDocCopyOutReply>& reader,
                  const std::atomic_bool* cancel, const DocumentTransfer::Progress& progress)
        : m_reader(reader), m_cancel(cancel), m_progress(progress)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 received() const { return m_received; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    // Hands out the current message's bytes and reads the next message only when they are used up;
    // the loop also steps over empty chunks, whose size 0 equals m_at 0. Progress is reported once
    // per message received, on the reading thread. A set cancel flag makes the stream look
    // finished.
    qint64 readData(char* data, qint64 maxSize) override
    {
        while (m_at == m_message.chunk().size()) {
            if (m_cancel && m_cancel->load())
                m_ended = true; // the caller sees the flag and cancels the call
            if (m_ended || !m_reader.Read(&m_message)) {
                m_ended = true;
                m_message.Clear();
                m_at = 0;
                // A sequential device reports its end as -1; copyDevice and the expander take that
                // as the end of the data.
                return -1; // the end, for a sequential device
            }
            m_at = 0;
            m_received += qint64(m_message.chunk().size());
            if (m_progress)
                m_progress(qint64(m_message.chunk().size()));
        }
        // At most what is left of the current message, even when the caller asked for more.
        const qint64 n = std::min(maxSize, qint64(m_message.chunk().size() - m_at));
        std::memcpy(data, m_message.chunk().data() + m_at, size_t(n));
        m_at += size_t(n);
        return n;
    }

private:
    grpc::ClientReaderInterface<vellumex::AdminDocCopyOutReply>& m_reader;
    const std::atomic_bool* m_cancel;
    const DocumentTransfer::Progress& m_progress;
    vellumex::AdminDocCopyOutReply m_message;
    size_t m_at = 0;
    qint64 m_received = 0;
    bool m_ended = false;
};

// Copies a device to its end. An upload whose server stopped taking chunks just stops.
void copyDevice(QIODevice& from, QIODevice& to, bool quietWhenRefused = false)
{
    // One buffer of a chunk's size is reused for the whole copy.
    QByteArray buffer(int(kChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(buffer.data(), kChunkSize);
        // A negative read from a file is an error, but from a sequential source such as
        // ChunkReceiver it only means the stream ended.
        if (n < 0 && !from.isSequential())
            throw TransferError(u"Cannot read the file: "_s + from.errorString());
        if (n <= 0)
            return;
        // A short write to a refused ChunkSender is not reported here when quietWhenRefused is
        // set; upload then finds the reason from its cancel flag or from the call's status.
        if (to.write(buffer.constData(), n) != n) {
            if (quietWhenRefused)
                return;
            throw TransferError(u"Cannot write the file: "_s + to.errorString());
        }
    }
}

// Below this many bytes a file's few progress reports wait in the connection's window until the
// last chunk is sent; above it they are read as they come, on a thread of their own.
constexpr qint64 kSmallTransfer = 1 << 20;

// One upload: the header, then what `produce` writes, in chunks; the server's progress reports
// go to `progress`. A local failure cancels the call, so the server keeps nothing of it.
template <typename Request, typename Reply, typename Result>
Result upload(ClientConnection& connection,
              std::unique_ptr<grpc::ClientReaderWriter<Request, Reply>> (vellumex::TdocAdmin::Stub::*open)(
                  grpc::ClientContext*),
              const Request& header, qint64 expectedBytes, const std::function<void(QIODevice&)>& produce,
              const DocumentTransfer::Progress& progress, const std::atomic_bool* cancel)
{
    // The deadline only bounds the whole call; the stream is opened through the given member of
    // the stub, so the same code serves every upload kind.
    const auto context = connection.context(kTransferDeadline);
    const auto stream = (connection.admin().*open)(context.get());
    ProgressQueue queue;
    std::optional<Result> result;
    // Reads until the server closes its side, queueing each progress report and keeping the last
    // result seen.
    const auto readReplies = [&] {
        Reply reply;
        while (stream->Read(&reply)) {
            if (reply.part_case() == Reply::kProgress)
                queue.push(reply.progress());
            else if (reply.part_case() == Reply::kResult)
                result = reply.result();
        }
    };
    std::thread reader;
    // A sequential source gives -1 and so always gets the thread. Example: a 500 KB file stays
    // below the 1 MiB mark, so its replies are read on this thread only after WritesDone.
    if (expectedBytes < 0 || expectedBytes > kSmallTransfer)
        reader = std::thread(readReplies);
    bool cancelled = false;
    // Checks for cancellation before every chunk; swapping moves the bytes into the message
    // without copying them. Reports gathered so far are passed on after each write.
    ChunkSender sender([&](std::string& chunk) {
        if (cancel && cancel->load()) {
            cancelled = true;
            return false;
        }
        Request message;
        message.mutable_chunk()->swap(chunk);
        const bool written = stream->Write(message);
        queue.deliver(progress);
        return written;
    });
    std::optional<QString> failure;
    // If even the header cannot be written, nothing is produced and no local failure is recorded:
    // the status from Finish explains it.
    if (stream->Write(header)) {
        try {
            produce(sender);
            sender.finish();
        } catch (const ContainerError& e) {
            if (!sender.ended())
                failure = QString::fromUtf8(e.what());
        } catch (const TransferError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what()); // the reader thread must be joined whatever happened
        }
    }
    // Cancellation replaces any other local failure text.
    if (cancelled)
        failure = DocumentTransfer::CancelledText();
    // TryCancel makes the server drop what it received; otherwise WritesDone tells it the data is
    // complete so it sends its result.
    if (failure)
        context->TryCancel();
    else
        stream->WritesDone();
    // Every reply is read, on the thread or here, before Finish is called.
    if (reader.joinable())
        reader.join();
    else
        readReplies();
    // Passes on the reports read after the last chunk was written.
    queue.deliver(progress);
    const grpc::Status status = stream->Finish();
    // A local failure is thrown before the status, which after TryCancel would only say the call
    // was cancelled.
    if (failure)
        throw TransferError(*failure);
    if (!status.ok())
        throw RemoteError(ClientConnection::describe(status));
    // The stream ended without error but with no result message.
    if (!result)
        throw RemoteError(u"The server ended the transfer without a result."_s);
    return *result;
}

// Bytes from the current position to the end, or -1 for a sequential device whose size is unknown;
// upload uses -1 to start its reader thread.
qint64 remainingBytes(const QIODevice& device)
{
    return device.isSequential() ? -1 : device.size() - device.pos();
}

// Sends the device's bytes unchanged from its current position; the device must outlive the
// returned function.
std::function<void(QIODevice&)> sendAsItIs(QIODevice& container)
{
    return [&container](QIODevice& out) {
        copyDevice(container, out, true);
    };
}

// Compresses the file from its current position into the upload; only four default buffers or less
// keep the compressor on a single thread.
std::function<void(QIODevice&)> sendCompressed(QIODevice& file)
{
    return [&file](QIODevice& out) {
        TDGCompressor compressor;
        // A file of a few blocks gains nothing from more workers, and each costs a thread.
        if (file.size() - file.pos() <= 4 * TDGCompressor::DefaultBufferSize)
            compressor.setThreadCount(1);
        compressor.CompressStream(file, out);
    };
}

// Builds the first message of an add: where the document goes, its size and CRC, and the user;
// texts pass through toWire.
vellumex::AdminDocAddNewRequest addHeader(const QString& pDocName, const QString& pDocPath, qint32 pFolder_id,
                                          qint32 pDocSize, qint32 pDocCRC, qint32 pUser_ID)
{
    vellumex::AdminDocAddNewRequest request;
    vellumex::AdminDocAddNewHeader& h = *request.mutable_header();
    h.set_pdocname(toWire(pDocName));
    h.set_pdocpath(toWire(pDocPath));
    h.set_pfolder_id(pFolder_id);
    h.set_pdocsize(pDocSize);
    h.set_pdoccrc(pDocCRC);
    h.set_puser_id(pUser_ID);
    return request;
}

// Builds the first message of a check-in for an existing document, with the user's remark.
vellumex::AdminDocCheckInRequest checkInHeader(qint32 pFolder_id, qint32 pDoc_id, qint32 pDocCRC,
                                               qint32 pDocSize, qint32 pUser_ID, const QString& pRemark)
{
    vellumex::AdminDocCheckInRequest request;
    vellumex::AdminDocCheckInHeader& h = *request.mutable_header();
    h.set_pfolder_id(pFolder_id);
    h.set_pdoc_id(pDoc_id);
    h.set_pdoccrc(pDocCRC);
    h.set_pdocsize(pDocSize);
    h.set_puser_id(pUser_ID);
    h.set_premark(toWire(pRemark));
    return request;
}

// What a file to be sent must satisfy: readable, and small enough for the 32-bit size the archive
// records. Returns its CRC-32.
// Opens a file to be sent: readable, and small enough for the 32-bit size the archive records.
// Refused before the file is even read, so nothing of it reaches the server.
bool prepareOpen(QFile& file, QString* error)
{
    // QFile reports the size by path before the file is opened. A size of exactly qint32 max
    // passes; one byte more is refused. On failure the error is set; on success it is left
    // untouched, so callers test whether it is still empty.
    if (file.size() > std::numeric_limits<qint32>::max()) {
        *error = BiStr(u"الملف %1 حجمه 2 جيجابايت أو أكثر، والأرشيف لا يحفظ إلا ما هو أصغر من ذلك."_s,
                       u"%1 is 2 GiB or larger; the archive records sizes below that."_s)
                     .arg(file.fileName());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Cannot read %1: %2"_s.arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

// What a file to be sent must satisfy (prepareOpen). Returns its CRC-32.
quint32 prepareSource(QFile& file, QString* error)
{
    // On failure 0 is returned, but 0 can also be a real CRC, so callers judge by the error text
    // and never by the value.
    if (!prepareOpen(file, error))
        return 0;
    const std::optional<quint32> crc = FileCRC32(file.fileName(), error);
    return crc ? *crc : 0;
}

} // namespace

// The text every cancelled transfer reports, in both languages.
QString DocumentTransfer::CancelledText()
{
    return BiStr(u"تم إيقاف النقل، ولم يحفظ منه شيء."_s,
                 u"The transfer was cancelled; nothing of it was kept."_s);
}

// Turns an archive document name into a single file name: slashes, backslashes, control characters
// and DEL become '_'. Example: "a/b" gives "a_b". Names made only of dots get a leading '_', so
// ".." gives "_..".
QString SafeFileName(const QString& documentName)
{
    QString name;
    name.reserve(documentName.size());
    for (const QChar c : documentName) {
        const bool unsafe = c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f;
        name += unsafe ? QChar(u'_') : c;
    }
    if (name.isEmpty() || name.count(u'.') == name.size())
        name.prepend(u'_'); // "", "." and ".." name no file of their own
    constexpr qsizetype kMaxBytes = 255;
    // The limit counts UTF-8 bytes, not characters. An extension of at most 16 characters is kept
    // whole; a leading dot (dot > 0 fails), as in ".profile", is not taken for one.
    if (name.toUtf8().size() > kMaxBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString stem = name.left(name.size() - extension.size());
        // Cuts the stem one unit at a time until stem plus extension fit; a high surrogate left at
        // the end is cut too, so no half of a pair remains. Example: a 300-byte name ending ".pdf"
        // keeps ".pdf" and a stem of 251 bytes.
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        name = stem + extension;
    }
    return name;
}

// Sends the device's remaining bytes as they are, without compressing them.
qint32 DocumentTransfer::DocAddNew(const QString& pDocName, const QString& pDocPath, qint32 pFolder_id,
                                   qint32 pDocSize, qint32 pDocCRC, qint32 pUser_ID, QIODevice& pFileData,
                                   const Progress& pCallBack)
{
    return upload<vellumex::AdminDocAddNewRequest, vellumex::AdminDocAddNewReply, qint32>(
        m_session.connection(), &vellumex::TdocAdmin::Stub::DocAddNew,
        addHeader(pDocName, pDocPath, pFolder_id, pDocSize, pDocCRC, pUser_ID), remainingBytes(pFileData),
        sendAsItIs(pFileData), pCallBack, m_cancel);
}

bool DocumentTransfer::DocCheckIn(qint32 pFolder_id, qint32 pDoc_id, qint32 pDocCRC, qint32 pDocSize,
                                  qint32 pUser_ID, QIODevice& pFileData, const QString& pRemark,
                                  const Progress& pCallBack)
{
    return upload<vellumex::AdminDocCheckInRequest, vellumex::AdminDocCheckInReply, bool>(
        m_session.connection(), &vellumex::TdocAdmin::Stub::DocCheckIn,
        checkInHeader(pFolder_id, pDoc_id, pDocCRC, pDocSize, pUser_ID, pRemark), remainingBytes(pFileData),
        sendAsItIs(pFileData), pCallBack, m_cancel);
}

// Writes the received bytes as they arrive, without expanding them.
bool DocumentTransfer::DocCopyOut(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                                  const QString& CheckPath, qint32& FIndex, QIODevice& out)
{
    return copyOut(false, pFolder_id, pDoc_id, pUser_ID, CheckPath, FIndex, out, false);
}

bool DocumentTransfer::DocCopyOutForPreview(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                                            const QString& CheckPath, qint32& FIndex, QIODevice& out)
{
    return copyOut(true, pFolder_id, pDoc_id, pUser_ID, CheckPath, FIndex, out, false);
}

// The first reply must be a header: it gives FIndex and says whether the copy is available. Only
// after that do chunks follow, copied raw or expanded into `out`.
bool DocumentTransfer::copyOut(bool forPreview, qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                               const QString& CheckPath, qint32& FIndex, QIODevice& out, bool expand,
                               const Progress& progress)
{
    ClientConnection& connection = m_session.connection();
    vellumex::AdminDocCopyOutRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    request.set_checkpath(toWire(CheckPath));
    const auto context = connection.context(kTransferDeadline);
    const auto reader = forPreview ? connection.admin().DocCopyOutForPreview(context.get(), request)
                                   : connection.admin().DocCopyOut(context.get(), request);
    vellumex::AdminDocCopyOutReply head;
    if (!reader->Read(&head) || !head.has_header()) {
        const grpc::Status status = reader->Finish();
        throw RemoteError(status.ok() ? u"The server sent no copy."_s : ClientConnection::describe(status));
    }
    FIndex = head.header().findex();
    // Not available: FIndex is already set and false is returned without reading any chunks.
    if (!head.header().available()) {
        reader->Finish();
        return false;
    }
    // The size given to m_copySize is that of the bytes on the wire, as sent by the server.
    if (m_copySize)
        m_copySize(head.header().size());
    ChunkReceiver incoming(*reader, m_cancel, progress);
    std::optional<QString> failure;
    try {
        if (expand) {
            TDGCompressor expander;
            expander.DecompressStream(incoming, out);
        } else {
            copyDevice(incoming, out);
        }
    } catch (const ContainerError& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const TransferError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A set flag wins over any other failure text, since the receiver stops reading when it is
    // set.
    if (m_cancel && m_cancel->load())
        failure = CancelledText();
    if (failure)
        context->TryCancel();
    const grpc::Status status = reader->Finish();
    // A connection that broke shows first as a cut container: the connection is the news.
    if (!status.ok() && !(failure && status.error_code() == grpc::StatusCode::CANCELLED))
        throw RemoteError(ClientConnection::describe(status));
    if (failure)
        throw TransferError(*failure);
    // Checked only after a clean end: the chunk bytes counted must equal the header's size.
    // Example: header 1000, received 900 gives "900 of 1000 bytes".
    if (incoming.received() != head.header().size())
        throw TransferError(u"The copy arrived incomplete: %1 of %2 bytes."_s.arg(incoming.received())
                                .arg(head.header().size()));
    return true;
}

// A file refused by checkFile returns document id 0 with its reason and, for a duplicate, the
// folder that already holds it.
DocumentTransfer::Added DocumentTransfer::addFile(qint32 folderId, const QString& filePath,
                                                  const Progress& progress)
{
    const Checked checked = checkFile(filePath);
    if (!checked.ok())
        return Added{0, checked.existingFolder, checked.error};
    return addChecked(folderId, filePath, checked, progress);
}

std::vector<DocumentTransfer::Added> DocumentTransfer::addBatch(const std::vector<BatchFile>& files)
{
    // One result per input file, in the same order, whether it was sent or not.
    std::vector<Added> added(files.size());
    std::vector<size_t> sent; // the files named in the header, by their place in `files`
    vellumex::AdminDocAddNewBatchRequest header;
    vellumex::AdminDocAddNewBatchHeader& h = *header.mutable_header();
    h.set_puser_id(m_session.currentUser().User_id);
    for (size_t i = 0; i < files.size(); ++i) {
        QFile source(files[i].filePath);
        // A file that cannot be read or is too large gets its error here and is left out of the
        // header.
        const quint32 crc = prepareSource(source, &added[i].error);
        if (!added[i].error.isEmpty())
            continue;
        const QFileInfo info(files[i].filePath);
        vellumex::AdminDocAddNewBatchFile& f = *h.add_files();
        f.set_pdocname(toWire(info.fileName()));
        // The source folder in native form with a trailing separator.
        f.set_pdocpath(toWire(QDir::toNativeSeparators(info.absolutePath()) + QDir::separator()));
        f.set_pfolder_id(files[i].folderId);
        f.set_pdocsize(qint32(source.size()));
        f.set_pdoccrc(qint32(crc));
        sent.push_back(i);
    }
    // Nothing could be sent: no call is made.
    if (sent.empty())
        return added;

    ClientConnection& connection = m_session.connection();
    const auto context = connection.context(kTransferDeadline);
    const auto stream = connection.admin().DocAddNewBatch(context.get());
    // Ends the call and throws its status, or `fallback` when the status is OK.
    const auto fail = [&](const QString& fallback) {
        const grpc::Status status = stream->Finish();
        throw RemoteError(status.ok() ? fallback : ClientConnection::describe(status));
    };
    vellumex::AdminDocAddNewBatchReply reply;
    // The server must answer the header with one check per named file, in the same order.
    if (!stream->Write(header) || !stream->Read(&reply) || !reply.has_checked() ||
        reply.checked().files_size() != int(sent.size()))
        fail(u"The server did not answer the files it was sent."_s);
    const vellumex::AdminDocAddNewBatchResults checked = reply.checked();

    // The accepted files, in order, each ended by its mark. A file that cannot be read on the
    // way is cut short: the server refuses that one alone, and the reason here is kept.
    std::vector<QString> localFailures(sent.size());
    bool cancelled = false;
    bool ended = false;
    // Files the server rejected in its check get no bytes and no end mark.
    for (size_t k = 0; k < sent.size() && !ended && !cancelled; ++k) {
        if (!fromWire(checked.files(int(k)).error()).isEmpty())
            continue;
        ChunkSender sender([&](std::string& chunk) {
            if (m_cancel && m_cancel->load()) {
                cancelled = true;
                return false;
            }
            vellumex::AdminDocAddNewBatchRequest message;
            message.mutable_chunk()->swap(chunk);
            return stream->Write(message);
        });
        QFile source(files[sent[k]].filePath);
        try {
            if (!source.open(QIODevice::ReadOnly))
                throw TransferError(u"Cannot read %1: %2"_s.arg(source.fileName(), source.errorString()));
            TDGCompressor compressor;
            // Files go one at a time into one stream, so each uses a single compressor thread.
            compressor.setThreadCount(1);
            compressor.CompressStream(source, sender);
            sender.finish();
        } catch (const std::exception& e) {
            if (!sender.ended())
                localFailures[k] = QString::fromUtf8(e.what());
        }
        // A refused chunk without cancellation means the server gave up on the whole call; its
        // result explains.
        if (sender.ended() && !cancelled) {
            ended = true; // the server stopped taking files: its answer says why
            break;
        }
        // Every accepted file ends with its mark, even one cut short by a local failure, so the
        // server can refuse that file alone.
        vellumex::AdminDocAddNewBatchRequest mark;
        mark.set_file_end(true);
        if (!cancelled && !stream->Write(mark))
            ended = true;
    }
    // Nothing is kept: the call is cancelled and ended before throwing.
    if (cancelled) {
        context->TryCancel();
        stream->Finish();
        throw TransferError(CancelledText());
    }
    stream->WritesDone();
    bool answered = false;
    // Replies before the result message are skipped.
    while (stream->Read(&reply)) {
        if (reply.has_result())
            answered = true;
        if (answered)
            break;
    }
    // The result must again hold one entry per file named in the header.
    if (!answered || reply.result().files_size() != int(sent.size()))
        fail(u"The server ended the transfer without a result."_s);
    const grpc::Status status = stream->Finish();
    if (!status.ok())
        throw RemoteError(ClientConnection::describe(status));
    // Results are mapped back to the caller's files through `sent`.
    for (size_t k = 0; k < sent.size(); ++k) {
        const vellumex::AdminDocAddNewBatchResult& r = reply.result().files(int(k));
        Added& a = added[sent[k]];
        a.docId = r.result();
        a.error = a.docId > 0 ? QString() : fromWire(r.error());
        // When the document was not added, the local reason replaces the server's text.
        if (!localFailures[k].isEmpty() && a.docId == 0)
            a.error = localFailures[k];
        if (r.exists())
            a.existingFolder = fromWire(r.existingpath());
    }
    return added;
}

// Computes the file's CRC and asks the server whether that content with that name is already
// stored; a duplicate becomes an error naming the folder that holds it.
DocumentTransfer::Checked DocumentTransfer::checkFile(const QString& filePath)
{
    Checked checked;
    QFile source(filePath);
    checked.crc = prepareSource(source, &checked.error);
    if (!checked.ok())
        return checked;
    const QFileInfo info(filePath);
    // The archive may rename what it stores by its naming rule; the extension stays.
    QString name = info.completeBaseName();
    qint32 existing = 0;
    if (m_session.admin().DocExists(qint32(checked.crc), name, existing, checked.existingFolder,
                                    m_session.currentUser().User_id)) {
        checked.error =
            BiStr(u"المستند موجود في الأرشيف بالفعل تحت المجلد التالي:"_s,
                  u"The file already stored in the archive database under the following folder:"_s) +
            u"\r\n"_s + checked.existingFolder;
        return checked;
    }
    // Cleared so only a duplicate returns a folder.
    checked.existingFolder.clear();
    checked.storedName = info.suffix().isEmpty() ? name : name + u'.' + info.suffix();
    return checked;
}

// Uploads a file that checkFile accepted, compressed; the header carries the uncompressed file
// size and the CRC from the check. A RemoteError is not caught and reaches the caller.
DocumentTransfer::Added DocumentTransfer::addChecked(qint32 folderId, const QString& filePath,
                                                     const Checked& checked, const Progress& progress)
{
    Added added;
    QFile source(filePath);
    prepareOpen(source, &added.error);
    if (!added.error.isEmpty())
        return added;
    const QFileInfo info(filePath);
    const QString docPath = QDir::toNativeSeparators(info.absolutePath()) + QDir::separator();
    try {
        added.docId = upload<vellumex::AdminDocAddNewRequest, vellumex::AdminDocAddNewReply, qint32>(
            m_session.connection(), &vellumex::TdocAdmin::Stub::DocAddNew,
            addHeader(checked.storedName, docPath, folderId, qint32(source.size()), qint32(checked.crc),
                      m_session.currentUser().User_id),
            source.size(), sendCompressed(source), progress, m_cancel);
    } catch (const TransferError& e) {
        added.error = e.message();
        return added;
    }
    // A result of 0 means the server refused; its reason is asked for separately.
    if (added.docId == 0)
        added.error = m_session.admin().ErrorMessage();
    return added;
}

// True only when the server accepted the check-in. `refused` tells a refusal by the server apart
// from a local or transfer failure; a RemoteError is not caught here.
bool DocumentTransfer::checkIn(qint32 folderId, qint32 docId, const QString& filePath, const QString& remark,
                               QString* error, const Progress& progress, bool* refused)
{
    if (refused)
        *refused = false;
    QString why;
    QFile source(filePath);
    const quint32 crc = prepareSource(source, &why);
    bool done = false;
    if (why.isEmpty()) {
        try {
            done = upload<vellumex::AdminDocCheckInRequest, vellumex::AdminDocCheckInReply, bool>(
                m_session.connection(), &vellumex::TdocAdmin::Stub::DocCheckIn,
                checkInHeader(folderId, docId, qint32(crc), qint32(source.size()),
                              m_session.currentUser().User_id, remark),
                source.size(), sendCompressed(source), progress, m_cancel);
            if (!done) {
                why = m_session.admin().ErrorMessage();
                if (refused)
                    *refused = true;
            }
        } catch (const TransferError& e) {
            why = e.message();
        }
    }
    if (error)
        *error = why;
    return done;
}

// Writes through QSaveFile, so the target is replaced only by commit after a full copy;
// cancelWriting drops the partial file.
QString DocumentTransfer::copyOut(qint32 folderId, qint32 docId, const QString& docName,
                                  const QString& destination, bool forPreview, QString* error,
                                  const Progress& progress)
{
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (destination.trimmed().isEmpty())
        return failed(
            BiStr(u"يجب أن يتم تحديد مسار إخراج المستند."_s, u"You must specify the destination path."_s));
    if (!QDir().mkpath(destination))
        return failed(BiStr(u"لم يمكن إنشاء المسار المحدد."_s, u"Can't create the specified directories."_s));
    const QDir folder(destination);
    // The name comes from the archive: it decides the file's name, never where the file goes.
    const QString target = folder.absoluteFilePath(SafeFileName(docName));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return failed(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(target), file.errorString()));
    const QString checkPath = QDir::toNativeSeparators(folder.absolutePath()) + QDir::separator();
    // Stays -1 until the header reply sets it, so FreeFileList is only called for a file list the
    // server reported.
    qint32 index = -1;
    bool copied = false;
    try {
        copied = copyOut(forPreview, folderId, docId, m_session.currentUser().User_id, checkPath, index, file,
                         true, progress);
    } catch (const TransferError& e) {
        file.cancelWriting();
        if (index >= 0)
            m_session.admin().FreeFileList(index);
        return failed(e.message());
    }
    if (!copied) {
        file.cancelWriting();
        return failed(m_session.admin().ErrorMessage());
    }
    // The server's file list is freed on success, before the local file is committed.
    m_session.admin().FreeFileList(index);
    if (!file.commit())
        return failed(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(target), file.errorString()));
    if (error)
        error->clear();
    return target;
}
