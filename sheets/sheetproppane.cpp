// The view's side of the main window's property pane: the pane shows the book or the current
// page, or the selected user button while the buttons are designed; its object list offers the
// book and every page (or that button alone), a page chosen there becomes the current
// one and a property edited there is written to its object. The script editor's object list is
// filled the same way, with the names its scripts use. The view's command 33257 shows or hides
// the pane itself, which belongs to the main window.
#include "base/foundation/messages.h"
#include "base/properties/propertylist.h"
#include "base/properties/singleproperty.h"
#include "base/properties/typeprops.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatchmap.h"
#include "platform/ui/cmdtarget.h"
#include "sheets/barbutton.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetview.h"
#include "sheets/userbuttons.h"
#include "base/foundation/commandids.h"

#include <QComboBox>

namespace {

CCmdTarget* asTarget(CSheetDoc* doc)
{
    return static_cast<CCmdTarget*>(doc);
}
CCmdTarget* asTarget(CSheetPage* page)
{
    return static_cast<CCmdTarget*>(page);
}

} // namespace

CCmdTarget* CSheetView::PaneSubject() const
{
    CSheetDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    if (m_bBookInPane)
        return asTarget(doc);
    if (m_bButtonDesign) {
        const CUserButton* selected = doc->m_buttonBar.GetSelectedButton();
        if (!selected) {
            m_pPaneButton.reset();
            return nullptr;
        }
        // The new object is made before the old one goes, so the pane never takes one for the other.
        if (!m_pPaneButton || m_pPaneButton->Id() != selected->id)
            m_pPaneButton = std::make_unique<CBarButton>(doc, selected->id);
        return m_pPaneButton.get();
    }
    CSheetPage* page = doc->GetCurrentPage();
    return page ? asTarget(page) : nullptr;
}

QString CSheetView::PaneObjectName(CCmdTarget* object, bool scriptNames) const
{
    CSheetDoc* doc = GetDocument();
    if (m_pPaneButton && object == m_pPaneButton.get())
        return m_pPaneButton->GetControlName();
    if (object == asTarget(doc))
        return scriptNames ? QStringLiteral("ShtBook") : QStringLiteral("[ShtBook]");
    for (CSheetPage* page : doc->m_pages)
        if (object == asTarget(page))
            return scriptNames ? page->m_strName : QStringLiteral("%1 [Page]").arg(page->m_strName);
    return QString();
}

void CSheetView::FillPaneList(CCmdTarget* object, CPropertyList* list) const
{
    if (!list)
        return;
    list->ResetContent();
    ComPtr<ITypeInfo> info;
    const DispatchMap& map = object == asTarget(GetDocument())                ? CSheetDoc::dispatchMap()
                             : m_pPaneButton && object == m_pPaneButton.get() ? CBarButton::dispatchMap()
                                                                              : CSheetPage::dispatchMap();
    if (object && SUCCEEDED(map.GetTypeInfo(&info)))
        extEnumPropertiesList(info.get(), list);
    list->CalcNamePartWidth();
}

LRESULT CSheetView::OnPaneRefresh(QComboBox* combo, CPropertyList* list)
{
    CCmdTarget* subject = PaneSubject();
    const qulonglong shown = combo && combo->currentIndex() >= 0 ? combo->currentData().toULongLong() : 0;
    if (combo && list && (shown != qulonglong(subject) || !subject)) {
        combo->clear();
        if (subject) {
            combo->addItem(PaneObjectName(subject, false), qulonglong(subject));
            combo->setCurrentIndex(0);
        }
        FillPaneList(subject, list);
    }
    extRefreshProperties(subject, list);
    return 1;
}

void CSheetView::OnPaneChanged(CSingleProperty* row)
{
    CCmdTarget* subject = PaneSubject();
    if (!subject || !row)
        return;
    extSetProperty(subject, row);
    GetDocument()->UpdateAllViews(nullptr, kHintRedraw);
}

LRESULT CSheetView::OnPaneFill(QComboBox* combo, bool scriptNames)
{
    CSheetDoc* doc = GetDocument();
    if (!combo || !doc)
        return 1;
    const QVariant before = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    combo->clear();
    // While the user buttons are designed the pane offers the selected one alone.
    if (!scriptNames && m_bButtonDesign) {
        if (CCmdTarget* button = PaneSubject()) {
            combo->addItem(PaneObjectName(button, false), qulonglong(button));
            combo->setCurrentIndex(0);
        }
        return 1;
    }
    combo->addItem(PaneObjectName(asTarget(doc), scriptNames), qulonglong(asTarget(doc)));
    for (CSheetPage* page : doc->m_pages)
        combo->addItem(PaneObjectName(asTarget(page), scriptNames), qulonglong(asTarget(page)));
    if (before.isValid())
        combo->setCurrentIndex(combo->findData(before));
    return 1;
}

LRESULT CSheetView::OnPaneSelect(CCmdTarget* object, CPropertyList* list)
{
    CSheetDoc* doc = GetDocument();
    if (!doc || !object)
        return 0;
    if (m_pPaneButton && object == m_pPaneButton.get()) {
        FillPaneList(object, list);
        return 0;
    }
    if (object == asTarget(doc)) {
        m_bBookInPane = true;
        FillPaneList(object, list);
        return 0;
    }
    for (size_t i = 0; i < doc->m_pages.size(); ++i) {
        if (object != asTarget(doc->m_pages[i]))
            continue;
        m_bBookInPane = false;
        m_hoverCell = QPoint(-1, -1);
        doc->SetCurrentPage(int(i));
        FillPaneList(object, list);
        return 1;
    }
    return 0;
}

BOOL CSheetView::OnPropertyPaneCommand(UINT nID, int nCode, void* pExtra)
{
    if (nID != ID_PROPERTY_PANE)
        return FALSE;
    CWnd* main = AfxGetMainWnd();
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        ui->Enable(main != nullptr);
        ui->SetCheck(main && main->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE) ? 1 : 0);
        return TRUE;
    }
    if (nCode != CN_COMMAND || pExtra)
        return FALSE;
    if (main)
        main->SendMessage(WM_COMMAND, ID_PROPERTY_PANE);
    return TRUE;
}

bool CSheetView::OnPaneMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_PROPPANE_REFRESH:
        result = OnPaneRefresh(reinterpret_cast<QComboBox*>(wParam), reinterpret_cast<CPropertyList*>(lParam));
        return true;
    case WM_PROPERTY_CHANGED:
        OnPaneChanged(reinterpret_cast<CSingleProperty*>(lParam));
        result = 0;
        return true;
    case WM_PROPPANE_FILLOBJECTS: result = OnPaneFill(reinterpret_cast<QComboBox*>(wParam), lParam != 0); return true;
    case WM_PROPPANE_SELECTOBJECT:
        result = OnPaneSelect(reinterpret_cast<CCmdTarget*>(wParam), reinterpret_cast<CPropertyList*>(lParam));
        return true;
    default: return false;
    }
}
