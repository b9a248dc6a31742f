#pragma once

#include "DocumentStorage.h"

class Tx11AdoConnection;

// Run when a server starts, before it serves: removes the files of uploads that a stopped or
// killed server was receiving and never committed, found through the journal of uploads in flight
// (a file whose version row was committed stays). Throws DbError or StorageError.
DocumentStorage::UnfinishedUploads RemoveUnfinishedUploads(Tx11AdoConnection& connection);
