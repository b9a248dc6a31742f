/*
 * Builds and runs the new-archive dialog. The first page gathers the name, storage folder,
 * administrators group and first login of a new archive. The second page picks an existing
 * database from a list that is filled from the chosen server when needed, and the server box below
 * serves both pages. On Ok the tick on the second page picks the path: createArchive validates the
 * request and creates the archive, while chooseExisting opens the database and checks that it is
 * an archive. Either one writes the connection to the settings file before the dialog accepts.
 */
#include "TArchiveNew.h"

#include "Abortable.h"
#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "Messages.h"
#include "ServerConfig.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11EditButton.h"
#include "Tx11Form.h"
#include "Tx11GroupBox.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"
#include "Tx11TabSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first entry of the server list; localServer compares the server text against it without
// regard to case.
const QString kLocalServer = u"(local)"_s;
// The database list scan and the file name of a new local archive both use this suffix, so the
// files made are the files later listed.
const QString kArchiveFileSuffix = u".vxdb"_s;

// Every password field the dialog makes hides what is typed in it.
QLineEdit* passwordEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

Tx11Panel* headingPanel(const QString& arabic, const QString& english, QWidget* parent)
{
    auto* heading = new Tx11Panel(arabic, english, parent);
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setMinimumHeight(36);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

// Shows the busy pointer while it lives.
class BusyCursor final
{
public:
    // Because the destructor restores the pointer, it comes back on every way out of the scope,
    // early returns and exceptions included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

TArchiveNew::TArchiveNew(QString programFolder, QWidget* parent)
    : QDialog(parent), m_programFolder(std::move(programFolder))
{
    setObjectName(u"TArchiveNew"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"أرشيف جديد"_s);
    m_form->setCaption_e(u"New Archive"_s);
    m_form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition);

    m_pages = new QTabWidget(this);
    auto* newPage = new Tx11TabSheet(u"أرشيف جديد"_s, u"New Archive"_s, m_pages);
    newPage->setObjectName(u"tabNew"_s);
    auto* existingPage = new Tx11TabSheet(u"أرشيف موجود"_s, u"Existing Archive"_s, m_pages);
    existingPage->setObjectName(u"tabExisting"_s);

    // The new archive.
    m_edtArchiveName = new QLineEdit(u"MyArchive"_s, newPage);
    m_edtArchiveName->setObjectName(u"edtArchiveName"_s);
    m_edtStoragePath = new Tx11EditButton(newPage);
    m_edtStoragePath->setObjectName(u"edtStoragePath"_s);
    // The default storage folder is MyArchive inside the documents folder, so a default local
    // archive file lands in the documents folder, where FillDatabaseList looks.
    m_edtStoragePath->setText(
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"MyArchive"_s));
    m_edtStoragePath->setMinimumWidth(300);
    connect(m_edtStoragePath, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pickFolder(); }));
    m_edtGroup = new QLineEdit(u"Administrators الإدارة"_s, newPage);
    m_edtGroup->setObjectName(u"edtGroup"_s);
    auto* login = new Tx11GroupBox(u" دخول المستخدم "_s, u" User login "_s, newPage);
    m_edtUserName = new QLineEdit(u"Admin"_s, login);
    m_edtUserName->setObjectName(u"edtUserName"_s);
    m_edtPassword = passwordEdit(login);
    m_edtPassword->setObjectName(u"edtPassword"_s);
    m_edtConfirm = passwordEdit(login);
    m_edtConfirm->setObjectName(u"edtConfirm"_s);
    auto* loginFields = new QFormLayout(login);
    loginFields->addRow(new Tx11Label(u"اسم المستخدم"_s, u"User name"_s, login), m_edtUserName);
    loginFields->addRow(new Tx11Label(u"كلمة المرور"_s, u"Password"_s, login), m_edtPassword);
    loginFields->addRow(new Tx11Label(u"مرة أخرى للتأكد"_s, u"Confirm password"_s, login), m_edtConfirm);

    auto* newFields = new QFormLayout;
    newFields->addRow(new Tx11Label(u"اسم الأرشيف"_s, u"Archive name"_s, newPage), m_edtArchiveName);
    newFields->addRow(new Tx11Label(u"مسار التخزين"_s, u"Storage path"_s, newPage), m_edtStoragePath);
    newFields->addRow(new Tx11Label(u"مجموعة مديرالنظام"_s, u"Admin. group"_s, newPage), m_edtGroup);
    auto* newLayout = new QVBoxLayout(newPage);
    newLayout->addWidget(headingPanel(u"إنشاء أرشيف جديد"_s, u"Create new archive"_s, newPage));
    newLayout->addLayout(newFields);
    newLayout->addWidget(login);
    newLayout->addStretch();

    // An existing archive.
    m_chkExisting = new Tx11CheckBox(u"اختر قاعدة بيانات"_s, u"Choose Existed Database"_s, existingPage);
    m_chkExisting->setObjectName(u"chkExisting"_s);
    m_cmbDatabase = new QComboBox(existingPage);
    m_cmbDatabase->setObjectName(u"cmbDatabase"_s);
    m_cmbDatabase->setEditable(true);
    m_cmbDatabase->setMinimumWidth(300);
    // Stays disabled until the box above it is ticked.
    m_cmbDatabase->setEnabled(false);
    connect(m_chkExisting, &QCheckBox::toggled, this, AbortableSlot([this] {
                m_cmbDatabase->setEnabled(m_chkExisting->isChecked());
                // The list is filled only when the box is ticked while the list is empty: on the
                // first tick, or on a later tick after a change of server has cleared it.
                if (m_chkExisting->isChecked() && m_cmbDatabase->count() == 0)
                    FillDatabaseList();
            }));
    auto* existingFields = new QFormLayout;
    existingFields->addRow(m_chkExisting);
    existingFields->addRow(new Tx11Label(u"اسم قاعدة البيانات"_s, u"Database Name"_s, existingPage),
                           m_cmbDatabase);
    auto* existingLayout = new QVBoxLayout(existingPage);
    existingLayout->addLayout(existingFields);
    existingLayout->addStretch();

    // The database server, for both.
    auto* server = new Tx11GroupBox(u"SQL Server"_s, u"SQL Server"_s, this);
    m_cmbServer = new QComboBox(server);
    m_cmbServer->setObjectName(u"cmbServer"_s);
    m_cmbServer->setEditable(true);
    m_cmbServer->addItem(kLocalServer);
    // A list filled for one server does not hold the databases of another.
    connect(m_cmbServer, &QComboBox::currentTextChanged, this, [this] { m_cmbDatabase->clear(); });
    m_edtServerUser = new QLineEdit(server);
    m_edtServerUser->setObjectName(u"edtServerUser"_s);
    m_edtServerPassword = passwordEdit(server);
    m_edtServerPassword->setObjectName(u"edtServerPassword"_s);
    auto* serverFields = new QFormLayout(server);
    serverFields->addRow(new Tx11Label(u"اسم الخادم"_s, u"Server name"_s, server), m_cmbServer);
    serverFields->addRow(new Tx11Label(u"اسم المستخدم"_s, u"User name"_s, server), m_edtServerUser);
    serverFields->addRow(new Tx11Label(u"كلمة المرور"_s, u"Password"_s, server), m_edtServerPassword);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    m_btnCancel = okCancel.cancel;
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { okClicked(); }));
    QHBoxLayout* buttons = okCancel.row;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(server);
    layout->addLayout(buttons);
    m_form->Loaded();
}

// Blank text, or "(local)" in any case, after trimming, both mean the local SQLite server; any
// other text names a PostgreSQL server.
bool TArchiveNew::localServer() const
{
    const QString name = m_cmbServer->currentText().trimmed();
    return name.isEmpty() || name.compare(kLocalServer, Qt::CaseInsensitive) == 0;
}

ConnectionParams TArchiveNew::connectionFor(const QString& name) const
{
    ConnectionParams p;
    if (localServer()) {
        p.backend = DbBackendKind::SQLite;
        // An empty name stays empty instead of turning into the working folder's path; a relative
        // name is made absolute against the working folder.
        p.database = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
        return p;
    }
    p.backend = DbBackendKind::PostgreSQL;
    const QString server = m_cmbServer->currentText().trimmed();
    // Only the text after the last colon is tried as a port, and only when that colon is not the
    // first character. For "dbhost:5433" the host is "dbhost" and the port is 5433. For "dbhost"
    // or "dbhost:abc" the whole text is the host and the port is 0.
    const qsizetype colon = server.lastIndexOf(u':');
    bool numeric = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&numeric) : 0;
    p.host = numeric ? server.left(colon) : server;
    p.port = numeric ? port : 0;
    p.database = name;
    p.user = m_edtServerUser->text();
    p.password = m_edtServerPassword->text();
    return p;
}

void TArchiveNew::FillDatabaseList()
{
    // The busy pointer stays up for the whole folder scan or server query, and it goes away on the
    // early returns as well.
    BusyCursor busy;
    QStringList names;
    if (localServer()) {
        // Archive files lie where new ones are made: beside the storage folders, most often in
        // the documents folder, or in the program's own folder.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Each folder's files come sorted by name. cleanPath makes the spellings of the two
        // folders match, so removeDuplicates can drop the second copy when both folders are the
        // same place.
        for (const QString& folder : {documents, m_programFolder}) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList({u"*"_s + kArchiveFileSuffix}, QDir::Files, QDir::Name))
                names << QDir::cleanPath(dir.filePath(file));
        }
        names.removeDuplicates();
    } else {
        // A PostgreSQL connection needs a database to open, so the listing runs on the postgres
        // database with the login from the server box.
        Tx11AdoConnection connection(connectionFor(u"postgres"_s));
        if (!connection.Open()) {
            ShowError(connection.ErrorMessage());
            // On failure the list keeps its old entries; it is cleared only once a full new list
            // is ready.
            return;
        }
        try {
            const DbResult r = connection.query(
                u"SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname"_s);
            for (const auto& row : r.rows)
                names << row.value(0).toString();
        } catch (const DbError& e) {
            ShowError(e.message());
            return;
        }
    }
    m_cmbDatabase->clear();
    m_cmbDatabase->addItems(names);
}

void TArchiveNew::pickFolder()
{
    // An empty result means the picker was cancelled, and then the path stays as it was.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_edtStoragePath->text());
    if (!folder.isEmpty())
        m_edtStoragePath->setText(QDir::toNativeSeparators(folder));
}

void TArchiveNew::okClicked()
{
    // The tick on the second page decides which path runs; the dialog closes only when that path
    // returns true, and otherwise it stays open with its message shown.
    if (m_chkExisting->isChecked() ? chooseExisting() : createArchive())
        accept();
}

bool TArchiveNew::createArchive()
{
    NewArchiveRequest request;
    request.archiveName = m_edtArchiveName->text();
    // A blank path stays empty so that ValidateNewArchive sees it as blank, instead of receiving
    // the working folder made absolute.
    request.storagePath = m_edtStoragePath->text().trimmed().isEmpty()
                              ? QString()
                              : QFileInfo(m_edtStoragePath->text().trimmed()).absoluteFilePath();
    request.groupName = m_edtGroup->text();
    request.userName = m_edtUserName->text();
    request.password = m_edtPassword->text();
    request.confirmPassword = m_edtConfirm->text();
    request.backupPath = QDir(m_programFolder).filePath(u"BackUp/"_s);
    // A non-zero code names the first problem found and indexes offending, so it has to lie
    // between 1 and 7; slot 0 is not used because 0 means valid. All of these fields are on the
    // first page, which is shown before the focus moves.
    if (const int message = ValidateNewArchive(request)) {
        QWidget* const offending[] = {nullptr,       m_edtArchiveName, m_edtStoragePath, m_edtGroup,
                                      m_edtUserName, m_edtPassword,    m_edtConfirm,     m_edtStoragePath};
        m_pages->setCurrentIndex(0);
        ShowMsg(NewArchiveMessage(message));
        offending[message]->setFocus();
        return false;
    }

    // A local archive file goes in the parent of the storage folder. With storage path
    // "/data/Docs/MyArchive" and name " Sales ", the file is "/data/Docs/Sales.vxdb". On
    // PostgreSQL the trimmed name is the database name.
    const ConnectionParams database =
        localServer() ? connectionFor(QFileInfo(request.storagePath).absolutePath() + u'/' +
                                      request.archiveName.trimmed() + kArchiveFileSuffix)
                      : connectionFor(request.archiveName.trimmed());
    Tx11AdoConnection connection;
    QString failure;
    {
        // The busy pointer ends with this block, before any error is shown.
        BusyCursor busy;
        failure = CreateNewArchive(connection, database, request);
    }
    if (!failure.isEmpty()) {
        ShowError(failure);
        return false;
    }
    // The settings file is written only after the archive exists, and m_database is set only when
    // both steps succeed.
    if (!ServerConfig::writeConnection(database)) {
        ShowError(BiStr(u"تعذر حفظ ملف الإعدادات."_s, u"The settings file could not be written."_s));
        return false;
    }
    m_database = database;
    ShowMsg(NewArchiveMessage(8));
    return true;
}

bool TArchiveNew::chooseExisting()
{
    const QString name = m_cmbDatabase->currentText().trimmed();
    if (name.isEmpty()) {
        // The database name is on the second page, so that page is brought forward before the
        // focus moves to it.
        m_pages->setCurrentIndex(1);
        ShowMsg(NewArchiveMessage(1));
        m_cmbDatabase->setFocus();
        return false;
    }
    const ConnectionParams database = connectionFor(name);
    // Opening an SQLite file that is not there would make an empty one.
    if (database.backend == DbBackendKind::SQLite && !QFileInfo(database.database).isFile()) {
        ShowError(BiStr(u"لا يوجد ملف قاعدة بيانات "_s, u"There is no database file "_s) + database.database);
        return false;
    }
    // The opened connection is checked next: CheckIsArchive returns the reason the database is not
    // an archive, or empty text when it is one.
    Tx11AdoConnection connection(database);
    {
        BusyCursor busy;
        if (!connection.Open()) {
            ShowError(connection.ErrorMessage());
            return false;
        }
    }
    if (const QString notArchive = CheckIsArchive(connection); !notArchive.isEmpty()) {
        ShowMsg(notArchive);
        return false;
    }
    // As with a new archive, m_database is set only after the settings file holds the choice.
    if (!ServerConfig::writeConnection(database)) {
        ShowError(BiStr(u"تعذر حفظ ملف الإعدادات."_s, u"The settings file could not be written."_s));
        return false;
    }
    m_database = database;
    ShowMsg(NewArchiveMessage(9));
    return true;
}
