#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// The independent readers the report tests check output with: pdftotext and pdftoppm (poppler)
// and zbarimg (zbar). Each returns what the tool printed, or an empty text when it failed.
namespace PdfTools {

using namespace Qt::Literals::StringLiterals;

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text, in compatibility form so that Arabic presentation forms compare as letters, and
// without the directional marks pdftotext puts around right-to-left runs. (The lam-alef ligature
// comes back as a blank: compare Arabic words without it.)
inline QString text(const QString& pdf)
{
    QString t = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).normalized(QString::NormalizationForm_KC);
    t.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
    });
    return t;
}

// The barcodes zbarimg reads on each page rendered at 300 dpi, one line per symbol, page by page.
inline QStringList barcodes(const QString& pdf, const QString& workDir)
{
    run(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, pdf, workDir + u"/page"_s});
    QStringList out;
    for (int page = 1; page < 1000; ++page) {
        QString png = workDir + u"/page-%1.png"_s.arg(page);
        if (!QFile::exists(png))
            png = workDir + u"/page-%1.png"_s.arg(page, 2, 10, QChar(u'0'));
        if (!QFile::exists(png))
            png = workDir + u"/page-%1.png"_s.arg(page, 4, 10, QChar(u'0'));
        if (!QFile::exists(png))
            break;
        out += run(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, png}).trimmed();
    }
    return out;
}

} // namespace PdfTools
