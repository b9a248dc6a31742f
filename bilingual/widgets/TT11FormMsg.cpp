#include "TT11FormMsg.h"

#include "BiLang.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QStyle::StandardPixmap iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Question:
        return QStyle::SP_MessageBoxQuestion;
    case MsgKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MsgKind::Info:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

QPushButton* makeButton(const QString& arabic, const QString& english, QWidget* parent)
{
    auto* button = new QPushButton(BiStr(arabic, english), parent);
    button->setFixedWidth(TT11FormMsg::ButtonWidth);
    return button;
}

} // namespace

TT11FormMsg::TT11FormMsg(QWidget* owner, MsgKind kind, const QString& message, bool defaultYes)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_kind(kind),
      m_icon(new QLabel(this)), m_info(new QLabel(this)), m_btnOk(makeButton(u"موافق"_s, u"Ok"_s, this)),
      m_btnCancel(makeButton(u"إهمال"_s, u"Cancel"_s, this)), m_btnYes(makeButton(u"نعم"_s, u"Yes"_s, this)),
      m_btnNo(makeButton(u"لا"_s, u"No"_s, this))
{
    const bool arabic = IsRightToLeft();
    // The dialog follows the language in force even where the application's direction was not set.
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(MsgTitle(kind));

    m_icon->setFixedSize(IconSize, IconSize);
    m_icon->setAlignment(Qt::AlignCenter);
    QPixmap picture = style()->standardIcon(iconOf(kind), nullptr, this).pixmap(IconSize, IconSize);
    // Styles without a large picture hand over a small one; it is drawn at the icon's size.
    if (picture.width() < IconSize)
        picture = picture.scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_icon->setPixmap(picture);

    QFont font = m_info->font();
    font.setPixelSize(16);
    font.setBold(arabic);
    m_info->setFont(font);
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_info->setTextFormat(Qt::PlainText);
    // A "\r\n" break paints its "\r" as a blank at the end of the line, which is not measured and
    // which a right-to-left line puts at its visual start, pushing the first letter out of the label.
    QString shown = message;
    shown.replace(u"\r\n"_s, u"\n"_s);
    m_info->setText(shown);

    // Measured wrapped within two-thirds of the screen and the icon's height; the label gets what the
    // text needs, so a short message keeps the icon's height and a long one makes the dialog grow.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect measured = QFontMetrics(font).boundingRect(
        QRect(0, 0, free.width() / 3 * 2, IconSize), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
    m_info->setFixedSize(measured.width() + 2, std::max(IconSize, measured.height()));

    for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnYes, m_btnNo}) {
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { Button_Click(button); });
    }
    const bool question = kind == MsgKind::Question;
    m_btnOk->setVisible(!question);
    m_btnCancel->setVisible(false);
    m_btnYes->setVisible(question);
    m_btnNo->setVisible(question);

    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(12);
    messageRow->addWidget(m_icon, 0, Qt::AlignTop);
    messageRow->addWidget(m_info);
    // The button bar: the buttons centred, 2 pixels apart, Yes leading (so it stands left of No in
    // English and right of it in Arabic, the layout mirroring with the dialog).
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    toolbar->addStretch();
    for (QPushButton* button : {m_btnYes, m_btnNo, m_btnOk, m_btnCancel})
        toolbar->addWidget(button);
    toolbar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(messageRow);
    layout->addLayout(toolbar);

    QPushButton* initial = question ? (defaultYes ? m_btnYes : m_btnNo) : m_btnOk;
    initial->setDefault(true);
    initial->setFocus();

    layout->activate();
    adjustSize();
    move(free.x() + (free.width() - width()) / 2, free.y() + (free.height() - height()) / 3);
}

void TT11FormMsg::Button_Click(const QPushButton* button)
{
    done(button == m_btnOk || button == m_btnYes ? QDialog::Accepted : QDialog::Rejected);
}

QStringList TT11FormMsg::shownButtons() const
{
    std::vector<QPushButton*> shown;
    for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnYes, m_btnNo})
        if (!button->isHidden())
            shown.push_back(button);
    std::sort(shown.begin(), shown.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (const QPushButton* button : shown)
        captions << button->text();
    return captions;
}

QString TT11FormMsg::focusedButton() const
{
    const auto* button = qobject_cast<const QPushButton*>(focusWidget());
    return button ? button->text() : QString();
}
