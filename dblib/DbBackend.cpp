/*
 * Chooses the engine's backend by kind, and every kind other than SQLite yields PostgreSQL.
 */
#include "DbBackend.h"

std::unique_ptr<DbBackend> MakeSqliteBackend();
std::unique_ptr<DbBackend> MakePgBackend();

std::unique_ptr<DbBackend> MakeBackend(DbBackendKind kind)
{
    return kind == DbBackendKind::SQLite ? MakeSqliteBackend() : MakePgBackend();
}
