/*
 * Presents the engine's rows as a flat list model. rows_ caches the row count and changes only
 * inside a model reset when the list emits rowsRebuilt. As a result, views see a count that
 * matches their last reset even after the list has changed.
 */
#include "contacts/ContactListModel.h"

#include "base/Cp1251.h"

namespace kestrava {

tContactListModel::tContactListModel(tContactList& list, QObject* parent) : QAbstractListModel(parent), list_(list)
{
    rows_ = list_.RowCount();
    // The reset wraps the new count, so attached views drop their indexes and selection first.
    connect(&list_, &tContactList::rowsRebuilt, this, [this] {
        beginResetModel();
        rows_ = list_.RowCount();
        endResetModel();
    });
}

int tContactListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, which keeps the model flat.
    return parent.isValid() ? 0 : rows_;
}

QString tContactListModel::RowText(int row) const
{
    const tContactTable& table = list_.Table();
    // Bounds are checked against the live list rather than rows_, so a stale row returns an empty
    // string.
    if (row < 0 || row >= list_.RowCount()) return {};
    const int entry = table.ListRows[size_t(row)];
    if (IsGroupRow(entry))
        return GroupOfRow(entry) < int(table.GroupTable.size()) ? FromCp1251(table.GroupDisplayName(GroupOfRow(entry)))
                                                                : QString();
    return entry < table.ContactCount() ? FromCp1251(table.DisplayName(entry)) : QString();
}

QVariant tContactListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return RowText(index.row());
}

Qt::ItemFlags tContactListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace kestrava
