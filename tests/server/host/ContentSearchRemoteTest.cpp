// Searching inside documents through a real server on loopback, on both backends: the server's
// workers read what clients add (plain texts in two encodings, a PDF text layer, a scan through
// OCR), a folder the user may not view stays hidden, and a server stopped in the middle of its
// queue leaves nothing unread once it runs again.
#include "ClientDataSet.h"
#include "ContentIndexer.h"
#include "DocumentTransfer.h"
#include "RemoteFixture.h"
#include "TdocAdminClient.h"
#include "TextIndexStore.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared verbatim with the server's refusal text, so it must match it character for character.
const QString kNoPermission = u"You have no premission to do this task"_s;

class ContentRemote : public RemoteArchive
{
protected:
    // Writes the bytes to in/<name> under the test directory, creating any subfolders, then
    // uploads the file into the folder. Returns the new document id, or 0 if the file could not be
    // written.
    qint32 add(ClientSession& session, qint32 folder, const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(u"in/"_s + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(content);
        f.close();
        const DocumentTransfer::Added added = DocumentTransfer(session).addFile(folder, path);
        EXPECT_GT(added.docId, 0) << added.error.toStdString();
        return added.docId;
    }

    // Waits until no version waits or is being read (OCR takes seconds a page).
    bool queueDrained(int seconds = 120)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < seconds * 1000) {
            // Polls every 100 ms and reports false once the time limit passes with versions still
            // pending.
            if (m_direct->DCount(u"Text_Queue"_s, Where(u"State IN (0, 1)"_s)) == 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Runs a content search as the session's own user. The Doc_id values go into a set, so row
    // order and repeated rows do not change the result.
    std::set<qint32> found(ClientSession& session, const QString& text, const QString& where = {})
    {
        ClientDataSet rows(session.connection(), u"Doc_Search"_s);
        EXPECT_TRUE(rows.openContents(text, where, session.currentUser().User_id))
            << rows.errorText().toStdString();
        std::set<qint32> ids;
        for (int r = 0; r < rows.recordCount(); ++r)
            ids.insert(rows.value(r, u"Doc_id"_s).toInt());
        return ids;
    }

    void restartServer(int workers)
    {
        // The old host stops at once (zero grace period). The new one opens the same database and
        // directory with the given number of text workers, on a free loopback port.
        m_host->shutdown(std::chrono::milliseconds(0));
        m_host = std::make_unique<ServerHost>(m_database, ServerEnvironment{m_dir.path()});
        m_host->setTextWorkers(workers);
        QString error;
        ASSERT_TRUE(m_host->start(u"127.0.0.1"_s, 0, {}, {}, &error)) << error.toStdString();
    }
};

VELLUMEX_ON_BOTH_BACKENDS(ContentRemote);

// A one-page PDF whose text layer holds an Arabic and an English line.
QByteArray pdfWithText(const QStringList& lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 300 dpi the lines are drawn 150 units apart, starting 200 units down the page.
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setFont(QFont(u"DejaVu Sans"_s, 14));
    int y = 200;
    for (const QString& line : lines) {
        painter.drawText(200, y, line);
        y += 150;
    }
    painter.end();
    return bytes;
}

// A clean 300 dpi "scan": black lines on white, as an image without any text layer.
QByteArray scanOf(const QStringList& lines)
{
    // The height leaves 160 px for each line plus a margin, so two lines give 200 + 320 = 520 px;
    // the first baseline is at y = 150.
    QImage image(2480, 200 + 160 * int(lines.size()), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 150;
    for (const QString& line : lines) {
        painter.drawText(150, y, line);
        y += 160;
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saved as PNG, the image carries no text layer, so the words can only be read through OCR.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Four documents in folder 5 cover each kind of content. Several Arabic queries end in a different
// final letter from the stored words, "committee" differs in case, and "overdue payment" reverses
// the scanned word order; each case expects its document to be found anyway.
TEST_P(ContentRemote, WordsOfEveryKindOfFileAreFound)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    const qint32 utf8 =
        add(*admin, 5, u"minutes.txt"_s, u"Minutes of the meeting: الميزانية approved"_s.toUtf8());
    const qint32 cp1256 = add(*admin, 5, u"letter.txt"_s,
                              QStringEncoder("windows-1256")(u"خطاب إلى مديرة المدرسة بشأن الرحلة"_s));
    const qint32 pdf =
        add(*admin, 5, u"decision.pdf"_s, pdfWithText({u"قرار اللجنة العليا"_s, u"Committee decision"_s}));
    const qint32 scan =
        add(*admin, 5, u"scan.png"_s, scanOf({u"Invoice payment overdue"_s, u"تقرير الميزانية السنوية"_s}));
    ASSERT_TRUE(queueDrained());

    struct Case
    {
        QString query;
        std::set<qint32> expected;
    };
    const std::vector<Case> cases{
        {u"الميزانيه"_s, {utf8, scan}}, {u"meeting"_s, {utf8}}, {u"مديره المدرسه"_s, {cp1256}},
        {u"الرحله"_s, {cp1256}},        {u"اللجنه"_s, {pdf}},   {u"committee"_s, {pdf}},
        {u"overdue payment"_s, {scan}}, {u"السنويه"_s, {scan}},
    };
    // On failure the message shows the text stored for the highest expected id; every case lists
    // at least one id, so rbegin() is valid.
    for (const Case& c : cases)
        EXPECT_EQ(found(*admin, c.query), c.expected) << c.query.toStdString() << " in: "
                                                      << DocumentTextBodies(*m_direct, {*c.expected.rbegin()})
                                                             .value(*c.expected.rbegin())
                                                             .toStdString();

    // Deleting a document takes its text out of the index.
    ASSERT_TRUE(admin->admin().DocDelete(utf8, 5, admin->currentUser().User_id));
    // After the delete the only document containing "meeting" is gone, so the search finds
    // nothing.
    EXPECT_EQ(found(*admin, u"meeting"_s), std::set<qint32>{});
}

// The clerk can see folder 5 but not folder 6. The same word appears in both folders, so what the
// clerk gets back shows the filter at work.
TEST_P(ContentRemote, FoldersTheUserMayNotViewStayHidden)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    const qint32 open = add(*admin, 5, u"open.txt"_s, "the budget for the invoices folder");
    const qint32 secret = add(*admin, 6, u"secret.txt"_s, "the budget nobody else may read");
    ASSERT_TRUE(queueDrained());
    EXPECT_EQ(found(*admin, u"budget"_s), (std::set<qint32>{open, secret}));

    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    EXPECT_EQ(found(*clerk, u"budget"_s), std::set<qint32>{open});
    EXPECT_EQ(found(*clerk, u"nobody"_s), std::set<qint32>{});
    // An extra Where clause aimed at the hidden folder still returns nothing, so the permission
    // filter holds even when the caller supplies a condition.
    EXPECT_EQ(found(*clerk, u"budget"_s, u" Where (Doc_Store.Folder_id = 6)"_s), std::set<qint32>{});

    // Acting for another user, or before a login, is refused.
    ClientDataSet rows(clerk->connection(), u"Doc_Search"_s);
    // The clerk's connection asks for the admin's user id and gets the refusal, as does an
    // unauthenticated connection asking for user id 2.
    EXPECT_FALSE(rows.openContents(u"budget"_s, {}, admin->currentUser().User_id));
    EXPECT_EQ(rows.errorText(), kNoPermission);
    auto anonymous = connect();
    ClientDataSet none(anonymous->connection(), u"Doc_Search"_s);
    EXPECT_FALSE(none.openContents(u"budget"_s, {}, 2));
    EXPECT_EQ(none.errorText(), kNoPermission);
}

TEST_P(ContentRemote, AServerStoppedInTheMiddleOfItsQueueLeavesNothingUnread)
{
    // With no workers the six texts stay queued unread while they are added.
    restartServer(0);
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    std::vector<qint32> docs;
    for (int i = 0; i < 6; ++i)
        docs.push_back(add(*admin, 5, u"part%1.txt"_s.arg(i), u"chapter%1 of the report"_s.arg(i).toUtf8()));
    // The session is dropped before the restart, and a new login is made afterwards against the
    // restarted server.
    admin.reset();
    // What a server killed while two of its workers read leaves behind.
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Text_Queue SET State = ?, Attempts = 1 WHERE Doc_id IN (?, ?)"_s,
                               {int(TextState::Working), docs[0], docs[3]}));
    // One worker now has to pick up the four waiting versions and also the two left marked
    // Working, or the queue never drains.
    restartServer(1);
    ASSERT_TRUE(queueDrained());
    // None of the six documents may be reported as lacking text.
    for (const MissingText& m : FindMissingText(*m_direct))
        EXPECT_EQ(std::count(docs.begin(), docs.end(), m.docId), 0)
            << m.docId << ": " << m.state.toStdString();
    admin = loginAs(u"admin"_s, u"s3cret!"_s);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(found(*admin, u"chapter%1"_s.arg(i)), std::set<qint32>{docs[size_t(i)]}) << i;
    EXPECT_EQ(found(*admin, u"report"_s).size(), 6u);
}
