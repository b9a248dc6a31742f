/*
 * Tests the folder and class pickers against an archive served remotely under an admin login, and
 * PickAndApply, which turns a picker's answer into an apply call. Each picker test queues a
 * WhenModal callback that drives the dialog once it opens, then calls the picker function and
 * checks what it returns. The PickAndApply test uses plain lambdas as pickers and a ScopedSink to
 * collect the messages shown.
 */
#include "ModalDriver.h"
#include "PickAndApply.h"
#include "RecordingSink.h"
#include "RemoteFixture.h"
#include "TClassSearch.h"
#include "TSelectFolderForm.h"
#include "Tx11BitBtn.h"
#include "Tx11dbGrid.h"
#include "Tx11dbTreeView.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Logs in as admin once the remote archive is up; TearDown drops that session before the base
// teardown runs.
class Pickers : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        // A skipped or failed base setup leaves no server to log in to.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_admin = loginAs(u"admin"_s, u"s3cret!"_s);
    }
    void TearDown() override
    {
        m_admin.reset();
        RemoteArchive::TearDown();
    }
    std::unique_ptr<ClientSession> m_admin;
};

} // namespace

// The picker shows every folder under its parent and gives back the one chosen, by "Ok" or by a
// double click; cancelling gives 0.
TEST_P(Pickers, SelectFolderReturnsTheChosenFolder)
{
    // Folder 7 is placed under folder 5 so the tree's parent link can be checked.
    ASSERT_TRUE(m_direct->Exec(
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (7, 5, 'Paid', '0 . 1 . 1 . 1')"_s));
    // The callback runs when the form opens; selecting node 7 and pressing Ok is what SelectFolder
    // then returns.
    WhenModal<TSelectFolderForm>([](TSelectFolderForm* form) {
        ASSERT_NE(form->tree()->nodeOf(7), nullptr);
        EXPECT_EQ(Tx11dbTreeView::nodeId(form->tree()->nodeOf(7)->parent()), 5);
        form->tree()->SelectItem(7);
        form->btnOk()->click();
    });
    EXPECT_EQ(SelectFolder(*m_admin), 7);

    WhenModal<TSelectFolderForm>([](TSelectFolderForm* form) {
        // A double click on the node chooses it.
        Q_EMIT form->tree()->itemDoubleClicked(form->tree()->nodeOf(6), 0);
    });
    EXPECT_EQ(SelectFolder(*m_admin), 6);

    WhenModal<TSelectFolderForm>([](TSelectFolderForm* form) { form->reject(); });
    // A rejected dialog gives 0, the same value used for "nothing chosen".
    EXPECT_EQ(SelectFolder(*m_admin), 0);
}

// A picker whose list cannot be read says why and returns as cancelled.
TEST_P(Pickers, SelectFolderOnALostConnectionShowsTheErrorAndReturnsNothing)
{
    ScopedSink sink;
    // A zero-wait shutdown stops the host at once, so the folder list cannot be read.
    m_host->shutdown(std::chrono::milliseconds(0));
    EXPECT_EQ(SelectFolder(*m_admin), 0);
    // Exactly one message, and it is an error.
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Error);
}

TEST_P(Pickers, SelectClassReturnsTheChosenRow)
{
    ASSERT_TRUE(m_direct->Exec(u"INSERT INTO Classes (Class_id, Class_name) VALUES (3, 'Contracts')"_s));
    ASSERT_TRUE(m_direct->Exec(u"INSERT INTO Classes (Class_id, Class_name) VALUES (4, 'Bills')"_s));
    WhenModal<TClassSearch>([](TClassSearch* form) {
        const int row = form->dataSource()->locate(u"Class_name"_s, u"Contracts"_s);
        ASSERT_GE(row, 0);
        // Making the located row current is what Ok returns; the index uses column 1 of that row.
        form->grid()->setCurrentIndex(form->grid()->model()->index(row, 1));
        form->btnOk()->click();
    });
    qint32 id = 0;
    QString name;
    EXPECT_TRUE(SelectClass(*m_admin, nullptr, id, name));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(name, u"Contracts"_s);

    WhenModal<TClassSearch>([](TClassSearch* form) { form->reject(); });
    // id is reset first, so still reading 0 afterwards proves a cancel leaves it untouched.
    id = 0;
    EXPECT_FALSE(SelectClass(*m_admin, nullptr, id, name));
    EXPECT_EQ(id, 0);
}

VELLUMEX_ON_BOTH_BACKENDS(Pickers);

// What a window does with a picker's answer: applies what was picked, nothing on cancel, shows a
// failure without applying it, and lets a quiet abort through to the button that started it.
TEST(PickAndApply, AppliesOnlyWhatWasPicked)
{
    const struct
    {
        const char* name;
        IdCaptionPicker picker;
        std::vector<QString> shown;
        // -1 means the apply callback was never called, because the test's local starts at -1.
        qint32 applied; // -1: not applied
    } cases[] = {
        {"picked",
         [](qint32& id, QString& caption) {
             id = 9, caption = u"Contracts"_s;
             return true;
         },
         {},
         9},
        {"cancelled", [](qint32&, QString&) { return false; }, {}, -1},
        {"failed",
         [](qint32&, QString&) -> bool { throw std::runtime_error("connection lost"); },
         {u"Exception: connection lost"_s},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedSink sink;
        qint32 applied = -1;
        QString caption;
        PickAndApply(c.picker, [&](qint32 id, const QString& text) { applied = id, caption = text; });
        std::vector<QString> shown;
        for (const auto& s : sink.sink->shown)
            shown.push_back(s.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(applied, c.applied);
        // The caption is checked only in the case that applied something.
        if (applied == 9) {
            EXPECT_EQ(caption, u"Contracts"_s);
        }
    }
    ScopedSink sink;
    // EAbort goes through PickAndApply uncaught and shows nothing, unlike the runtime_error above,
    // which was shown as "Exception: connection lost".
    EXPECT_THROW(
        PickAndApply([](qint32&, QString&) -> bool { throw EAbort(); }, [](qint32, const QString&) {}),
        EAbort);
    EXPECT_TRUE(sink.sink->shown.empty());
}
