/*
 * Holds the selected row and merges rebuild or repaint requests into one queued call per
 * event-loop turn. RebuildContactList does the actual build, guarded against reentry.
 */
#include "contacts/ContactList.h"

#include "app/ErrorLog.h"

namespace kestrava {

tContactList::tContactList(tContactTable& table, tErrorLog* errorLog, QObject* parent)
    : QObject(parent), table_(table), errorLog_(errorLog)
{
}

void tContactList::RebuildContactList()
{
    // This guards against a signal handler asking for a rebuild while one is running.
    if (rebuilding_) return;
    rebuilding_ = true;
    rebuildPending_ = false;
    try {
        BuildContactRows(table_);
        ++rebuilds_;
    } catch (...) {
        // A failed build is logged with code 2; the signals are still emitted and the selection is
        // still clamped.
        if (errorLog_) errorLog_->ErrorLog(2);
    }
    // The selection is clamped to the new rows; with no rows it becomes -1.
    if (selectedRow_ >= RowCount()) selectedRow_ = RowCount() - 1;
    rebuilding_ = false;
    emit rowsRebuilt();
    emit selectionChanged(selectedRow_);
}

void tContactList::RequestRebuild()
{
    rebuildPending_ = true;
    RequestRepaint();
}

void tContactList::RequestRepaint()
{
    // Only one queued RunMerged is posted per turn, however many requests arrive.
    if (mergePosted_) return;
    mergePosted_ = true;
    QMetaObject::invokeMethod(this, &tContactList::RunMerged, Qt::QueuedConnection);
}

void tContactList::RunMerged()
{
    // The flag is cleared first, so a request made during the rebuild posts a fresh call.
    mergePosted_ = false;
    if (rebuildPending_)
        RebuildContactList();
    else
        emit repaintRequested();
}

void tContactList::SelectRow(int row)
{
    // Any row below -1 or at or beyond RowCount becomes -1.
    if (row < -1 || row >= RowCount()) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    emit selectionChanged(row);
}

int32_t tContactList::SelectedUid() const
{
    const tListTarget target = SelectedTarget();
    return target.IsContact() ? target.uid : 0;
}

bool tContactList::SelectTarget(const tListTarget& target)
{
    const int row = RowOfTarget(table_, target);
    if (row < 0) return false;
    SelectRow(row);
    return true;
}

}  // namespace kestrava
