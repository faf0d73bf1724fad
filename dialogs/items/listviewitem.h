#pragma once
// The list-view item: rows and columns that the dialog's script fills, sorts, searches and
// reads back while the dialog runs. The design settings (view, colours, headings, label
// editing, sorting by the headers, grid lines, image lists and their mask colour) are stored.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"
#include "platform/ui/imagelist.h"

#include <QPointer>

#include <map>

class QDialog;
class QTreeWidget;

class CDlgList : public CDialogItem {
    DECLARE_SERIAL(CDlgList)
public:
    CDlgList();
    static const DialogKindInfo& kindInfo();

    // List-view styles kept in the record.
    static constexpr DWORD LVS_TYPEMASK_ = 0x3;
    static constexpr DWORD LVS_SINGLESEL_ = 0x4;
    static constexpr DWORD LVS_SHOWSELALWAYS_ = 0x8;
    static constexpr DWORD LVS_SHAREIMAGELISTS_ = 0x40;
    static constexpr DWORD LVS_EDITLABELS_ = 0x200;
    static constexpr DWORD LVS_NOCOLUMNHEADER_ = 0x4000;
    static constexpr DWORD LVS_NOSORTHEADER_ = 0x8000;

    IDispatch* m_pImageHolder = nullptr;
    COLORREF m_clrMask = 0xFF00FF;
    CImageList m_imlSmall;
    CImageList m_imlBig;
    DWORD m_dwListExStyle = 0; // bit 0: grid lines
    COLORREF m_clrBack = COLORREF(-1);
    COLORREF m_clrText = 0;
    std::map<int, QString> m_mapCaptions;
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;

    void Serialize(CArchive& ar) override;
    void OnFinalRelease() override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    void OnDetachWindow() override;
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    QString GetTypeName() const override { return QStringLiteral("DlgListView"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    LONG GetMaskColor() { return LONG(m_clrMask); }
    void SetMaskColor(LONG color);
    LONG GetCount();
    LONG GetSelectedItem();
    void SetSelectedItem(LONG item);
    bool GetLabelEdit() { return HasStyle(LVS_EDITLABELS_); }
    void SetLabelEdit(bool on);
    bool GetDisplayHeadings() { return !HasStyle(LVS_NOCOLUMNHEADER_); }
    void SetDisplayHeadings(bool on);
    bool GetSortEnabled() { return !HasStyle(LVS_NOSORTHEADER_); }
    void SetSortEnabled(bool on);
    bool GetDisplayGrid();
    void SetDisplayGrid(bool on);
    LONG GetColumns();
    void Clear();
    LONG InsertColumn(LONG column, const QString& caption, const COleVariant& format, const COleVariant& width);
    LONG InsertItem(const QString& text, const COleVariant& image, const COleVariant& item);
    void DeleteItem(LONG item);
    void SortItems(LONG column, bool descend);
    void ShowFind(const QString& text, const COleVariant& flags);
    void DeleteColumn(LONG column);
    LONG GetColumnWidth(LONG column);
    void SetColumnWidth(LONG column, LONG width);
    QString GetItemText(LONG item);
    void SetItemText(LONG item, const QString& text);
    QString GetSubItemText(LONG item, const COleVariant& subItem);
    void SetSubItemText(LONG item, const COleVariant& subItem, const QString& text);
    LONG GetItemParam(LONG item);
    void SetItemParam(LONG item, LONG value);
    LONG GetItemImage(LONG item);
    void SetItemImage(LONG item, LONG image);
    void Refresh();
    LONG GetView();
    void SetView(LONG view);
    IDispatch* GetImageListSmall() { return imageHolder(m_imlSmall); }
    void SetImageListSmall(IDispatch* picture) { setImages(m_imlSmall, picture); }
    IDispatch* GetImageListBig() { return imageHolder(m_imlBig); }
    void SetImageListBig(IDispatch* picture) { setImages(m_imlBig, picture); }
    LONG GetBackColor();
    void SetBackColor(LONG color);
    LONG GetForeColor();
    void SetForeColor(LONG color);
    void SetSysImageList();

    // Sorts the rows by the current sort column and order: exact comparison of the texts.
    void Sort();
    // A header click: the same column alternates ascending and descending, a new one ascends.
    void OnColumnClick(int column);
    // Searches from the selected row on for a row with `text` in any column; message 48002
    // when none is found (the selected row itself is never found).
    bool FindNext(const QString& text, bool down, bool matchCase);

protected:
    ~CDlgList() override;

private:
    QTreeWidget* list() const;
    void checkItem(LONG item) const;
    void rebuildCaptions();
    void selectRow(int row);
    IDispatch* imageHolder(const CImageList& list);
    void setImages(CImageList& list, IDispatch* picture);
    void applyColors();
    const CImageList& smallImages() const;
    // Shows the rows as View asks: the report itself, or the icon, small-icon or list
    // arrangement laid over it.
    void applyView(int view);

public:
    // The picture of a row's image (from 0) in the small or the normal image list; null when
    // the list has no such image.
    QIcon RowIcon(int image, bool normal) const;

private:
    bool m_bSysImages = false; // the application's element images, while running
    // The header columns the script inserted; the window keeps one column for the rows' texts
    // while there is none.
    int m_nColumns = 0;
    QPointer<QDialog> m_pFindDlg;
};
