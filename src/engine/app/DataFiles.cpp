/*
 * Gathers the workstation key file and every per-user file by kind, then keeps the names whose
 * check says not regular; the report writes one numbered error per kept name and returns their
 * count.
 */
#include "app/DataFiles.h"

#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "base/RegularFile.h"

namespace kestrava {

QStringList IrregularDataFiles(const tFolders& folders, int32_t uid)
{
    QStringList names{folders.MachineKeyFile()};
    // Steps through the kinds by their integer values, so it needs Registration to be the lowest
    // and TraceLog the highest value, with no gaps between them.
    for (int kind = int(tUserFileKind::Registration); kind <= int(tUserFileKind::TraceLog); ++kind)
        names.append(folders.UserFile(uid, tUserFileKind(kind)));
    QStringList irregular;
    for (const QString& name : names)
        if (CheckRegularFile(name) == tFileCheck::NotRegular) irregular.append(name);
    return irregular;
}

int ReportIrregularDataFiles(const tFolders& folders, int32_t uid, tErrorLog& log)
{
    const QStringList irregular = IrregularDataFiles(folders, uid);
    for (qsizetype i = 0; i < irregular.size(); ++i) log.ErrorLog(kErrorNotRegularFile);
    return int(irregular.size());
}

}  // namespace kestrava
