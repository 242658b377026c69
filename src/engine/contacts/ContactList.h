#pragma once
#include "contacts/ContactRows.h"
#include "contacts/ContactTable.h"

#include <QObject>

namespace kestrava {

class tErrorLog;

// The rows of the contact list and its selected row, on the main thread. A
// view shows them and follows the signals; the engine changes them.
class tContactList : public QObject {
    Q_OBJECT

public:
    explicit tContactList(tContactTable& table, tErrorLog* errorLog = nullptr, QObject* parent = nullptr);

    tContactTable& Table() { return table_; }
    const tContactTable& Table() const { return table_; }
    const std::vector<int>& Rows() const { return table_.ListRows; }
    int RowCount() const { return int(table_.ListRows.size()); }

    // Builds the rows now; the selected row keeps its number (within the
    // rows). A rebuild asked for while one runs is refused.
    void RebuildContactList();

    // Many received lines in one burst ask for the list again and again: the
    // requests of one event-loop turn are merged into one rebuild (or into one
    // repaint when none of them needs the rows rebuilt).
    void RequestRebuild();
    void RequestRepaint();
    bool RebuildPending() const { return rebuildPending_; }
    int Rebuilds() const { return rebuilds_; }

    int SelectedRow() const { return selectedRow_; }
    // -1 selects nothing; a row beyond the rows selects nothing either.
    void SelectRow(int row);
    tListTarget SelectedTarget() const { return TargetOfRow(table_, selectedRow_); }
    // The UID of the selected contact row, 0 when a group or nothing is.
    int32_t SelectedUid() const;
    // Selects the row that shows the target now; false (selection kept) when
    // it is not shown.
    bool SelectTarget(const tListTarget& target);

signals:
    void rowsRebuilt();
    void repaintRequested();
    void selectionChanged(int row);

private:
    void RunMerged();

    tContactTable& table_;
    tErrorLog* errorLog_;
    int selectedRow_ = -1;
    bool rebuilding_ = false;
    bool mergePosted_ = false;
    bool rebuildPending_ = false;
    int rebuilds_ = 0;
};

}  // namespace kestrava
