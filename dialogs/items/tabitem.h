#pragma once
// The tab strip: a row of page headers over a framed body. It holds no items itself: an item
// belongs to a page through its ParentTab key "Name:page", and the strip shows the items of
// the current page and hides the others (in the designer by a flag, while running by showing
// and hiding their windows).

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"
#include "platform/ui/imagelist.h"

#include <QRect>

#include <vector>

class QTabWidget;

struct CDlgTabPage {
    QString m_strText;
    QString m_strText2; // kept with the page, used by nothing else
    int m_nImage = -1;
    // The header as the designer last laid it out: in pixels from the strip's top left corner,
    // and in dialog units of the dialog; empty for a header scrolled out of sight.
    mutable QRect m_rectPixels;
    mutable DlgRect m_rectDlu;
};

class CDlgTab : public CDialogItem {
    DECLARE_SERIAL(CDlgTab)
public:
    CDlgTab();
    static const DialogKindInfo& kindInfo();

    static constexpr UINT ID_TAB_ADD_PAGE = 36122;
    static constexpr UINT ID_TAB_DELETE_PAGE = 36123;

    std::vector<CDlgTabPage> m_pages;
    int m_nCurPage = 0;
    COLORREF m_clrImageMask = 0xFF00FF;
    CImageList m_imageList;
    int m_nFirstTab = 0;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    QString GetTypeName() const override { return QStringLiteral("DlgTabStrip"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    DWORD GetDesignFlags() const override { return DF_INPLACE_CAPTION | DF_CONTAINER; }
    QSize GetMinSize() const override { return {12, 12}; }
    QString GetPageKey() const override;
    void ApplyInitialPages() override;
    void OnDelete() override;
    bool OnDesignCommand(UINT id) override;
    bool IsDesignCommandEnabled(UINT id) const override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;

    // ---- designer (tabdesign.cpp) ----
    QMargins GetBorderBand() const override { return {5, 12, 5, 5}; }
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    QByteArray GetDesignPictureState() const override;
    void OnDesignClick(QPoint point) override;
    bool CanEditInPlaceAt(QPoint point) override;
    int GetContextMenuIndex(QPoint point) const override;
    QString GetInPlaceText() const override;
    QRect GetInPlaceRect(const QRect& pixels, int lineHeight) const override;
    void SetInPlaceText(const QString& text) override;
    void OnRectChanged() override { m_bLayoutValid = false; }
    // Lays the page headers out in a row from m_nFirstTab on, with the font of the dialog;
    // only when the layout is out of date (it is a cache, hence const).
    void LayoutHeaders(const QFont& font) const;
    bool HasScrollArrows() const { return m_bScrollArrows; }
    const DlgRect& LeftArrow() const { return m_rectLeftArrow; }
    const DlgRect& RightArrow() const { return m_rectRightArrow; }

    // The key that binds items to page `page` (from 0).
    QString PageKey(int page) const { return QStringLiteral("%1:%2").arg(m_strName).arg(page + 1); }
    // The designer's current page becomes `page`: the items of the old page hide, the new show.
    void SelectDesignPage(int page);
    void AddPage();
    void DeleteCurrentPage();

    LONG GetSelectedItem();
    void SetSelectedItem(LONG item);
    LONG GetCount();
    QString GetItemText(LONG item);
    void SetItemText(LONG item, const QString& text);

protected:
    ~CDlgTab() override = default;

private:
    QTabWidget* tabs() const;
    // Running: shows and enables, or hides and disables, the windows bound to `page`.
    void showRunPage(int page, bool shown);
    void setDesignPageHidden(bool hidden);
    void redrawViews();
    int m_nShownTab = -1; // the page whose windows are shown while running
    // The header layout of the designer.
    void layoutWithDocumentFont() const;
    void invalidateLayout() { m_bLayoutValid = false; }
    mutable bool m_bLayoutValid = false;
    mutable bool m_bScrollArrows = false;
    mutable DlgRect m_rectLeftArrow;
    mutable DlgRect m_rectRightArrow;
    mutable QRect m_rectLeftArrowPixels; // from the strip's top left corner
    mutable QRect m_rectRightArrowPixels;
};
