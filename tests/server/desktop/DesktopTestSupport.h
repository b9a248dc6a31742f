#pragma once

#include "AppLanguage.h"
#include "ArchiveBuilder.h"
#include "Messages.h"
#include "ProgramPaths.h"
#include "Tx11AdoConnection.h"
#include "WidgetMessageSink.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Each test gets a program folder of its own (settings file, backup folder) and the widget
// message sink with an empty answer queue; what the dialogs would have shown is read back with
// WidgetMessageSink::takeShown().
class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousPaths = CurrentProgramPaths();
        SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), QStringLiteral("VellumexServer")));
        m_previousSink = SetMessageSink(std::make_shared<WidgetMessageSink>());
        WidgetMessageSink::reset();
        SetAppLanguage(false);
    }
    void TearDown() override
    {
        WidgetMessageSink::reset();
        SetMessageSink(m_previousSink);
        SetProgramPaths(m_previousPaths);
        SetAppLanguage(false);
    }

    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A new SQLite archive "Archive" in the test's folder, with its storage folder.
    ConnectionParams makeArchive(const QString& name = QStringLiteral("Archive"))
    {
        ConnectionParams db;
        db.backend = DbBackendKind::SQLite;
        db.database = path(name + QStringLiteral(".vxdb"));
        NewArchiveRequest r;
        r.archiveName = name;
        r.storagePath = path(name + QStringLiteral("-storage"));
        r.groupName = QStringLiteral("Admins");
        r.userName = QStringLiteral("admin");
        r.password = r.confirmPassword = QStringLiteral("pw");
        r.backupPath = path(QStringLiteral("BackUp/"));
        Tx11AdoConnection connection;
        const QString failure = CreateNewArchive(connection, db, r);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return db;
    }

    // The texts of the messages shown since the last call.
    static QStringList shownTexts()
    {
        QStringList texts;
        for (const auto& m : WidgetMessageSink::takeShown())
            texts << m.text;
        return texts;
    }

private:
    QTemporaryDir m_dir;
    ProgramPaths m_previousPaths;
    std::shared_ptr<MessageSink> m_previousSink;
};

// Runs `act` on the modal dialog of type T as soon as it is open, from the event loop of the
// dialog's own exec(). Gives up after `timeoutMs`, closing whatever modal window is open so that
// the test ends with a failure rather than hanging.
template <typename T> void whenModal(std::function<void(T*)> act, int timeoutMs = 10'000)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), waited, timeoutMs] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            return;
        }
        *waited += timer->interval();
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(10);
}
