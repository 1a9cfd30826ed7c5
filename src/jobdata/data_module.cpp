/*
 * Holds the program's one data module and points its local SQL connections at folders taken from
 * the viewer state. Each repoint first closes the connection, then goes through PointConnection.
 * PointConnection clears the registered passwords before pointing and registers kTablePassword
 * after. ConnectMachineData does the same for a dbMach the caller owns and records the folder in
 * MachineTempPath, under a BusyCursor.
 */
#include "jobdata/data_module.h"

#include <QCursor>
#include <QGuiApplication>

#include <memory>

#include "jobdata/busy_cursor.h"
#include "platform/files/files.h"
#include "settings/viewer_state.h"

TdatMod* datMod = nullptr;

void PointConnection(localsql::Connection& connection, const QString& folder) {
    localsql::clearPasswords();
    connection.point(folder);
    localsql::registerPassword(kTablePassword);
}

TdatMod::TdatMod() {
    DataModuleCreate();
}

void TdatMod::DataModuleCreate() {
    dbJob.close();
    dbMeas.close();
    Folder = viewerState().JobDataPath;
    // An empty JobDataPath leaves the relative folders Meas/ and Data/, which nothing queries.
    const QString base = Folder.isEmpty() ? QString() : files::AddPathDelimiter(Folder);
    PointConnection(dbMeas, base + QStringLiteral("Meas/"));
    PointConnection(dbJob, base + QStringLiteral("Data/"));
}

void ConnectMachineData(localsql::Connection& dbMach, const QString& folder) {
    BusyCursor wait;
    dbMach.close();
    viewerState().MachineTempPath = folder;
    const QString base = folder.isEmpty() ? QString() : files::AddPathDelimiter(folder);
    PointConnection(dbMach, base + QStringLiteral("Data/"));
}

TdatMod* CreateDataModule() {
    // The function-local unique_ptr owns the module until the program ends; datMod only mirrors
    // it, so datMod becomes non-null on the first call and later calls return that same object.
    static std::unique_ptr<TdatMod> instance;
    if (!instance) {
        instance = std::make_unique<TdatMod>();
        datMod = instance.get();
    }
    return datMod;
}
