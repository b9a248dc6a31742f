/*
 * Rotates, flips and resizes page image files in place through one routine, transformFile. It
 * reads the image and its format, applies the given change, keeps the resolution and writes the
 * result back through QSaveFile. interleaveDuplex only reorders file names.
 */
#include "PageFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

bool transformFile(const QString& path, const std::function<QImage(const QImage&)>& change, QString* error)
{
    auto failed = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QImageReader reader(path);
    // The format is taken before reading, so the page is written back in the format it had.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return failed(path + u": "_s + reader.errorString());
    QImage changed = change(image);
    // The source's resolution is copied onto the result, so the page keeps its dots per metre.
    changed.setDotsPerMeterX(image.dotsPerMeterX());
    changed.setDotsPerMeterY(image.dotsPerMeterY());
    // QSaveFile writes to a separate file, and only commit() puts it in place; cancelWriting()
    // drops it, leaving the page untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path + u": "_s + file.errorString());
    QImageWriter writer(&file, format);
    if (!writer.write(changed)) {
        file.cancelWriting();
        return failed(path + u": "_s + writer.errorString());
    }
    if (!file.commit())
        return failed(path + u": "_s + file.errorString());
    return true;
}

} // namespace

namespace PageFiles {

bool rotate(const QString& path, Turn turn, QString* error)
{
    return transformFile(
        path,
        [turn](const QImage& image) {
            // Left is a 270-degree clockwise turn.
            return image.transformed(QTransform().rotate(turn == Turn::Right ? 90 : 270));
        },
        error);
}

bool flip(const QString& path, bool horizontally, QString* error)
{
    // Horizontally mirrors left to right only; otherwise the page is mirrored top to bottom only.
    return transformFile(
        path, [horizontally](const QImage& image) { return image.mirrored(horizontally, !horizontally); },
        error);
}

bool resize(const QString& path, int width, int height, QString* error)
{
    // The size is checked before the file is read, so a bad size touches nothing.
    if (width < 1 || width > 9999 || height < 1 || height > 9999) {
        if (error)
            *error = u"The size must be from 1 to 9999 pixels each way"_s;
        return false;
    }
    return transformFile(
        path,
        [width, height](const QImage& image) {
            return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        },
        error);
}

QStringList interleaveDuplex(const QStringList& fronts, const QStringList& backs)
{
    if (fronts.size() != backs.size())
        return {};
    QStringList pages;
    pages.reserve(fronts.size() * 2);
    for (qsizetype i = 0; i < fronts.size(); ++i) {
        pages.append(fronts[i]);
        // The backs arrive reversed: fronts F1 F2 F3 with backs B3 B2 B1 give F1 B1 F2 B2 F3 B3.
        pages.append(backs[backs.size() - 1 - i]);
    }
    return pages;
}

} // namespace PageFiles
