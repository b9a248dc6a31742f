/*
 * Every file and folder chooser goes through one wrapper that first looks at a first-in, first-out
 * queue of prepared answers. When one is queued, it is used without showing a dialog and the
 * question is recorded; otherwise the matching QFileDialog function runs and nothing is recorded.
 * Answers are lists, and an empty list stands for a cancelled chooser. setNextAnswer fills the
 * queue, takeAsked drains the record, and reset clears both.
 */
#include "FileChooser.h"

#include <QFileDialog>

#include <deque>
#include <utility>
#include <vector>

namespace FileChooser {
namespace {

// The test seam's state; touched on the user-interface thread only.
std::deque<QStringList> g_answers;
// Only questions answered from the queue are recorded here, never those shown as real dialogs.
std::vector<Asked> g_asked;

// Takes the next queued answer when there is one, recording the question.
bool answerFromQueue(Kind kind, const QString& caption, const QString& directory, const QString& filter,
                     QStringList& answer)
{
    if (g_answers.empty()) {
        return false;
    }
    g_asked.push_back({kind, caption, directory, filter});
    answer = g_answers.front();
    g_answers.pop_front();
    return true;
}

QString first(const QStringList& paths)
{
    // An empty queued list becomes an empty string, the cancelled result of the single-path
    // choosers.
    return paths.isEmpty() ? QString() : paths.first();
}

} // namespace

QString openFile(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    QStringList answer;
    if (answerFromQueue(Kind::OpenFile, caption, directory, filter, answer)) {
        return first(answer);
    }
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QStringList openFiles(QWidget* parent, const QString& caption, const QString& directory,
                      const QString& filter)
{
    QStringList answer;
    if (answerFromQueue(Kind::OpenFiles, caption, directory, filter, answer)) {
        // Empty entries are dropped, so a list holding only empty strings reads as a cancelled
        // chooser.
        answer.removeAll(QString());
        return answer;
    }
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                 QString* selectedFilter)
{
    QStringList answer;
    // The proposed file is recorded as the directory. selectedFilter is left untouched when
    // answering from the queue.
    if (answerFromQueue(Kind::SaveFile, caption, proposed, filter, answer)) {
        return first(answer);
    }
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter, selectedFilter);
}

QString directory(QWidget* parent, const QString& caption, const QString& directory)
{
    QStringList answer;
    if (answerFromQueue(Kind::Directory, caption, directory, {}, answer)) {
        return first(answer);
    }
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

void setNextAnswer(const QString& path)
{
    // An empty path is queued as an empty list, so it answers as a cancellation, not as one empty
    // path.
    g_answers.push_back(path.isEmpty() ? QStringList{} : QStringList{path});
}

void setNextAnswer(const QStringList& paths)
{
    g_answers.push_back(paths);
}

int pendingAnswers()
{
    return static_cast<int>(g_answers.size());
}

std::vector<Asked> takeAsked()
{
    // Returns the record and leaves it empty, so each call sees only the questions asked since the
    // last one.
    return std::exchange(g_asked, {});
}

void reset()
{
    g_answers.clear();
    g_asked.clear();
}

} // namespace FileChooser
