#pragma once

#include "ReportData.h"

class ClientSession;
struct TzSecUserInfo;

// The rows of the folder documents report: the "FolderDetails" provider's rows for one folder
// (and, when asked, its subfolders) that the user or the user's group holds a permission row on,
// in tree order, with the columns the report computes.
namespace FolderDetails {

// The provider's parameter: permission rows of the user and the group, the folder (or the folder
// and the ids in `children`), ordered by parent and folder code.
QString Criteria(const TzSecUserInfo& user, qint32 folderId, const QString& children);

// Rows into tree order: a folder's rows together, then its subfolders' in the order they were
// fetched (by folder code), depth first. Folders whose parent is not among the rows start a walk
// of their own after the first one, so that no row is lost.
ReportData TreeOrder(const ReportData& fetched);

// Adds DocSize (the size as text), DocStatus (locked, archived or checked out, in the language in
// force) and CurrentUser (the locking user of a locked document, else the storing user).
void AddComputedColumns(ReportData& rows);

// Fetches, orders and completes the rows. False with error set when the server refuses.
bool Fetch(ClientSession& session, qint32 folderId, bool subFolders, ReportData* rows, QString* error);

} // namespace FolderDetails
