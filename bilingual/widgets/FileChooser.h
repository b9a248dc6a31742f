#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// Every window asks for files and folders through here, never through QFileDialog directly, so that
// tests can answer the choosers instead of a user (as WidgetMessageSink answers the messages).
//
// While answers are queued with setNextAnswer, each chooser takes the next one without showing a
// dialog and records what it was asked; an empty answer is a cancelled chooser. A queued answer for
// openFiles holds the chosen paths.
namespace FileChooser {

enum class Kind
{
    OpenFile,
    OpenFiles,
    SaveFile,
    Directory,
};

// What a chooser was asked, as the tests see it.
struct Asked
{
    Kind kind;
    QString caption;
    QString directory; // the folder or proposed file it opened at
    QString filter;
};

// One existing file, or an empty string when cancelled.
QString openFile(QWidget* parent, const QString& caption, const QString& directory = {},
                 const QString& filter = {});
// Several existing files, or none when cancelled.
QStringList openFiles(QWidget* parent, const QString& caption, const QString& directory = {},
                      const QString& filter = {});
// A file to write (the chooser asks before replacing one), or an empty string when cancelled.
// selectedFilter, when given, receives the filter the user picked.
QString saveFile(QWidget* parent, const QString& caption, const QString& proposed = {},
                 const QString& filter = {}, QString* selectedFilter = nullptr);
// An existing folder, or an empty string when cancelled.
QString directory(QWidget* parent, const QString& caption, const QString& directory = {});

// The test seam. An answer is used by the next chooser of any kind.
void setNextAnswer(const QString& path);
void setNextAnswer(const QStringList& paths);
int pendingAnswers();
std::vector<Asked> takeAsked();
void reset();

} // namespace FileChooser
