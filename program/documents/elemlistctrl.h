#pragma once
// CElemListCtrl: what the work view's lists of the selected element's own objects (its attached
// files, its reports) share: the element and tree view they show, their columns and tint, the
// rows without an object (standard rows) first when sorting, find next over the shown columns,
// and the shortcut's mark on an object shared by every element of the kind. What a row is, and
// the commands on it, are the subclass's.

#include "platform/ui/wnd.h"
#include "program/workview/complistctrl.h"

#include <optional>
#include <utility>
#include <vector>

class QCollator;

class CElemListCtrl : public CComListCtrl, public CWnd {
public:
    // The columns, the profile entries of their widths and order, and the list's background.
    struct Layout {
        std::span<const ColumnDescriptor> columns;
        QString widthsEntry, orderEntry;
        QColor background;
    };

    CElemListCtrl(QWidget* parent, const Layout& layout, long noView);
    ~CElemListCtrl() override;

    long m_view; // the tree's view command
    long m_element = 0; // the element shown, 0 a kind's root
    // The element kind of the view.
    long Kind() const;

    void OnViewNotify(long code, const CUpdateHint* hint) override;
    virtual void Reload() = 0;
    void SortItems() override;
    void OnOpen() { OpenSelected(); }
    void OnReload() { Reload(); }
    // The subclass's commands, then those every list carries.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override
    {
        return CWnd::OnCmdMsg(nID, nCode, pExtra) || ListCmdMsg(nID, nCode, pExtra);
    }

    // The picture with the shortcut's mark over it: an object of every element of the kind.
    static QIcon WithSharedMark(const QIcon& icon);

protected:
    // A new element chosen in the tree, before the list reloads.
    virtual void OnSelect(const CUpdateHint& hint) {}
    // Forgets the objects the list holds (its rows are emptied by the caller).
    virtual void ClearElems() = 0;
    // How the objects of two rows compare by the column (<0, 0, >0); nothing when either row's
    // object is not known.
    virtual std::optional<int> CompareElems(quint32 a, quint32 b, int column, const QCollator& collator) const = 0;
    // The texts of the row's object that find next searches, by column; empty when the row shows
    // no object.
    virtual std::vector<std::pair<int, QString>> SearchedTexts(quint32 key) const = 0;
    int FindItemByText(int row, const QString& text) override;
    int GetFirstColumnWidth() override { return 22; }
};
