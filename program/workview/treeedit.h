#pragma once
// CTreeEditDelegate: the element tree's in-place editor of item names. It offers the element's
// name (not its label) to edit, at most 260 characters, and hands the end of the edit to the tree
// once the editor has closed.

#include <QStyledItemDelegate>

#include <memory>

class CComTreeView;
class QTreeWidgetItem;

class CTreeEditDelegate : public QStyledItemDelegate {
public:
    explicit CTreeEditDelegate(CComTreeView* tree);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    // The tree changes its items after the editor has let go of them.
    void finish(QTreeWidgetItem* item, std::shared_ptr<QString> text) const;

    CComTreeView* m_tree;
    mutable QTreeWidgetItem* m_editing = nullptr;
};
