#include "Tx11Form.h"

#include "BiLang.h"
#include "Messages.h"
#include "Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

QWidget* checkedWindow(QObject* owner, const QString& name)
{
    auto* window = qobject_cast<QWidget*>(owner);
    if (!window || !window->isWindow())
        RaiseError(name + u".Create\r\nOnly Allowed for TForm classes."_s);
    if (window->findChild<Tx11Form*>(QString(), Qt::FindDirectChildrenOnly))
        RaiseError(name + u".Create\r\nOnly one TxForm class is allowed for each form."_s);
    return window;
}

// Qt widgets that place children of their own making (scroll bars, spin arrows, tab bars, side
// buttons...) and mirror them themselves; those children are no part of the window's design.
bool placesOwnChildren(const QWidget* widget)
{
    // clang-format off
    static const char* const kinds[] = {
        "QAbstractScrollArea", "QAbstractSpinBox", "QComboBox", "QLineEdit", "QTabBar", "QToolBox",
        "QSplitter", "QMenuBar", "QToolBar", "QStatusBar", "QDockWidget", "QAbstractButton",
        "QCalendarWidget", "QDialogButtonBox", "QLabel", "QMenu", "QAbstractSlider", "QProgressBar",
        "QTabWidget", "QStackedWidget", "QMainWindow"};
    // clang-format on
    for (const char* kind : kinds)
        if (widget->inherits(kind))
            return true;
    return false;
}

// Moves every child placed by hand so that its distance from the right edge becomes its former
// distance from the left edge, on all levels. Children under a layout are mirrored by the layout.
void mirrorChildren(QWidget* parent)
{
    // Containers whose pages are designed content although the container places them itself.
    if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
        for (int i = 0; i < tabs->count(); ++i)
            mirrorChildren(tabs->widget(i));
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        for (int i = 0; i < stack->count(); ++i)
            mirrorChildren(stack->widget(i));
        return;
    }
    if (auto* main = qobject_cast<QMainWindow*>(parent)) {
        if (main->centralWidget())
            mirrorChildren(main->centralWidget());
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
        if (scroll->widget())
            mirrorChildren(scroll->widget());
        return;
    }
    if (placesOwnChildren(parent))
        return;
    const bool placedByHand = parent->layout() == nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        if (placedByHand)
            child->move(parent->width() - child->x() - child->width(), child->y());
        mirrorChildren(child);
    }
}

} // namespace

Tx11Form::Tx11Form(QObject* owner, const QString& name)
    : QObject(checkedWindow(owner, name)), m_window(static_cast<QWidget*>(parent()))
{
    setObjectName(name);
    m_language = m_window->testAttribute(Qt::WA_SetLayoutDirection) && m_window->isRightToLeft();
    // Set explicitly, the window keeps this direction whatever the application's until SetLang.
    m_window->setLayoutDirection(m_language ? Qt::RightToLeft : Qt::LeftToRight);
    (m_language ? m_captionA : m_captionE) = m_window->windowTitle();
    m_window->installEventFilter(this);
}

Tx11Form::~Tx11Form()
{
    m_window->removeEventFilter(this);
    savePlacement();
}

void Tx11Form::setCaption_a(const QString& caption)
{
    m_captionA = caption;
    if (m_language)
        m_window->setWindowTitle(caption);
}

void Tx11Form::setCaption_e(const QString& caption)
{
    m_captionE = caption;
    if (!m_language)
        m_window->setWindowTitle(caption);
}

void Tx11Form::setOptions(TxFormOptions options)
{
    m_options = options;
    m_window->setAttribute(Qt::WA_DeleteOnClose, options.testFlag(FoAutoFree));
}

void Tx11Form::Loaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    BiMenuItems.ResolveMenuItems(m_window);
    SetLang(IsRightToLeft());
    // A window built in the language in force changes nothing above, yet shows its pairs.
    showTitleAndMenus();
}

void Tx11Form::SetLang(bool arabic)
{
    if (!m_loaded || m_langLocked)
        return;
    if (arabic == m_language || arabic == m_window->isRightToLeft())
        return;
    // Hidden while it is rebuilt, the window is not seen half mirrored. Hiding would end a modal
    // dialog's exec(), so such a window only stops painting.
    const bool active = m_window->isActiveWindow();
    const bool onScreen = m_window->isVisible() && !m_showing;
    const bool hide = onScreen && !m_window->isModal();
    m_changingLanguage = true;
    if (hide)
        m_window->hide();
    else if (onScreen)
        m_window->setUpdatesEnabled(false);

    m_language = arabic;
    m_window->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    showTitleAndMenus();
    mirrorChildren(m_window);

    if (hide)
        m_window->show();
    else if (onScreen)
        m_window->setUpdatesEnabled(true);
    m_changingLanguage = false;
    if (active)
        Q_EMIT OnLangChange(this);
}

void Tx11Form::showTitleAndMenus()
{
    m_window->setWindowTitle(m_language ? m_captionA : m_captionE);
    BiMenuItems.UpdateAllMenus(m_language);
}

QString Tx11Form::settingsSection() const
{
    const QString windowName = m_window->objectName().isEmpty()
                                   ? QString::fromLatin1(m_window->metaObject()->className())
                                   : m_window->objectName();
    return windowName + u'.' + objectName();
}

void Tx11Form::AdjustFormPos()
{
    // Kept for saving: by the time the window is destroyed its class name is no longer its own.
    m_section = settingsSection();
    const QString& section = m_section;
    QRect place = m_window->geometry();
    if (m_options.testFlag(FoSaveSize)) {
        const int width = int(ReadIntSetting(section, u"Width"_s, m_window->minimumWidth()));
        const int height = int(ReadIntSetting(section, u"Height"_s, m_window->minimumHeight()));
        place.setSize({width > 0 ? width : place.width(), height > 0 ? height : place.height()});
    }
    if (m_options.testFlag(FoSavePosition))
        place.moveTopLeft(
            {int(ReadIntSetting(section, u"Left"_s, 0)), int(ReadIntSetting(section, u"Top"_s, 0))});
    if (m_options.testFlag(FoAutoCenter) || place.topLeft() == QPoint(0, 0)) {
        const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect();
        place.moveTopLeft(
            {free.x() + (free.width() - place.width()) / 2, free.y() + (free.height() - place.height()) / 3});
    }
    m_window->setGeometry(place);
    if (m_options.testFlag(FoSaveSize) && ReadBoolSetting(section, u"Maximized"_s, false))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    m_placed = true;
}

void Tx11Form::savePlacement() const
{
    // A window that never showed has no place of its own; saving its defaults would lose the last one.
    if (!m_placed || !(m_options & (FoSavePosition | FoSaveSize)))
        return;
    const bool maximized = m_window->isMaximized();
    const QRect place = maximized ? m_window->normalGeometry() : m_window->geometry();
    const QString& section = m_section;
    if (m_options.testFlag(FoSavePosition)) {
        SaveSetting(section, u"Left"_s, qint64(place.x()));
        SaveSetting(section, u"Top"_s, qint64(place.y()));
    }
    if (m_options.testFlag(FoSaveSize)) {
        SaveSetting(section, u"Width"_s, qint64(place.width()));
        SaveSetting(section, u"Height"_s, qint64(place.height()));
        SaveSetting(section, u"Maximized"_s, maximized);
    }
}

void Tx11Form::firstShown()
{
    m_firstStart = false;
    if (!m_loaded) {
        m_showing = true;
        Loaded();
        m_showing = false;
    }
    AdjustFormPos();
    bool cancel = false;
    Q_EMIT BeforeOpen(m_window, cancel);
    if (cancel) {
        QMetaObject::invokeMethod(
            m_window, [window = m_window] { window->close(); }, Qt::QueuedConnection);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    m_opened = true;
}

bool Tx11Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_changingLanguage)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (m_firstStart)
            firstShown();
        break;
    case QEvent::Close: {
        bool cancel = false;
        Q_EMIT BeforeClose(m_window, cancel);
        if (cancel) {
            event->ignore();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
