#pragma once
// The tree item: a tree of text nodes that the dialog's script fills and reads node by node
// while the dialog runs. Scripts see nodes as ids the item hands out; the design settings
// (label editing, check boxes, mask colour and an image list) are stored.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"
#include "platform/ui/imagelist.h"

#include <map>

class QTreeWidget;
class QTreeWidgetItem;

class CDlgTree : public CDialogItem {
    DECLARE_SERIAL(CDlgTree)
public:
    CDlgTree();
    static const DialogKindInfo& kindInfo();

    static constexpr DWORD TVS_EDITLABELS_ = 0x8;
    static constexpr DWORD TVS_CHECKBOXES_ = 0x100;

    COLORREF m_crMask = 0xFF00FF;
    CImageList m_imageList;
    IDispatch* m_pImageListObj = nullptr;
    std::map<LONG, QTreeWidgetItem*> m_itemById;
    std::map<QTreeWidgetItem*, LONG> m_idByItem;

    void Serialize(CArchive& ar) override;
    void OnFinalRelease() override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    void OnDetachWindow() override;
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    QString GetTypeName() const override { return QStringLiteral("DlgTree"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    LONG GetRoot();
    bool GetLabelEdit();
    void SetLabelEdit(bool on);
    LONG GetSelectedNode();
    void SetSelectedNode(LONG node);
    LONG GetMaskColor() { return LONG(m_crMask); }
    void SetMaskColor(LONG color);
    bool GetCheckBoxes();
    void SetCheckBoxes(bool on);
    LONG InsertNode(const QString& text, const COleVariant& image, const COleVariant& parent,
                    const COleVariant& insertAt);
    void ClearNodes();
    void DeleteNode(LONG node);
    void SetSysImageList();
    QString GetNodeText(LONG node);
    void SetNodeText(LONG node, const QString& text);
    bool GetNodeExpanded(LONG node);
    void SetNodeExpanded(LONG node, bool on);
    LONG GetChildNode(LONG node);
    LONG GetNodeParam(LONG node);
    void SetNodeParam(LONG node, LONG value);
    bool GetNodeHasChildren(LONG node);
    LONG GetNextSiblingNode(LONG node);
    LONG GetNodeImage(LONG node);
    void SetNodeImage(LONG node, LONG image);
    LONG GetNodeParent(LONG node);
    bool GetNodeChecked(LONG node);
    void SetNodeChecked(LONG node, bool on);
    IDispatch* GetImageList();
    void SetImageList(IDispatch* picture);

    // The id of a node of the window (0 for none).
    LONG IdOf(QTreeWidgetItem* item) const;

protected:
    ~CDlgTree() override;

private:
    QTreeWidget* tree() const;
    void requireWindow() const;
    QTreeWidgetItem* node(LONG id) const;
    LONG registerNode(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void clearMaps();
    void setImage(QTreeWidgetItem* item, int image);
    bool m_bSysImages = false;
    int m_nImageRole = 0;
};
