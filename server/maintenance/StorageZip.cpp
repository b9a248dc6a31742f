/*
 * Writes the storage folder into a zip and puts a zip back in its place, using libzip. zipFolder
 * lists the folder, leaving out the backup folder, and adds each entry uncompressed; the data is
 * read and written only in zip_close, which a cancel check can stop. An empty listing gets a
 * hand-written empty zip that is published by hard link. restoreFolder checks every entry name,
 * extracts into a hidden staging folder beside the target, flushes it, and carries over a backup
 * folder that lies inside the target. It then swaps staging and target and removes what the
 * staging name holds afterwards.
 */
#include "StorageZip.h"

#include "FileUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One listed item: its path relative to the canonical storage folder (the zip entry name), its
// full path, and whether it is a folder.
struct Entry
{
    QString relative;
    QString path;
    bool folder = false;
};

// True when `path` is `folder` or lies below it.
bool isInside(const QString& path, const QString& folder)
{
    // The appended '/' keeps "/data/a" from counting "/data/ab" as inside it. An empty folder
    // matches nothing, so an unset exclusion skips nothing.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

QString canonicalOrEmpty(const QString& path)
{
    // Empty input stays empty, and Qt's canonicalFilePath is empty too for a path that does not
    // exist, so neither case can equal a real folder.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

std::vector<Entry> listFolder(const QString& folder, const QString& excluded)
{
    // Listing from the canonical path lets isInside compare it with the canonical exclusion on
    // equal terms.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString skip = canonicalOrEmpty(excluded);
    const QDir base(root);
    std::vector<Entry> entries;
    // Hidden and System bring dot files and special entries into the zip too; Subdirectories walks
    // the whole tree.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each child of the excluded folder is dropped here one by one, since each lies below it.
        if (isInside(path, skip))
            continue;
        const QFileInfo info = it.fileInfo();
        entries.push_back({base.relativeFilePath(path), path, info.isDir()});
    }
    // Sorting by relative path puts each folder ahead of the entries under it, because "a" sorts
    // before "a/b". The same tree also always gives the same entry order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.relative < b.relative; });
    return entries;
}

// A backup folder that is the storage folder itself can be neither left out of the zip (nothing
// would be left) nor kept in it (every day file would hold all the earlier ones), and putting the
// folder back would remove the backups.
void refuseSameFolder(const QString& folder, const QString& excluded)
{
    // Comparing canonical paths also catches two spellings or a symlink that lead to the same
    // folder.
    const QString skip = canonicalOrEmpty(excluded);
    if (!skip.isEmpty() && skip == canonicalOrEmpty(folder))
        throw BackupError(u"The backup folder "_s + excluded +
                          u" is the storage folder itself; choose another "
                          u"BackupPath."_s);
}

// A zip without entries: only the end-of-central-directory record.
void writeEmptyZip(const QString& zipFile)
{
    // The staged file sits in the target's own folder, so link() can publish it within one file
    // system.
    const QString staged = zipFile + FileUtil::temporaryName(u".part-"_s);
    FileUtil::Fd fd(
        ::open(FileUtil::native(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd)
        throw BackupError(FileUtil::errnoText(u"Cannot create"_s, staged, errno));
    // The elements not listed are zero, filling out the 22-byte record.
    const unsigned char record[22] = {'P', 'K', 5, 6};
    try {
        FileUtil::pwriteAll(fd.get(), record, sizeof record, 0, staged);
        // The data reaches the disk before the final name can point at it.
        if (::fsync(fd.get()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot flush"_s, staged, errno));
        // Unlike rename, link fails when zipFile exists, so a file that appeared after zipFolder's
        // check is not overwritten. The staged name is unlinked on both the success and failure
        // paths.
        if (::link(FileUtil::native(staged).constData(), FileUtil::native(zipFile).constData()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot create"_s, zipFile, errno));
    } catch (...) {
        ::unlink(FileUtil::native(staged).constData());
        throw;
    }
    ::unlink(FileUtil::native(staged).constData());
}

// A nonzero return makes zip_close stop with ZIP_ER_CANCELLED, which zipFolder turns into
// BackupCancelled. `state` is the CancelCheck local to zipFolder, which lives until zip_close
// returns.
int cancelCallback(zip_t*, void* state)
{
    const auto* cancelled = static_cast<const CancelCheck*>(state);
    return (*cancelled)() ? 1 : 0;
}

QString zipError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

// For a failed zip_open, where there is no archive to ask: the code is turned into text and the
// error is freed.
QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// An entry name that stays inside the folder it is extracted into: relative, "/"-separated, and
// without empty, "." or ".." parts.
bool isSafeEntryName(const QString& name)
{
    // A NUL would cut the native path short, and a backslash would be a separator on Windows.
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    QString path = name;
    // Only one trailing '/' is dropped before splitting, so "docs/" passes while "docs//" leaves
    // an empty part and is refused.
    if (path.endsWith(u'/'))
        path.chop(1);
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& p) { return p.isEmpty() || p == u"."_s || p == u".."_s; });
}

// Owns an archive opened for reading; zip_discard closes it without writing on every exit, throws
// included.
struct ZipReader
{
    zip_t* za = nullptr;
    ~ZipReader()
    {
        if (za)
            zip_discard(za);
    }
};

struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The target must not exist (O_EXCL), so a zip that names the same file twice fails here instead
// of overwriting the first copy.
void extractEntry(zip_t* za, zip_uint64_t index, const QString& target, const QString& zipFile)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0)
        throw BackupError(u"Cannot read "_s + zipFile + u": "_s + zipError(za));
    const std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(za, index, 0));
    if (!in)
        throw BackupError(u"Cannot read "_s + zipFile + u": "_s + zipError(za));
    FileUtil::Fd out(
        ::open(FileUtil::native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out)
        throw BackupError(FileUtil::errnoText(u"Cannot create"_s, target, errno));
    // Each chunk of up to 1 MiB is written at offset `written`, which grows by what was read.
    std::vector<char> buffer(1 << 20);
    qint64 written = 0;
    for (;;) {
        // libzip checks the entry's CRC-32 at its end and reports a mismatch as a read error.
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            throw BackupError(u"Cannot read "_s + target + u" from "_s + zipFile + u": "_s +
                              QString::fromUtf8(zip_file_strerror(in.get())));
        if (n == 0)
            break;
        FileUtil::pwriteAll(out.get(), buffer.data(), n, written, target);
        written += n;
    }
    // The size check applies only when libzip reports the size; a shorter result throws.
    if ((st.valid & ZIP_STAT_SIZE) && quint64(written) != st.size)
        throw BackupError(target + u" is cut short in "_s + zipFile + u'.');
    if (st.valid & ZIP_STAT_MTIME) {
        // The entry's stored modification time, in whole seconds, becomes both the access and the
        // modification time of the file.
        const timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
        ::futimens(out.get(), times);
    }
}

} // namespace

namespace StorageZip {

ZipSummary zipFolder(const QString& folder, const QString& zipFile, const QString& excluded,
                     const CancelCheck& cancelled)
{
    // These checks run before anything is written: the folder must exist, the zip must not, and
    // the backup folder must not be the folder itself.
    if (!QFileInfo(folder).isDir())
        throw BackupError(u"The storage folder "_s + folder + u" does not exist."_s);
    if (QFileInfo::exists(zipFile))
        throw BackupError(zipFile + u" exists already."_s);
    refuseSameFolder(folder, excluded);
    // A cancel already asked for stops the work before the listing.
    throwIfCancelled(cancelled);
    const std::vector<Entry> entries = listFolder(folder, excluded);
    ZipSummary summary;
    // libzip removes an archive that has no entries when it is closed, so the empty zip is written
    // by hand.
    if (entries.empty()) {
        writeEmptyZip(zipFile);
        return summary;
    }

    int code = 0;
    // ZIP_EXCL makes the open fail when zipFile has appeared since the check above.
    zip_t* za = zip_open(FileUtil::native(zipFile).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!za)
        throw BackupError(u"Cannot create "_s + zipFile + u": "_s + openError(code));
    // Nothing is written before zip_close, so discarding the archive leaves no file behind.
    auto abandon = [&](const QString& why) {
        zip_discard(za);
        throw BackupError(u"Cannot write "_s + zipFile + u": "_s + why);
    };
    for (const Entry& e : entries) {
        const QByteArray name = e.relative.toUtf8();
        if (e.folder) {
            if (zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
                abandon(zipError(za));
            ++summary.folders;
            continue;
        }
        // The source only records the file and its range (from 0 to the end, -1). The data is read
        // in zip_close.
        zip_source_t* source = zip_source_file(za, FileUtil::native(e.path).constData(), 0, -1);
        if (!source)
            abandon(e.path + u": "_s + zipError(za));
        const zip_int64_t index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A source that zip_file_add did not take is still ours to free; after a successful
            // add the archive owns it.
            zip_source_free(source);
            abandon(e.path + u": "_s + zipError(za));
        }
        if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            abandon(zipError(za));
        ++summary.files;
        // The byte count is the size at listing time, not at the time zip_close reads the file.
        summary.bytes += QFileInfo(e.path).size();
    }
    // The callback always gets a callable, and `check` must outlive zip_close.
    CancelCheck check = cancelled ? cancelled : CancelCheck([] { return false; });
    zip_register_cancel_callback_with_state(za, cancelCallback, nullptr, &check);
    // The data is read and written here; libzip writes to a temporary file beside the target and
    // renames it into place only when everything has been written.
    if (zip_close(za) != 0) {
        // The cancel code and the message are read before zip_discard frees the archive.
        const bool wasCancelled = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED;
        const QString why = zipError(za);
        zip_discard(za);
        if (wasCancelled)
            throw BackupCancelled();
        throw BackupError(u"Cannot write "_s + zipFile + u": "_s + why);
    }
    // Flushing the file and then its folder entry lets the complete zip survive a crash under its
    // final name.
    FileUtil::syncFile(zipFile);
    FileUtil::syncDirectory(QFileInfo(zipFile).absolutePath());
    return summary;
}

ZipSummary restoreFolder(const QString& zipFile, const QString& folder, const QString& excluded)
{
    const QFileInfo folderInfo(folder);
    const QString target = folderInfo.absoluteFilePath();
    const QString parent = folderInfo.absolutePath();
    // Only the parent must exist; the folder itself may be missing and is then created by the
    // rename below.
    if (!QFileInfo(parent).isDir())
        throw BackupError(u"The folder "_s + parent + u" does not exist."_s);
    refuseSameFolder(folder, excluded);

    ZipSummary summary;
    // A hidden name in the same parent keeps the final rename or exchange on one file system. For
    // example, /srv/store is staged as /srv/.store followed by the temporary suffix.
    const QString staging =
        parent + u"/."_s + folderInfo.fileName() + FileUtil::temporaryName(u".restore-"_s);
    // Set only once the backup folder has been moved into the staging folder; the catch block uses
    // both to move it back.
    QString keptFrom, keptAt; // the backup folder while it waits in the staging folder
    try {
        {
            // The scope closes the archive before the flush and the swap.
            ZipReader reader;
            int code = 0;
            reader.za = zip_open(FileUtil::native(zipFile).constData(), ZIP_RDONLY, &code);
            if (!reader.za)
                throw BackupError(u"Cannot open "_s + zipFile + u": "_s + openError(code));
            // Every name is checked before the staging folder exists, so a refused zip leaves
            // nothing on disk. A name libzip cannot give becomes empty and is refused.
            const zip_int64_t count = zip_get_num_entries(reader.za, 0);
            QStringList names;
            for (zip_int64_t i = 0; i < count; ++i) {
                const char* raw = zip_get_name(reader.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
                const QString name = raw ? QString::fromUtf8(raw) : QString();
                if (!isSafeEntryName(name))
                    throw BackupError(zipFile + u" holds an entry that would lead outside the folder: \""_s +
                                      name + u"\". Nothing was restored."_s);
                names.append(name);
            }
            // mkdir, unlike mkpath, fails when the staging name already exists.
            if (!QDir().mkdir(staging))
                throw BackupError(u"Cannot create "_s + staging + u'.');
            for (zip_int64_t i = 0; i < count; ++i) {
                const QString& name = names.at(i);
                const QString path = staging + u'/' + name;
                if (name.endsWith(u'/')) {
                    if (!QDir().mkpath(path))
                        throw BackupError(u"Cannot create "_s + path + u'.');
                    ++summary.folders;
                    continue;
                }
                // A file's parent folders are made even when the zip has no entries for them.
                if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                    throw BackupError(u"Cannot create "_s + QFileInfo(path).absolutePath() + u'.');
                extractEntry(reader.za, zip_uint64_t(i), path, zipFile);
                ++summary.files;
                summary.bytes += QFileInfo(path).size();
            }
        }
        // Everything extracted reaches the disk before it replaces anything.
        FileUtil::Fd stagingFd(
            ::open(FileUtil::native(staging).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!stagingFd || ::syncfs(stagingFd.get()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot flush"_s, staging, errno));

        const QString keep = canonicalOrEmpty(excluded);
        const QString canonicalTarget = canonicalOrEmpty(target);
        // Only a backup folder strictly inside the target is carried over, since one elsewhere is
        // untouched by the swap. It takes the same relative place in the staging folder.
        if (!keep.isEmpty() && !canonicalTarget.isEmpty() && keep != canonicalTarget &&
            isInside(keep, canonicalTarget)) {
            const QString moved = staging + u'/' + QDir(canonicalTarget).relativeFilePath(keep);
            // Whatever the zip put at that place is removed first, so the rename finds no folder
            // in its way.
            QDir(moved).removeRecursively();
            if (!QDir().mkpath(QFileInfo(moved).absolutePath()) ||
                ::rename(FileUtil::native(keep).constData(), FileUtil::native(moved).constData()) != 0)
                throw BackupError(FileUtil::errnoText(u"Cannot keep the backup folder"_s, keep, errno));
            keptFrom = keep;
            keptAt = moved;
        }

        if (QFileInfo::exists(target)) {
            // RENAME_EXCHANGE swaps the two names atomically, so the target always names a
            // complete folder. Afterwards the staging name holds the old content.
            if (::renameat2(AT_FDCWD, FileUtil::native(staging).constData(), AT_FDCWD,
                            FileUtil::native(target).constData(), RENAME_EXCHANGE) != 0)
                throw BackupError(FileUtil::errnoText(u"Cannot replace"_s, target, errno));
        } else if (::rename(FileUtil::native(staging).constData(), FileUtil::native(target).constData()) !=
                   0) {
            throw BackupError(FileUtil::errnoText(u"Cannot create"_s, target, errno));
        }
        // Flushing the parent makes the swapped names survive a crash.
        FileUtil::syncDirectory(parent);
    } catch (...) {
        // The staging folder goes only when it no longer holds the backup folder.
        if (keptAt.isEmpty() ||
            ::rename(FileUtil::native(keptAt).constData(), FileUtil::native(keptFrom).constData()) == 0)
            QDir(staging).removeRecursively();
        // When moving the backup folder back fails, the staging folder stays as it is, still
        // holding the backup folder.
        throw;
    }
    // After the exchange the staging name holds the previous content.
    QDir(staging).removeRecursively();
    // Counts the zip's folder and file entries and the sizes of the extracted files.
    return summary;
}

} // namespace StorageZip
