#pragma once

#include <QString>

// Where the reading of files puts its temporary folders: one folder per server process below one
// common folder of the system's temporary space. A process that was killed cannot remove what it
// left there; the next server to start does, for every process that is gone.

// This process's folder (made when missing). Empty when it cannot be made.
QString TextWorkFolder();

// Removes the folders of processes that no longer run (call before the first reading). Returns how
// many were removed.
int ClearStaleTextWorkFolders();

// A template for QTemporaryDir below this process's folder ("…/XXXXXX"); the system's temporary
// folder's own template when this process's folder cannot be made.
QString TextWorkTemplate();
