#include "DesktopText.h"

#include "BiLang.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace DesktopText {

QString isolated(const QString& text)
{
    if (!IsRightToLeft())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

QString appTitle()
{
    return u"Vellumex Server"_s;
}

} // namespace DesktopText

void RunBesideEvents(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Input to other windows waits; timers, painting and the progress window's own button do not.
    loop.exec();
    thread->wait();
}
