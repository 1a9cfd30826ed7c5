#pragma once
// The data module: the named connections every query of the viewer runs on.
//
//   dbJob   JobDataPath + "Data/"       the open job's row (views, export)
//   dbMeas  JobDataPath + "Meas/"       the open job's measurement table (views, export)
//   dbMach  MachineTempPath + "Data/"   the job dialog's job list (the dialog holds it)
//
// MachineTempPath and JobDataPath are fields of the viewer state.
//
// Pointing a connection closes every query still open on it, clears the registered table
// passwords and registers the one password of the press tables.

#include <QString>

#include "platform/localsql/connection.h"

class TdatMod {
public:
    TdatMod();

    localsql::Connection dbJob{"dbJob"};
    localsql::Connection dbMeas{"dbMeas"};

    // Folder the module last pointed dbJob and dbMeas at (JobDataPath at that moment).
    QString Folder;

    // Closes dbJob and dbMeas (and with them every query of the views) and points them at
    // the current JobDataPath + "Meas/" and + "Data/". Views and the export call it before
    // they query, so the connections follow the open job.
    void DataModuleCreate();
};

// Closes dbMach, sets viewerState().MachineTempPath := folder and points dbMach at folder +
// "Data/", with the hourglass cursor shown meanwhile (restored also when a step fails).
void ConnectMachineData(localsql::Connection& dbMach, const QString& folder);

// The one data module of the program; null until CreateDataModule ran.
extern TdatMod* datMod;

// Creates datMod at start (once; later calls keep the existing one) and returns it.
TdatMod* CreateDataModule();

// Password of the press tables.
inline constexpr const char* kTablePassword = "tamblex";

// Steps of pointing any connection: clear the passwords, point, register kTablePassword.
void PointConnection(localsql::Connection& connection, const QString& folder);
