/*
 * Shows a progress window for backup and restore without blocking the caller. Start sets the
 * caption, resets the bar and the cancel flag and shows the window; Step moves the bar and puts
 * the percentage in the title; Finish hides the window. Cancel only sets m_cancel and disables
 * itself, and the next Start clears the flag again.
 */
#include "TBackupProgress.h"

#include "BiLang.h"
#include "DesktopText.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

TBackupProgress::TBackupProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TBackupProgress"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"Please wait ............."_s);
    m_form->setCaption_e(u"Please wait ............."_s);
    m_form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);

    m_caption = new QLabel(this);
    m_caption->setWordWrap(true);
    m_bar = new QProgressBar(this);
    // The bar runs from 0 to kSteps, the same bounds Step clamps to.
    m_bar->setRange(0, kSteps);
    m_bar->setTextVisible(false);
    m_btnCancel = new Tx11BitBtn(u"إهمال"_s, u"Cancel"_s, this);
    m_btnCancel->setObjectName(u"btnCancel"_s);
    m_btnCancel->hide();
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        // Disabling the button makes further clicks do nothing until Start enables it again.
        m_cancel = true;
        m_btnCancel->setEnabled(false);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    m_form->Loaded();
}

QString TBackupProgress::backupCaption()
{
    return BiStr(u"من فضلك انتظر حتى تتم عملية النسخ الاحتياطى "_s,
                 u"Please wait until process of backup complete "_s);
}

QString TBackupProgress::restoreCaption()
{
    return BiStr(u"من فضلك الانتظار حتى تتم عملية استرجاع البيانات  "_s,
                 u"Please wait until process of restore complete "_s);
}

void TBackupProgress::Start(const QString& caption, bool abortable)
{
    m_operation = caption;
    m_cancel = false;
    m_caption->setText(caption);
    m_bar->setValue(0);
    // Work that cannot be stopped gets no Cancel button at all.
    m_btnCancel->setVisible(abortable);
    m_btnCancel->setEnabled(abortable);
    setWindowTitle(u"Please wait ............."_s);
    show();
    raise();
}

void TBackupProgress::Step(int position)
{
    // Clamping first keeps the bar and the percentage in agreement. At half of kSteps the title
    // ends in [50%], rounded to the nearest whole percent.
    position = std::clamp(position, 0, kSteps);
    m_bar->setValue(position);
    const int percent = int(std::lround(position * 100.0 / kSteps));
    setWindowTitle(m_operation + DesktopText::isolated(u"["_s + QString::number(percent) + u"%]"_s));
}

void TBackupProgress::Finish()
{
    // Only hides the window; the bar and the flag keep their values until the next Start.
    hide();
}

int TBackupProgress::position() const
{
    return m_bar->value();
}
