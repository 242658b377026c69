#pragma once
#include <QDialog>

class QFileSystemModel;
class QTreeView;

namespace kestrava {

// The link button's browser: folders and files under a root, one of which
// the user picks.
class TSelectResourceDialog : public QDialog {
    Q_OBJECT

public:
    TSelectResourceDialog(const QString& caption, const QString& root, QWidget* parent = nullptr);

    // The path picked; empty when none was.
    QString Chosen() const;
    QTreeView* Tree() const { return tree_; }

private:
    QFileSystemModel* model_;
    QTreeView* tree_;
};

// The folder the browser starts at: the configured public resource when it
// names a folder here (backslashes read as slashes), else the home folder.
QString ResourceRoot(const QString& publicResource);

}  // namespace kestrava
