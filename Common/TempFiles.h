#pragma once

#include <QString>

// The client's temporary files live in its "Temp" folder (CurrentProgramPaths().TempPath), which
// is emptied at every start.

// The path "<Temp>/Temp<n>.Temp" for the smallest n that names no existing file. The folder is
// created when missing; the file is not.
QString GetTempFileName();
// Deletes every entry of the "Temp" folder that can be deleted; failures are ignored.
void ClearTempFiles();
