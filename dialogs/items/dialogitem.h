#pragma once
// CDialogItem: what every control of a user dialog shares. An item is stored in the dialog's
// file (its common record), is the automation object behind the common members that scripts
// see on every control, and while the dialog runs owns one Qt widget (its window). Without a
// window the item is in design mode: properties read and write the stored fields and mark the
// document modified; with one they act on the window.

#include "base/script/scriptitem.h"
#include "dialogs/dialogids.h"
#include "platform/core/olevariant.h"

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

class CDialogDoc;
class CArchive;
class CPropertyList;
class QColor;
class QFont;
class QPainter;
class QRect;
class QWidget;
struct DialogBaseUnits;

// A rectangle in dialog units with exclusive right and bottom edges.
struct DlgRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    void normalize();
    void offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool contains(const DlgRect& r) const;
    bool operator==(const DlgRect&) const = default;
};

// The kinds of items, as the files number them.
enum DialogItemKind {
    kindLabel = 1,
    kindEdit,
    kindButton,
    kindCheck,
    kindRadio,
    kindGroupBox,
    kindListBox,
    kindComboBox,
    kindFrame,
    kindPicture,
    kindListView,
    kindTree,
    kindDate,
    kindGrid,
    kindMeter,
    kindSelector,
    kindTab,
    kindActiveX,
};

class CDialogItem : public CScriptItem {
    DECLARE_SERIAL(CDialogItem)
public:
    CDialogItem();

    int m_nCtrlId = 0;
    GUID m_guid{};
    QWidget* m_hWnd = nullptr;
    CDialogDoc* m_pDoc = nullptr;
    int m_nKind = -1;
    DlgRect m_rect;
    QString m_strCaption;
    QString m_strName;
    QString m_strTag;
    QString m_strToolTip;
    QString m_strDataSource;
    QString m_strDataSourceCheck;
    QString m_strParentTab;
    int m_nTabIndex = 0;
    QString m_strFormat;
    WORD m_nDataType = VT_BSTR;
    int m_nReserved = -1;
    DWORD m_dwStyle = WS_CHILD_ | WS_VISIBLE_ | WS_TABSTOP_;
    DWORD m_dwExStyle = 0;
    DWORD m_dwItemFlags = 0;

    void Serialize(CArchive& ar) override;
    HRESULT GetTypeLib(LCID lcid, ITypeLib** lib) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // ---- the operations the kinds override ----
    virtual void CopyFrom(const CDialogItem& source);
    virtual CDialogItem* Clone() const { return nullptr; }
    // Makes the item's window on `parent` at its rectangle; null when the kind has none.
    virtual QWidget* CreateControl(QWidget* parent);
    void SetControlFont(const QFont& font);
    virtual void OnDetachWindow() {}
    // A notification of the item's window; true when handled.
    virtual bool OnControlCommand(WORD code)
    {
        (void)code;
        return false;
    }
    virtual QString GetTypeName() const { return QStringLiteral("Control"); }
    QString GetDisplayName() const;
    virtual void ClearExclusiveFlag(int which) { (void)which; }
    virtual DWORD GetDesignFlags() const { return 0; }
    virtual void DoClick() {}
    virtual QSize GetMinSize() const { return {5, 5}; }
    // A container is hit in the designer only within these widths inside its edges (dialog
    // units); inside them a press reaches the items it holds.
    virtual QMargins GetBorderBand() const { return {5, 5, 5, 5}; }
    // -1 for a dimension that is not fixed.
    virtual QSize GetFixedSize() const { return {-1, -1}; }
    virtual DWORD GetResizeHandles() const { return 0x1FF; }
    virtual void PrepareForPaste();
    virtual void OnRectChanged() {}
    virtual void PrepareTestRun() {}
    virtual void SetTestSource(CDialogItem* source) { (void)source; }
    virtual void OnBeforeTestRun() {}
    virtual void OnAfterTestRun() {}
    virtual QString GetPageKey() const { return QString(); }
    // Before a run's windows are made: a container shows the items of its first page only.
    virtual void ApplyInitialPages() {}
    // A designer command of the item's own (page commands and the like); true when handled.
    virtual bool OnDesignCommand(UINT id)
    {
        (void)id;
        return false;
    }
    virtual bool IsDesignCommandEnabled(UINT id) const
    {
        (void)id;
        return false;
    }
    // Re-evaluates DataSource; false stops the dialog's recalculation.
    virtual bool Recalc() { return true; }
    virtual void OnDelete() {}
    // Command 33282: write the item's value back to its data (the delayed binding).
    virtual void OnCommit() {}
    // Takes what was typed in the item before a button's click uses it; false when the item
    // refuses it (a date that is no date), having said why.
    virtual bool CommitTyped() { return true; }
    // The window class the platform would give this kind ("" for a kind that makes its own).
    QString GetWindowClass() const;

    // ---- designing ----
    // Draws the item into the designer at `pixels`: by default a picture of the control the
    // kind makes, or the outline and the caption for a kind without one.
    virtual void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const;
    // The designer's picture of a kind that shows no content before it runs (list views and
    // trees): a sunken box in `back` with the item's Name in `ink` at its top left.
    void DrawNamedBox(QPainter& painter, const QRect& pixels, const QFont& font, const QColor& back,
                      const QColor& ink) const;
    // What the item's designer picture depends on besides its record (a scrolled header row).
    virtual QByteArray GetDesignPictureState() const { return {}; }
    // The sub-menu of the designer's context menu for a click at a point (dialog units).
    virtual int GetContextMenuIndex(QPoint point) const
    {
        (void)point;
        return 1;
    }
    // Whether in-place editing may start at the point; a kind may refuse and act instead.
    virtual bool CanEditInPlaceAt(QPoint point)
    {
        (void)point;
        return true;
    }
    // The in-place editor's rectangle in pixels, given the item's own.
    virtual QRect GetInPlaceRect(const QRect& pixels, int lineHeight) const;
    // The text in-place editing starts with and what it commits: the caption of a kind whose
    // caption is edited in place, nothing for the others.
    virtual QString GetInPlaceText() const;
    virtual void SetInPlaceText(const QString& text);
    virtual QColor GetBackColor() const;
    // A click of the select tool on the item (a tab strip switches its page).
    virtual void OnDesignClick(QPoint point) { (void)point; }
    // The size of the item's content in pixels for the font; empty when the kind has none.
    virtual QSize CalcContentSize(const QFont& font) const;
    // Fits the rectangle to the content (kinds with DF_SIZE_TO_CONTENT); true when it changed.
    bool SizeToContent(const QFont& font, const DialogBaseUnits& units);
    // The align and same-size commands (36002-36008) against the reference rectangle; sets
    // `changed` when the rectangle changed, never clears it.
    void Align(UINT command, const DlgRect& reference, bool& changed);
    // Fills the designer's property list with the item's properties.
    virtual void EnumProperties(CPropertyList* list);
    // A hosted-control item takes the control the user chose; false when it cannot be made.
    virtual bool SetControlClass(const GUID& clsid)
    {
        (void)clsid;
        return false;
    }

    // ---- shared operations ----
    bool IsRunning() const { return m_hWnd != nullptr; }
    void MarkModified();
    QString GetCaption() const;
    void SetCaption(const QString& text);
    DlgRect GetRunRect() const;
    void SetRectFromDesigner(DlgRect rect, int hit);
    void ApplySizeConstraints();
    void EnforceMinSize(DlgRect& rect) const;
    void MoveTo(QPoint point);
    void SnapToGrid(DlgRect& rect, int hit) const;
    static int AlignToStep(int value, int step);
    void SetShownOnPage(bool shown);
    QString GetItemContext() const;
    QString GetCheckContext() const;
    // The text of a value: shown (display) or for editing.
    static QString FormatValue(const VARIANT& value, const QString& pattern, bool forEditing);
    void ReleaseItem();
    // Runs the binding from the item back to the data: with DataSource empty, fires `changed`;
    // else assigns InternalBoundValue (`bound`, which holds `value` meanwhile) to DataSource and
    // fires OnBound (`boundEvent`), recalculating the dialog unless a handler locks it.
    void BindBack(const VARIANT& value, VARIANT& bound, DISPID changed, DISPID boundEvent);
    // Evaluates DataSource into `value`; false on a script error.
    bool EvaluateDataSource(COleVariant& value);
    // The item a widget belongs to, or null.
    static CDialogItem* FromWidget(QObject* widget);
    // Tells the dialog that the item's window reports `code` (WM_COMMAND to the parent window).
    void Notify(WORD code);
    // The window's style bits the item keeps in its record, read from the window while running.
    bool HasStyle(DWORD bits) const { return (m_dwStyle & bits) == bits; }
    // Design-only setters refuse while the dialog runs.
    void RequireDesign(WORD code = DLG_E_RUNTIME_SET) const;

    // ---- common members of every item ----
    QString GetName() { return m_strName; }
    void SetName(const QString& name);
    IDispatch* GetParent();
    LONG GetLeft() { return LONG((IsRunning() ? GetRunRect() : m_rect).left); }
    void SetLeft(LONG v) { setEdge(0, int(v)); }
    LONG GetTop() { return LONG((IsRunning() ? GetRunRect() : m_rect).top); }
    void SetTop(LONG v) { setEdge(1, int(v)); }
    LONG GetWidth() { return LONG((IsRunning() ? GetRunRect() : m_rect).width()); }
    void SetWidth(LONG v) { setEdge(2, int(v)); }
    LONG GetHeight() { return LONG((IsRunning() ? GetRunRect() : m_rect).height()); }
    void SetHeight(LONG v) { setEdge(3, int(v)); }
    bool GetVisible();
    void SetVisible(bool visible);
    bool GetEnabled();
    void SetEnabled(bool enabled);
    QString GetTag() { return m_strTag; }
    void SetTag(const QString& tag);
    bool GetTabStop();
    void SetTabStop(bool on);
    QString GetToolTip() { return m_strToolTip; }
    void SetToolTip(const QString& text);
    LONG GetTabIndex() { return m_nTabIndex + 1; }
    void SetTabIndex(LONG index);
    QString GetTypeNameMember() { return GetTypeName(); }
    QString GetParentTab() { return m_strParentTab; }
    void SetParentTab(const QString& key);
    LONG GetSnap() { return LONG((m_dwItemFlags & IF_SNAP_MASK) >> 4); }
    void SetSnap(LONG value);
    void SetFocus();

    // Members several kinds put into their own maps.
    QString GetDataSource() { return m_strDataSource; }
    void SetDataSource(const QString& text);
    QString GetDataSourceCheck() { return m_strDataSourceCheck; }
    void SetDataSourceCheck(const QString& text);
    bool GetEnterAsTab() { return (m_dwItemFlags & IF_ENTER_AS_TAB) != 0; }
    void SetEnterAsTab(bool on);
    LONG GetAlignment();
    void RecalcMember() { Recalc(); }
    QString GetCaptionMember() { return GetCaption(); }
    void SetCaptionMember(const QString& text) { SetCaption(text); }

protected:
    ~CDialogItem() override = default;
    // Sets or clears style bits of the record, marking modified when they change.
    void setStyleBits(DWORD bits, bool on);
    // Tags a kind's new widget as this item's window, places it at the item's rectangle and
    // gives it the record's visibility, state and tab stop.
    QWidget* PlaceControl(QWidget* w);
    // Reads and drops `count` reserved ints, or writes them as 0.
    static void SerializeReserved(CArchive& ar, int count);

private:
    void setEdge(int which, int value);
};

// Shared type information of the item kinds.
const DispatchMap& DialogControlMap();

// A copy of an item of kind T: a new object of the kind with the whole state of `self`.
template <class T>
CDialogItem* CloneItem(const T& self)
{
    auto* copy = new T;
    copy->CopyFrom(self);
    return copy;
}

// The GUID a kind gives for selector 0 (interface), 1 (class) or 2 (events).
inline void KindGuid(CScriptDocument::GuidType kind, GUID& guid, const IID& iface, const CLSID& cls, const IID& events)
{
    guid = kind == CScriptDocument::guidDispatch ? iface : kind == CScriptDocument::guidClass ? cls : events;
}
