#pragma once
#include "contacts/ContactList.h"

#include <QAbstractListModel>

namespace kestrava {

// The rows of the engine's contact list as a model: one item per row, its
// text the display name. It follows the list's rebuilds; between two of them
// a row it no longer has draws as an empty row.
class tContactListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit tContactListModel(tContactList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a row shows: the group's or the contact's display name.
    QString RowText(int row) const;

private:
    tContactList& list_;
    int rows_ = 0;
};

}  // namespace kestrava
