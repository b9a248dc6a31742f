#include "TdocAdmin.h"

// The folder, document and metadata methods that this server does not offer yet. Each answers
// its failure value with a clear reason, so clients see a refusal rather than a broken call.

qint32 TdocAdmin::FolderAdd(qint32, const QString&, const QString&, qint32)
{
    return notAvailable(0);
}

bool TdocAdmin::FolderEdit(qint32, const QString&, const QString&, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::FolderMove(qint32, qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::FolderDelete(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::FolderLock(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::FolderUnlock(qint32, qint32)
{
    return notAvailable(false);
}

QString TdocAdmin::FolderFullPath(qint32, const QString&)
{
    return notAvailable(QString());
}

QString TdocAdmin::FolderChildren(qint32)
{
    return notAvailable(QString());
}

QString TdocAdmin::FolderTotalDocSize(qint32, qint32)
{
    return notAvailable(QString());
}

QString TdocAdmin::FolderAllTotalDocSize(qint32, qint32)
{
    return notAvailable(QString());
}

bool TdocAdmin::DocExists(qint32, QString&, qint32&, QString&, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DocDelete(qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DocUndoCheckout(qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DocMove(qint32, qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DocLock(qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DocUnLock(qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::GetDocKeywords(qint32, QString&, qint32)
{
    return notAvailable(false);
}

QString TdocAdmin::GetNextClassField_ID(qint32, qint32, bool&)
{
    return notAvailable(QString());
}

bool TdocAdmin::GetFolderDocProp(qint32, qint32, qint32, qint32&, QString&, qint32&, QString&, qint32&, QString&, QString&, QString&, QString&)
{
    return notAvailable(false);
}

bool TdocAdmin::GetFolderProp(qint32, qint32, QString&, qint32&, QString&, QString&, QString&)
{
    return notAvailable(false);
}

bool TdocAdmin::UpdateDocKeywords(qint32, qint32, const QString&, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::UpdateFolderDocProp(qint32, qint32, const QString&, const QString&, const QString&, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::AddDocRelationShip(qint32, qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::ISDocRelated(qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DeleteRelatedDoc(qint32, qint32, qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::UpdateClassFieldsData(qint32, qint32, const QString&, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::GetClassFieldsData(qint32, qint32, QString&)
{
    return notAvailable(false);
}

bool TdocAdmin::CanDeleteClass(qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::CanDeleteClassField(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DeleteClass(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::CanDeleteCustomField(qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DeleteCustomField(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::CanDeleteVlaueLists(qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::DeleteVlaueLists(qint32, qint32)
{
    return notAvailable(false);
}

bool TdocAdmin::GetList(qint32, QString&)
{
    return notAvailable(false);
}

bool TdocAdmin::AddCalssFieldsToDocListView(const QString&, const QString&, QString&)
{
    return notAvailable(false);
}
