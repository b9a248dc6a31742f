#include "IntegrityCheck.h"

#include "DocumentStorage.h"
#include "Helpers.h"
#include "SetupData.h"
#include "TDGCompressor.h"
#include "Tx11AdoConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <limits>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes an expanded container and keeps only its length and CRC-32.
class CrcSink final : public QIODevice
{
public:
    CrcSink() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    quint32 crc() const { return m_crc; }
    qint64 length() const { return m_length; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_crc = UpdateCRC32(m_crc, data, size_t(size));
        m_length += size;
        return size;
    }

private:
    quint32 m_crc = 0;
    qint64 m_length = 0;
};

struct VersionRow
{
    qint32 docId = 0;
    qint32 version = 0;
    qint32 folderId = 0;
    QString fileName;
    qint32 size = 0;
    qint32 crc = 0;
};

// Names are kept as their 16 bytes: an archive may hold millions of versions.
QByteArray nameKey(const QString& storedName)
{
    return QByteArray::fromHex(storedName.toLatin1());
}

constexpr int kDocumentsPerPage = 500;

// One run of the check, step by step: the folders' directories, the version rows a page of
// documents at a time, then the files no row names.
class IntegrityWalk final
{
public:
    IntegrityWalk(Tx11AdoConnection& connection, const IntegrityOptions& options,
                  const std::function<void(const IntegrityFinding&)>& report)
        : m_connection(connection), m_options(options), m_report(report)
    {}

    IntegritySummary run()
    {
        readFolders();
        checkVersionRows();
        checkStrays();
        return m_summary;
    }

private:
    // Counts a finding and hands it on.
    void found(const IntegrityFinding& f)
    {
        switch (f.kind) {
        case IntegrityFinding::Kind::MissingFile:
            ++m_summary.missing;
            break;
        case IntegrityFinding::Kind::DamagedFile:
            ++m_summary.damaged;
            break;
        case IntegrityFinding::Kind::StrayFile:
            ++m_summary.stray;
            m_summary.removed += f.removed ? 1 : 0;
            break;
        }
        if (m_report)
            m_report(f);
    }

    // Where each folder's files lie, and why a folder has no usable directory.
    void readFolders()
    {
        const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
        m_root = DocumentStorage::folderDirectory(storagePath, QString());
        m_journal = DocumentStorage::journalDirectory(storagePath);
        for (const QVariantList& row : m_connection.query(u"SELECT Folder_id, Map FROM Folders"_s).rows) {
            try {
                m_folderDirectories.insert(row.value(0).toInt(), DocumentStorage::folderDirectory(
                                                                     storagePath, row.value(1).toString()));
            } catch (const StorageError& e) {
                m_badFolders.insert(row.value(0).toInt(), QString::fromUtf8(e.what()));
            }
        }
    }

    // Documents a page at a time, each with all its versions, so memory stays small.
    void checkVersionRows()
    {
        for (qint64 after = std::numeric_limits<qint32>::min();;) {
            const DbResult ids = m_connection.query(
                u"SELECT DISTINCT Doc_id FROM Doc_Ver WHERE Doc_id > ? ORDER BY Doc_id LIMIT %1"_s.arg(
                    kDocumentsPerPage),
                {after});
            if (ids.rows.empty())
                break;
            const qint64 last = ids.rows.back().value(0).toLongLong();
            const DbResult page =
                m_connection.query(u"SELECT Doc_id, Doc_ver, Folder_ID, Doc_map, Doc_size, Doc_CRC "
                                   u"FROM Doc_Ver WHERE Doc_id > ? AND Doc_id <= ? "
                                   u"ORDER BY Doc_id, Doc_ver"_s,
                                   {after, last});
            after = last;
            std::vector<VersionRow> rows;
            rows.reserve(page.rows.size());
            for (const QVariantList& r : page.rows)
                rows.push_back({r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(),
                                r.value(3).toString(), r.value(4).toInt(), r.value(5).toInt()});
            m_summary.versionRows += qint64(rows.size());
            for (size_t begin = 0; begin < rows.size();) {
                size_t end = begin;
                while (end < rows.size() && rows[end].docId == rows[begin].docId)
                    ++end;
                checkDocument(rows, begin, end);
                begin = end;
            }
        }
    }

    // The versions of one document, rows[begin, end): each stored file once, and every row that
    // names no stored file.
    void checkDocument(const std::vector<VersionRow>& rows, size_t begin, size_t end)
    {
        std::map<QString, std::vector<const VersionRow*>> byFile;
        for (size_t i = begin; i < end; ++i) {
            const VersionRow& row = rows[i];
            if (DocumentStorage::isStoredFileName(row.fileName)) {
                byFile[row.fileName].push_back(&row);
                continue;
            }
            IntegrityFinding f;
            f.docId = row.docId;
            f.version = row.version;
            f.folderId = row.folderId;
            f.detail = row.fileName.isEmpty()
                           ? u"the row names no file"_s
                           : u"the row names \"%1\", which is no stored file name"_s.arg(row.fileName);
            found(f);
        }
        for (const auto& [name, versions] : byFile) {
            checkFile(versions);
            // The one place the file belongs in; a copy of it anywhere else is a stray.
            const qint32 folder = versions.back()->folderId;
            m_named.insert(nameKey(name), m_folderDirectories.contains(folder)
                                              ? directoryIndex(m_folderDirectories.value(folder))
                                              : kAnyPlace);
        }
    }

    // A small number for a directory, so that a file's place is kept in four bytes.
    quint32 directoryIndex(const QString& directory)
    {
        const QString key = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
        const auto it = m_directoryIndex.constFind(key);
        if (it != m_directoryIndex.constEnd())
            return *it;
        const quint32 index = quint32(m_directoryIndex.size());
        m_directoryIndex.insert(key, index);
        m_directories.append(key);
        return index;
    }

    // Rows naming one file are one version and its move copies; the file lies where the latest of
    // them says (a move takes the file along).
    void checkFile(const std::vector<const VersionRow*>& rows)
    {
        const VersionRow& latest = *rows.back();
        IntegrityFinding f;
        f.docId = latest.docId;
        f.version = latest.version;
        f.folderId = latest.folderId;
        if (!m_folderDirectories.contains(latest.folderId)) {
            f.detail = m_badFolders.value(latest.folderId, u"its folder does not exist"_s);
            found(f);
            return;
        }
        f.path = m_folderDirectories.value(latest.folderId) + u'/' + latest.fileName;
        if (!QFileInfo(f.path).isFile()) {
            f.detail = whereInstead(rows, latest);
            found(f);
            return;
        }
        checkContents(latest, f);
    }

    // Why a file is not where its latest row says: another of its rows' folders may hold it.
    QString whereInstead(const std::vector<const VersionRow*>& rows, const VersionRow& latest) const
    {
        for (const VersionRow* other : rows) {
            const QString elsewhere = m_folderDirectories.value(other->folderId) + u'/' + latest.fileName;
            if (other->folderId != latest.folderId && m_folderDirectories.contains(other->folderId) &&
                QFileInfo(elsewhere).isFile()) {
                return u"the file lies in folder %1 instead: %2"_s.arg(other->folderId)
                    .arg(QDir::toNativeSeparators(elsewhere));
            }
        }
        return u"no such file"_s;
    }

    // Expands the container at f.path into a counting sink and compares it with the row.
    void checkContents(const VersionRow& latest, IntegrityFinding f)
    {
        QFile container(f.path);
        CrcSink sink;
        try {
            if (!container.open(QIODevice::ReadOnly))
                throw ContainerError(container.errorString().toStdString());
            TDGCompressor expander;
            expander.DecompressStream(container, sink);
        } catch (const ContainerError& e) {
            f.kind = IntegrityFinding::Kind::DamagedFile;
            f.detail = QString::fromUtf8(e.what());
            found(f);
            return;
        }
        ++m_summary.filesExpanded;
        m_summary.bytesExpanded += sink.length();
        // The row holds the client's 32-bit size and checksum.
        QStringList differences;
        if (quint32(sink.length()) != quint32(latest.size))
            differences.append(u"expands to %1 bytes, the row says %2"_s.arg(sink.length()).arg(latest.size));
        if (sink.crc() != quint32(latest.crc))
            differences.append(u"its CRC-32 is %1, the row says %2"_s.arg(sink.crc(), 8, 16, QChar(u'0'))
                                   .arg(quint32(latest.crc), 8, 16, QChar(u'0')));
        if (!differences.isEmpty()) {
            f.kind = IntegrityFinding::Kind::DamagedFile;
            f.detail = differences.join(u"; "_s);
            found(f);
        }
    }

    // Files in the storage path itself (the root folder's) and one level below (every folder's)
    // that no row names.
    void checkStrays()
    {
        QStringList directories{m_root};
        for (const QFileInfo& sub :
             QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            // The journal of uploads in flight holds no document files; start-up clears it.
            if (sub.absoluteFilePath() != m_journal)
                directories.append(sub.absoluteFilePath());
        }
        for (const QString& directory : directories) {
            const quint32 here = directoryIndex(directory);
            const QFileInfoList files =
                QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            for (const QFileInfo& file : files) {
                const QString name = file.fileName();
                const auto named = DocumentStorage::isStoredFileName(name) ? m_named.constFind(nameKey(name))
                                                                           : m_named.constEnd();
                if (named == m_named.constEnd())
                    found(strayFinding(file, {}));
                else if (*named != here && *named != kAnyPlace)
                    found(strayFinding(file, m_directories.value(qsizetype(*named))));
            }
        }
    }

    // A stray file, removed when asked to and when it is safe to. `belongsIn` is the directory a
    // row places a file of this name in, for a copy lying elsewhere.
    IntegrityFinding strayFinding(const QFileInfo& file, const QString& belongsIn) const
    {
        const QString name = file.fileName();
        IntegrityFinding f;
        f.kind = IntegrityFinding::Kind::StrayFile;
        f.path = file.absoluteFilePath();
        if (DocumentStorage::isPartialFileName(name))
            f.detail = u"an upload that did not finish"_s;
        const QString rightful = belongsIn.isEmpty() ? QString() : belongsIn + u'/' + name;
        if (!rightful.isEmpty())
            f.detail = u"a copy of the file that belongs in %1"_s.arg(QDir::toNativeSeparators(belongsIn));
        if (!m_options.removeStrays)
            return f;
        const QDateTime youngest =
            QDateTime::currentDateTimeUtc().addSecs(-m_options.strayMinimumAge.count());
        QString error;
        if (!DocumentStorage::isStoredFileName(name) && !DocumentStorage::isPartialFileName(name))
            f.detail = u"left alone: not a name the archive makes"_s;
        else if (!rightful.isEmpty() && !QFileInfo(rightful).isFile())
            f.detail = u"left alone: the only copy of the file that belongs in %1"_s.arg(
                QDir::toNativeSeparators(belongsIn));
        else if (file.lastModified().toUTC() > youngest)
            f.detail = u"left alone: written less than %1 s ago"_s.arg(m_options.strayMinimumAge.count());
        else if (!DocumentStorage::removeFile(f.path, &error))
            f.detail = error;
        else
            f.removed = true;
        if (f.removed)
            f.detail = u"removed"_s;
        return f;
    }

    Tx11AdoConnection& m_connection;
    const IntegrityOptions& m_options;
    const std::function<void(const IntegrityFinding&)>& m_report;
    IntegritySummary m_summary;
    QString m_root;
    QString m_journal;
    QHash<qint32, QString> m_folderDirectories;
    QHash<qint32, QString> m_badFolders; // folder -> why it has no usable sub-folder
    // Every stored file a row names, with the directory it belongs in (kAnyPlace when its folder
    // has none).
    QHash<QByteArray, quint32> m_named;
    static constexpr quint32 kAnyPlace = std::numeric_limits<quint32>::max();
    QHash<QString, quint32> m_directoryIndex;
    QStringList m_directories;
};

} // namespace

QString IntegrityFinding::describe() const
{
    QString text;
    switch (kind) {
    case Kind::MissingFile:
        text = u"missing"_s;
        break;
    case Kind::DamagedFile:
        text = u"damaged"_s;
        break;
    case Kind::StrayFile:
        text = u"stray"_s;
        break;
    }
    if (kind != Kind::StrayFile)
        text += u": document %1 version %2 in folder %3"_s.arg(docId).arg(version).arg(folderId);
    if (!path.isEmpty())
        text += u": "_s + QDir::toNativeSeparators(path);
    if (!detail.isEmpty())
        text += u": "_s + detail;
    return text;
}

IntegritySummary IntegrityCheck::run(const IntegrityOptions& options,
                                     const std::function<void(const IntegrityFinding&)>& report)
{
    return IntegrityWalk(m_connection, options, report).run();
}
