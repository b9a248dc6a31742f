#pragma once

#include "DocumentStorage.h"

class Tx11AdoConnection;

// Where the archive's rows say a stored file lies: the directory of the folder of the latest
// version row naming it (a move takes the file along), or an empty string when no row names it.
// Throws DbError or StorageError.
QString StoredFilePlace(Tx11AdoConnection& connection, const QString& storedName, qint32 crc);

// Makes the files of one journal entry agree with the committed rows (DocumentStorage::settleItems)
// inside a writing transaction, so that no other change of the rows or of the same files comes in
// between. Throws nothing; what could not be done is in the errors.
DocumentStorage::Settlement SettleJournalItems(Tx11AdoConnection& connection,
                                               const std::vector<DocumentStorage::JournalItem>& items);

// Run when a server starts, before it serves, and by `check --remove-strays`: settles the storage
// journal entries no running process holds, left by a stopped or killed server: the files of
// uploads that never committed are removed, a move is finished or undone and the files of a delete
// are removed or kept, each as the rows say. Throws DbError or StorageError.
DocumentStorage::Settlement SettleStorageJournal(Tx11AdoConnection& connection);
