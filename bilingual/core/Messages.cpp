/*
 * Every message and question goes through one process-wide sink, which starts as the headless sink
 * and can be swapped at any time by SetMessageSink. ShowMsg, ShowError, Sure and SelectYes all go
 * through showMessage, which picks the title from the message kind and hands title and text to the
 * sink in force. ShowError drops the abort text, and RaiseError shows the error and then throws
 * EAbort so that the current operation is abandoned.
 */
#include "Messages.h"

#include "BiLang.h"
#include "TraceLog.h"

#include <QMutex>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QMutex g_sinkMutex;
std::shared_ptr<MessageSink> g_sink = std::make_shared<HeadlessMessageSink>();

// The shared_ptr is copied under the lock. A sink swapped out while a dialog is still open stays
// alive until that call returns.
std::shared_ptr<MessageSink> currentSink()
{
    QMutexLocker lock(&g_sinkMutex);
    return g_sink;
}

bool showMessage(MsgKind kind, const QString& text, bool defaultYes)
{
    // The lock is already released here, so a modal dialog can run for as long as it needs without
    // blocking SetMessageSink or other callers.
    return currentSink()->show(kind, MsgTitle(kind), text, defaultYes);
}

} // namespace

bool HeadlessMessageSink::show(MsgKind kind, const QString& title, const QString& text, bool defaultYes)
{
    QString line = title + u": "_s + text;
    if (kind == MsgKind::Question)
        line += defaultYes ? u" [answered Yes]"_s : u" [answered No]"_s;
    LogAdd(line);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    // Only a question has a real answer; every other kind reports true.
    return kind == MsgKind::Question ? defaultYes : true;
}

std::shared_ptr<MessageSink> SetMessageSink(std::shared_ptr<MessageSink> sink)
{
    // Null is turned into a fresh headless sink, so g_sink is never empty.
    if (!sink)
        sink = std::make_shared<HeadlessMessageSink>();
    QMutexLocker lock(&g_sinkMutex);
    // After the swap, sink holds the old sink, which is handed back to the caller.
    std::swap(g_sink, sink);
    return sink;
}

QString MsgTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Question:
        return BiStr(u"تنبيه"_s, u"Alert"_s);
    case MsgKind::Error:
        return BiStr(u"خطأ"_s, u"Error"_s);
    case MsgKind::Info:
        // Info, and any value outside the three kinds, falls through to the "Information" pair
        // below.
        break;
    }
    return BiStr(u"معلومات"_s, u"Information"_s);
}

void ShowMsg(const QString& text)
{
    showMessage(MsgKind::Info, text, true);
}

void ShowError(const QString& text)
{
    // The comparison ignores case, so "OPERATION ABORTED" is dropped as well.
    if (text.compare(QStringView(OperationAbortedText), Qt::CaseInsensitive) == 0)
        return;
    showMessage(MsgKind::Error, text, true);
}

void RaiseError(const QString& text)
{
    ShowError(text);
    throw EAbort();
}

bool Sure(const QString& question, bool defaultYes)
{
    return showMessage(MsgKind::Question, question + u' ' + BiStr(u"هل أنت متأكد؟"_s, u"Are you sure?"_s),
                       defaultYes);
}

bool SelectYes(const QString& question, bool defaultYes)
{
    return showMessage(MsgKind::Question, question, defaultYes);
}
