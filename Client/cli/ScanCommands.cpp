// The scanning commands: the devices SANE reaches, and scanning pages into a PDF, a multi-page TIFF
// or images, optionally added to the archive as add adds files. No display is needed.
#include "CliCommand.h"
#include "CliCommon.h"
#include "DocumentTransfer.h"
#include "SaneLibrary.h"
#include "ScanDevice.h"
#include "ScanOutput.h"
#include "ScannerSettings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

int scanners()
{
    QString error;
    const QList<ScannerInfo> devices = ListScanners(&error);
    if (!error.isEmpty())
        return fail(u"SANE: "_s + error);
    for (const ScannerInfo& device : devices)
        out(device.name + u'\t' + (device.vendor + u' ' + device.model).trimmed() + u'\t' + device.type);
    if (devices.isEmpty())
        note(u"No scanner was found."_s);
    return 0;
}

// The device to use: the one named, the one the desktop client remembers, or the first there is.
QString chooseDevice(const QCommandLineParser& p, QString& error)
{
    // A named device is used as given; if it does not exist, opening it fails later.
    if (p.isSet(u"device"_s))
        return p.value(u"device"_s);
    const QList<ScannerInfo> devices = ListScanners(&error);
    const ScannerSettings::Choice choice = ScannerSettings::chosen();
    // Looks up the remembered scanner by name and index; a negative result means it was not found.
    const int at = FindScanner(devices, choice.name, choice.index);
    if (at >= 0)
        return devices[at].name;
    // A remembered scanner that is missing is an error rather than a silent switch to another one.
    // Only with nothing remembered does the first device get picked.
    if (!choice.name.isEmpty()) {
        error = u"the remembered scanner %1 is not available; name one with --device."_s.arg(choice.name);
        return {};
    }
    if (devices.isEmpty()) {
        error = u"no scanner was found."_s;
        return {};
    }
    return devices.front().name;
}

int scan(const Invocation& c)
{
    const QCommandLineParser& p = c.options;
    if (c.args.size() != 1)
        return usage(u"scan takes no arguments besides its options."_s);
    const QString format = p.value(u"format"_s).toLower();
    const QString target = p.value(u"out"_s);
    // The format is lowercased before the check, so "PDF" is accepted.
    if (!QStringList{u"pdf"_s, u"tiff"_s, u"jpeg"_s, u"png"_s}.contains(format) || target.isEmpty())
        return usage(u"scan needs --format pdf|tiff|jpeg|png and --out FILE."_s);
    ScanSettings settings;
    if (p.isSet(u"source"_s)) {
        settings.source = p.value(u"source"_s).toLower();
        if (settings.source != u"flatbed"_s && settings.source != u"feeder"_s)
            return usage(u"--source is flatbed or feeder."_s);
    }
    if (p.isSet(u"mode"_s)) {
        bool ok = false;
        settings.colour = ScannerSettings::colourFromName(p.value(u"mode"_s), &ok);
        // `ScanColour::Default` is refused as a mode even when the name parses.
        if (!ok || settings.colour == ScanColour::Default)
            return usage(u"--mode is color, gray or lineart."_s);
    }
    if (p.isSet(u"resolution"_s)) {
        // Text that is not a number gives 0 and fails the check.
        settings.resolution = p.value(u"resolution"_s).toInt();
        if (settings.resolution <= 0)
            return usage(u"--resolution is a number of dots per inch."_s);
    }
    int pages = 0;
    if (p.isSet(u"pages"_s)) {
        pages = p.value(u"pages"_s).toInt();
        if (pages <= 0)
            return usage(u"--pages is a number of pages."_s);
    }
    qint32 folder = 0;
    if (const int code = folderOption(p, folder))
        return code;

    // With a folder to add to, the login and the folder are checked before any paper is scanned.
    Credentials credentials;
    if (folder != 0) {
        // Logging in is needed only when the scan is to be added to a folder.
        if (const int code = login(c.session, p, credentials))
            return code;
        QString error;
        if (!changeableFolder(c.session, folder, error))
            return fail(error);
    }

    QString error;
    const QString device = chooseDevice(p, error);
    if (device.isEmpty())
        return fail(error);
    std::unique_ptr<ScanDevice> scanner = ScanDevice::open(device, &error);
    if (!scanner)
        return fail(u"cannot open the scanner "_s + error);
    if (!scanner->apply(settings, &error))
        return fail(error);

    // The work folder and the scanned bitmaps in it are removed when `work` goes out of scope. The
    // outputs are written to the target before that happens.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(u"cannot make a work folder: "_s + work.errorString());
    QStringList scanned;
    const std::atomic_bool cancel = false;
    const bool feeder = ScanDevice::isFeeder(scanner->options().source);
    // A feeder runs until it is empty or the pages are there; a flatbed gives a page a scan.
    do {
        // Names are offset by the pages already scanned, so a second flatbed pass does not reuse a
        // name. For example, after 2 pages, `n` = 1 gives picture3.bmp.
        const ScanOutcome outcome = scanner->scan(
            work.path(), [&](int n) { return u"picture%1.bmp"_s.arg(scanned.size() + n); },
            [&](const QString& path) {
                scanned.append(path);
                note(u"page %1"_s.arg(scanned.size()));
            },
            cancel, pages > 0 ? pages - int(scanned.size()) : 0);
        // An empty feeder at the start is an error. `FeederEmpty` later on just ends the scanning.
        if (outcome.status == ScanOutcome::NoDocuments)
            return fail(u"the document feeder is empty."_s);
        if (!outcome.ok())
            return fail(u"scanning failed: "_s + outcome.message);
        if (outcome.status == ScanOutcome::FeederEmpty)
            break;
    } while (!feeder && pages > 0 && scanned.size() < pages);
    // Destroys the `ScanDevice` before the output files are written.
    scanner.reset();
    // Falling short of `--pages` is only a note; the command can still succeed.
    if (pages > 0 && scanned.size() < pages)
        note(u"The feeder ran out after %1 of %2 pages."_s.arg(scanned.size()).arg(pages));

    const QString absolute = QFileInfo(target).absoluteFilePath();
    QStringList written;
    if (format == u"pdf"_s) {
        if (ScanOutput::writePdf(scanned, absolute, {}, &error))
            written = {absolute};
    } else if (format == u"tiff"_s) {
        if (ScanOutput::writeTiff(scanned, absolute, &error))
            written = {absolute};
    } else {
        const QFileInfo info(absolute);
        // Images are written next to the target, named from its base name without the extension.
        written = ScanOutput::writeImages(
            scanned, info.dir().filePath(info.completeBaseName()),
            format == u"png"_s ? ScanOutput::ImageType::Png : ScanOutput::ImageType::Jpeg, 80, &error);
    }
    // An empty result means the writer failed, and `error` carries its reason.
    if (written.isEmpty())
        return fail(error);

    if (folder == 0) {
        for (const QString& file : written)
            out(file);
        return 0;
    }
    // Added as add adds a file: its checksum, content the archive holds already refused, then the file.
    DocumentTransfer transfer(c.session);
    int refused = 0;
    for (const QString& file : written) {
        // Each file is sent without a progress callback, and every file is tried even after one is
        // refused.
        const DocumentTransfer::Added added = transfer.addFile(folder, file);
        if (added.docId > 0) {
            out(u"%1\t%2"_s.arg(added.docId).arg(file));
        } else {
            ++refused;
            fail(file + u": "_s + added.error);
        }
    }
    // One refused file makes the exit code 1.
    return refused == 0 ? 0 : 1;
}

} // namespace

CommandGroup scanCommands()
{
    return {
        u"Scanning"_s,
        {
            {u"scanners"_s, u"scanners"_s, u"the scanners SANE reaches: device name, model, kind"_s, false,
             [](const Invocation&) {
                 return scanners();
             }},
            {u"scan"_s, u"scan --format F --out FILE [--folder ID]"_s,
             u"scans pages into one PDF or TIFF, or images FILE0, FILE1 ...\n"
             u"[--device NAME] [--source flatbed|feeder] [--mode color|gray|lineart]\n"
             u"[--resolution DPI] [--pages N]; --folder adds the result as add does"_s,
             false,
             [](const Invocation& c) {
                 return scan(c);
             }},
        },
        {
            {u"device"_s, u"scan: the SANE device name (default: the remembered scanner)."_s, u"name"_s},
            {u"source"_s, u"scan: flatbed or feeder."_s, u"source"_s},
            {u"mode"_s, u"scan: color, gray or lineart."_s, u"mode"_s},
            {u"resolution"_s, u"scan: dots per inch."_s, u"dpi"_s},
            {u"pages"_s, u"scan: at most this many pages (a flatbed scans them one after another)."_s,
             u"n"_s},
            {u"format"_s, u"scan: pdf, tiff, jpeg or png."_s, u"format"_s},
            {u"out"_s, u"scan: the file to write."_s, u"file"_s},
        }};
}

} // namespace Cli
