#pragma once

#include "SetupDataRec.h"

#include <QVariant>

#include <vector>

class Tx11AdoConnection;

// One row of the Settings table as the server knows it.
struct SettingDef
{
    int id;
    QString name;
    QVariant defaultValue;
};

// Setting ids the server reads and writes by number.
enum SettingId : int
{
    SettingVersion = 1,
    SettingStoragePath = 2,
    SettingDoBackup = 3,
    SettingBackupPath = 4,
    SettingBackupCount = 5,
    SettingBackupLastDate = 6,
    SettingLastBarcodeDocSerial = 112, // the label printer's last serial, apart from the backup count
};

// The settings that fill TSetupDataRec, in order, with their defaults; the backup folder defaults
// to programFolder followed by "BackUp/".
std::vector<SettingDef> ServerSettings(const QString& programFolder);

// Reads every server setting, creating missing rows with their names and defaults; a null or
// empty value reads as the default. Errors end the loading early, keeping what was read.
TSetupDataRec LoadSetupData(Tx11AdoConnection& connection, const QString& programFolder);
// Writes the settings the options dialog edits (3, 4, 5 and 100 to 111) in one transaction.
// False (with the connection's ErrorMessage) when that fails.
bool SaveSetupData(Tx11AdoConnection& connection, const TSetupDataRec& setup);
