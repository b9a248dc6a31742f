#pragma once

#include "TxBiMenuItems.h"
#include "TxBiStrings.h"

#include <QObject>
#include <QStringList>

class QWidget;

// The component every window owns exactly once (as a child QObject of the window). It lays the
// window out in the language in force, mirroring it from the language it was built in, with its
// title pair, its menu caption pairs and, through the direction change, the pairs of its bilingual
// controls; it keeps the window's numbered messages; it places the window when first shown and
// remembers its place and size in the settings file when destroyed.
//
// A window that did not choose a direction before creating its component counts as built in
// English (left-to-right); a window built in Arabic sets right-to-left first. The component should
// be created before the controls, so that they are built in that direction too.
class Tx11Form final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption_a READ Caption_a WRITE setCaption_a)
    Q_PROPERTY(QString Caption_e READ Caption_e WRITE setCaption_e)
    Q_PROPERTY(bool Language READ Language WRITE SetLang)
    Q_PROPERTY(bool LangLocked READ LangLocked WRITE setLangLocked)
    Q_PROPERTY(TxFormOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(QStringList Strings READ Strings WRITE setStrings)

public:
    // Bits in the order of the full option set; data refresh and the unsaved-edit guard on closing
    // are not used by any window and not built.
    enum TxFormOption
    {
        FoAutoCenter = 0x01,   // centre on every placement
        FoSavePosition = 0x02, // restore and save "Left" and "Top"
        FoSaveSize = 0x04,     // restore and save "Width", "Height" and "Maximized"
        FoAutoFree = 0x20,     // the window is deleted when closed
    };
    Q_DECLARE_FLAGS(TxFormOptions, TxFormOption)
    Q_FLAG(TxFormOptions)

    // Refuses (through RaiseError) an owner that is not a window and a window that has a component
    // already; both are faults of the window's code.
    explicit Tx11Form(QObject* owner, const QString& name = QStringLiteral("Fx"));
    ~Tx11Form() override;

    QWidget* window() const { return m_window; }

    QString Caption_a() const { return m_captionA; }
    QString Caption_e() const { return m_captionE; }
    void setCaption_a(const QString& caption);
    void setCaption_e(const QString& caption);
    // True when the window is laid out in Arabic.
    bool Language() const { return m_language; }
    bool LangLocked() const { return m_langLocked; }
    void setLangLocked(bool locked) { m_langLocked = locked; }
    TxFormOptions Options() const { return m_options; }
    void setOptions(TxFormOptions options);
    // Free texts kept with the window; the component does nothing with them.
    QStringList Strings() const { return m_strings; }
    void setStrings(const QStringList& strings) { m_strings = strings; }

    TxBiStrings BiStrings;
    TxBiMenuItems BiMenuItems;
    // The window's message of that number by the pair rule; an unknown number abandons the
    // operation through RaiseError.
    QString GetBiMsg(qint32 id) const { return BiStrings.GetItem(id); }

    // Ends the window's building: binds the menu caption records and lays the window out in the
    // language in force. Runs by itself when the window is first shown; a window calls it at the
    // end of its constructor to be laid out before that.
    void Loaded();
    bool isLoaded() const { return m_loaded; }
    // Lays the window out in Arabic (true) or English. Does nothing before Loaded(), when locked,
    // or when the window is in that language already.
    void SetLang(bool arabic);
    // Places the window from the settings and the options.
    void AdjustFormPos();
    // "<window name>.<component name>" (the window's class name when it has no name), the settings
    // section of the window's place and size.
    QString settingsSection() const;
    // True once the window has been shown and BeforeOpen did not cancel.
    bool isOpened() const { return m_opened; }

Q_SIGNALS:
    // On the window's first showing, after its placement; setting cancel closes the window again.
    void BeforeOpen(QWidget* sender, bool& cancel);
    // When the window is asked to close; setting cancel keeps it open.
    void BeforeClose(QWidget* sender, bool& cancel);
    // After the window, being the active window, changed language.
    void OnLangChange(Tx11Form* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstShown();
    void showTitleAndMenus();
    void savePlacement() const;

    QWidget* m_window;
    QString m_section;
    QString m_captionA;
    QString m_captionE;
    QStringList m_strings;
    TxFormOptions m_options = FoAutoCenter;
    bool m_language = false;
    bool m_langLocked = false;
    bool m_loaded = false;
    bool m_firstStart = true;
    bool m_opened = false;
    bool m_placed = false;
    bool m_showing = false;          // inside the first show event: the window is not on screen yet
    bool m_changingLanguage = false; // the window's own hiding and showing are no events to us
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Tx11Form::TxFormOptions)
