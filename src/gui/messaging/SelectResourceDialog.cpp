/*
 * A file picker made of a file system model and a tree that shows only the name column, rooted at
 * a given folder; Chosen reads the tree's current item once the dialog is closed. ResourceRoot
 * chooses that starting folder from the configured setting.
 */
#include "messaging/SelectResourceDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kestrava {

TSelectResourceDialog::TSelectResourceDialog(const QString& caption, const QString& root, QWidget* parent)
    : QDialog(parent), model_(new QFileSystemModel(this)), tree_(new QTreeView(this))
{
    setWindowTitle(caption);
    resize(349, 331);
    // Folders and files both show, without the . and .. entries.
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model_->setRootPath(root);
    tree_->setModel(model_);
    // The tree's root index points at the same path the model watches, so the listing starts at
    // the root folder.
    tree_->setRootIndex(model_->index(root));
    // Every column after the first, the name, is hidden.
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Our own captions: the toolkit's are English without its translations.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double-clicking a file accepts at once; a folder's double-click is left to the tree.
        if (!model_->isDir(index)) accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
}

QString TSelectResourceDialog::Chosen() const
{
    const QModelIndex index = tree_->currentIndex();
    // With no current item the answer is empty; a folder that is current when OK is pressed is
    // answered too.
    return index.isValid() ? model_->filePath(index) : QString();
}

QString ResourceRoot(const QString& publicResource)
{
    QString path = publicResource;
    path.replace(u'\\', u'/');
    // A path that is not an existing folder falls back to the home folder; either answer is
    // absolute.
    if (!path.isEmpty() && QFileInfo(path).isDir()) return QDir(path).absolutePath();
    return QDir::homePath();
}

}  // namespace kestrava
