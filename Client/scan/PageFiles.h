#pragma once

#include <QString>
#include <QStringList>

// Operations on scanned pages kept as image files. Each reads the file, changes it and writes it
// back under the same name and format; the file is replaced only once the new one is complete, so
// a failure leaves the page as it was. False with the reason in error otherwise.
namespace PageFiles {

enum class Turn
{
    Left,  // 90 degrees counter-clockwise
    Right, // 90 degrees clockwise
};

bool rotate(const QString& path, Turn turn, QString* error = nullptr);
bool flip(const QString& path, bool horizontally, QString* error = nullptr);
// Stretches the page to width × height pixels (1 to 9999 each).
bool resize(const QString& path, int width, int height, QString* error = nullptr);

// Pages of two feeder batches for manual duplex: the fronts in order, then the backs as they come
// from the turned-over stack (last back first). Gives front 1, back 1, front 2, back 2 … ; empty
// when the batches differ in length (a page was missed or doubled).
QStringList interleaveDuplex(const QStringList& fronts, const QStringList& backs);

} // namespace PageFiles
