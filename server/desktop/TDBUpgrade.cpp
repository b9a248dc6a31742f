/*
 * Brings an archive from an older release up to this release's schema while showing how far it has
 * got. Check is the entry point: it returns at once when ArchiveNeedsUpgrade says no, and
 * otherwise builds the window and calls Run. Run sizes the bar with StepsFrom from the stored
 * version, then lets UpgradeArchive do the work on the calling thread, logging each step it
 * reports and handling events so the window repaints. Success or failure ends in a message box,
 * and the window is hidden before Run returns.
 */
#include "TDBUpgrade.h"

#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "DesktopText.h"
#include "Messages.h"
#include "Tx11AdoConnection.h"
#include "Tx11Form.h"
#include "Tx11Panel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TDBUpgrade::TDBUpgrade(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TDBUpgrade"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"تحديث  البرنامج"_s);
    m_form->setCaption_e(u"Program upgrade"_s);
    m_form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);
    // Keys 1 and 2 are the ones Run passes to GetBiMsg for the success and failure lines.
    m_form->BiStrings.Add(1, u"تم تحديث البرنامج الى الاصدار :"_s,
                          u"Program upgrade completed to Version:"_s);
    m_form->BiStrings.Add(2, u"فشل فى التحديث."_s, u"Upgrade Fail."_s);

    auto* heading = new Tx11Panel(u"تحديث  خادمVellumex "_s, u"Vellumex Server upgrade"_s, this);
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setMinimumHeight(40);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"pbUpgrade"_s);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(u"memLog"_s);
    m_log->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_bar);
    layout->addWidget(m_log, 1);
    // Also the size it first opens with: the window keeps the size it was last given.
    setMinimumSize(440, 280);
    m_form->Loaded();
}

int TDBUpgrade::StepsFrom(const QString& version)
{
    // The version chain of the archive: 1.0.0 goes to 1.0.1, every release from 1.0.1 to 1.0.10 to
    // 1.0.11, and from there one release at a time up to 1.0.26; the last step writes 1.0.28.
    constexpr int kLastStepped = 26;
    const QStringList parts = version.split(u'.');
    bool numeric = parts.size() == 3 && parts[0] == u"1"_s && parts[1] == u"0"_s;
    const int patch = numeric ? parts[2].toInt(&numeric) : -1;
    // Anything not of the form 1.0.N, and any release at or past 1.0.26, counts as the single
    // final step.
    if (!numeric || patch < 0 || patch >= kLastStepped)
        return 1;
    // Worked: 1.0.11 gives 1 + 15 = 16 steps (fifteen single releases plus the final one); 1.0.5
    // adds the jump to 1.0.11 for 17; 1.0.0 also adds the jump to 1.0.1 for 18; 1.0.25 gives 16 -
    // 14 = 2.
    int steps = 1 + (kLastStepped - 11);
    if (patch == 0)
        steps += 2;
    else if (patch <= 10)
        steps += 1;
    else
        steps -= patch - 11;
    return steps;
}

bool TDBUpgrade::Run(Tx11AdoConnection& connection, QString* error)
{
    QString version;
    try {
        version = connection.ReadSetting(1, u"Version"_s).toString();
    } catch (const DbError&) {
        // An unreadable version becomes a non-numeric text, so StepsFrom falls back to one step
        // and the upgrade goes ahead.
        version = u"Version"_s;
    }
    const int steps = StepsFrom(version);
    m_bar->setRange(0, steps);
    m_bar->setValue(0);
    m_log->clear();
    show();
    raise();
    // The upgrade runs on this thread, so events are handled by hand here and after each step for
    // the window to paint.
    QApplication::processEvents();

    int done = 0;
    QString failure;
    const bool upgraded = UpgradeArchive(connection, &failure, [&](const QString& step) {
        m_log->appendPlainText(DesktopText::isolated(step));
        // Capped at steps - 1 so the bar is full only after success; if UpgradeArchive reports
        // more steps than StepsFrom counted, the bar waits at the cap.
        m_bar->setValue(std::min(++done, steps - 1));
        QApplication::processEvents();
    });
    if (!upgraded) {
        m_log->appendPlainText(m_form->GetBiMsg(2));
        ShowError(failure);
        hide();
        if (error)
            *error = failure;
        return false;
    }
    m_bar->setValue(steps);
    const QString current = QString::fromUtf16(kArchiveVersion);
    m_log->appendPlainText(DesktopText::isolated(current));
    ShowMsg(m_form->GetBiMsg(1) + DesktopText::isolated(current));
    hide();
    return true;
}

bool TDBUpgrade::Check(Tx11AdoConnection& connection, QString* error, QWidget* parent)
{
    if (!ArchiveNeedsUpgrade(connection))
        return true;
    // The window lives only for this call and is hidden by Run before it is destroyed.
    TDBUpgrade window(parent);
    return window.Run(connection, error);
}
