#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

class ClientSession;
class QIODevice;

// A file on this side of a transfer that could not be read or written, or a copy that arrived
// incomplete. The archive is left as it was.
class TransferError : public std::runtime_error
{
public:
    explicit TransferError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The name under which a document is written into a folder on this machine: separators and
// control characters become "_", a name of dots only gets a "_" in front, and a name longer than
// a file name may be (255 bytes) is shortened, keeping its extension. Never empty.
QString SafeFileName(const QString& documentName);

// Moves document contents between this machine and the archive: adding a file, checking one in,
// copying one out. Every file crosses the wire as the stored container, compressed on the way out
// and expanded on the way in while it streams, so no side holds a whole file in memory and no
// temporary copy is written. A call that cannot finish (a file that cannot be read, a connection
// that drops) is cancelled, and the server then keeps nothing of it.
class DocumentTransfer final
{
public:
    // Called on the calling thread with each byte count the server reports while it writes.
    using Progress = std::function<void(qint64 bytes)>;
    // Bytes of the container in each upload message (the last one of a file may be shorter).
    static constexpr qint64 ChunkSize = qint64(1) << 20;

    explicit DocumentTransfer(ClientSession& session) : m_session(session) {}
    DocumentTransfer(const DocumentTransfer&) = delete;
    DocumentTransfer& operator=(const DocumentTransfer&) = delete;

    // A flag another thread may set to stop the transfer under way: the call is cancelled at the
    // next piece, the server keeps nothing of it, and the call fails with CancelledText().
    void setCancelFlag(const std::atomic_bool* flag) { m_cancel = flag; }
    static QString CancelledText();
    // Told the size of the stored container before the bytes of each copy-out arrive.
    void setCopySizeCallback(Progress callback) { m_copySize = std::move(callback); }

    // The streaming remote methods. pFileData is the container, sent from its current position to
    // its end. Failures of the method come back as its failure value (read the reason with
    // ErrorMessage); a failing connection throws RemoteError, a failing device TransferError.
    qint32 DocAddNew(const QString& pDocName, const QString& pDocPath, qint32 pFolder_id, qint32 pDocSize,
                     qint32 pDocCRC, qint32 pUser_ID, QIODevice& pFileData, const Progress& pCallBack = {});
    bool DocCheckIn(qint32 pFolder_id, qint32 pDoc_id, qint32 pDocCRC, qint32 pDocSize, qint32 pUser_ID,
                    QIODevice& pFileData, const QString& pRemark, const Progress& pCallBack = {});
    // Writes the stored container to out. False when the server hands out no file; otherwise the
    // server keeps it open under FIndex until FreeFileList.
    bool DocCopyOut(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, const QString& CheckPath,
                    qint32& FIndex, QIODevice& out);
    bool DocCopyOutForPreview(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, const QString& CheckPath,
                              qint32& FIndex, QIODevice& out);

    // --- the client's steps, as the current user ---------------------------------------------

    struct Added
    {
        qint32 docId = 0;       // the new document, 0 when it was not added
        QString existingFolder; // the folder path, when the archive already holds this content
        QString error;          // why it was not added
    };
    // Adds one file: its CRC-32, DocExists (content the archive holds already is not sent, and the
    // folder holding it is named), the name the archive's naming rule gives, then the file.
    Added addFile(qint32 folderId, const QString& filePath, const Progress& progress = {});

    // Adds many small files in one call, which the server stores in one transaction
    // (DocAddNewBatch): each file's CRC-32 and name go first, the server answers which it takes
    // (content it holds already, a permission or a lock refuses a file alone, unsent), and those
    // go compressed, one after another. One Added for each file, in order; every document added
    // is on the server's disk when this returns. Throws RemoteError when the connection fails.
    struct BatchFile
    {
        qint32 folderId = 0;
        QString filePath;
    };
    std::vector<Added> addBatch(const std::vector<BatchFile>& files);

    // The first half of addFile, for a window that shows the stored name before sending.
    struct Checked
    {
        quint32 crc = 0;
        QString storedName;     // the archive's name for the file, with the file's extension
        QString existingFolder; // set when the archive already holds this content
        QString error;          // why the file cannot be added (also set when it exists)
        bool ok() const { return error.isEmpty(); }
    };
    Checked checkFile(const QString& filePath);
    // The second half: sends a checked file under its stored name.
    Added addChecked(qint32 folderId, const QString& filePath, const Checked& checked,
                     const Progress& progress = {});
    // Checks a file in as the document's next version. False with the reason; refused, when given,
    // tells a refusal of the server (the reason is its ErrorMessage) from a transfer that failed.
    bool checkIn(qint32 folderId, qint32 docId, const QString& filePath, const QString& remark,
                 QString* error, const Progress& progress = {}, bool* refused = nullptr);
    // Copies the current version out (checking it out, or for a preview) into the folder
    // destination, created when missing, under the document's name made a safe file name; the
    // server's copy is released afterwards. The path written, or empty with the reason. An existing
    // file of that name is replaced only once the new copy is complete.
    // progress receives the bytes of the stored container as they arrive.
    QString copyOut(qint32 folderId, qint32 docId, const QString& docName, const QString& destination,
                    bool forPreview, QString* error, const Progress& progress = {});

private:
    bool copyOut(bool forPreview, qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                 const QString& CheckPath, qint32& FIndex, QIODevice& out, bool expand,
                 const Progress& progress = {});

    ClientSession& m_session;
    const std::atomic_bool* m_cancel = nullptr;
    Progress m_copySize;
};
