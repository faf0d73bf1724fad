/*
 * Runs a list of pages as a tabbed dialog or as a wizard. DoModal builds the window with one empty
 * holder per page, and ActivatePage makes a page's own window inside its holder when the page is
 * first shown. Button clicks travel as WM_COMMAND through OnCmdMsg into OnButton, which asks the
 * pages and then calls EndDialog; Escape and the close box reach OnButton through the dialog's
 * overrides. The sheet holds plain page pointers and never deletes a page, so the pages must
 * outlive the run. m_active is the page shown, and m_switching marks index changes made by the
 * code itself.
 */
#include "platform/ui/propsheet.h"

#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/userwait.h"
#include "platform/ui/wintypes.h"

#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const char* kCtrlId = "zemCtrlId";
}

// Sends accept and reject through OnButton, so that Escape or the close box cannot end the dialog
// past the pages' checks. The dialog closes only through finish, which EndDialog calls once the
// pages have agreed.
class CSheetWidget : public QDialog {
public:
    CSheetWidget(CPropertySheet* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void reject() override { m_owner->OnButton(IDCANCEL); }
    void accept() override { m_owner->OnButton(IDOK); }
    void finish(int r) { QDialog::done(r); }
    CPropertySheet* m_owner;
};

// --- page -----------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate, nullptr), m_nIDCaption(nIDCaption)
{}

// The page's own string comes first, then the template in use, then a template loaded just for
// this. The last step matters because BuildWindow labels the tabs before the page windows are
// made.
QString CPropertyPage::GetCaption() const
{
    if (m_nIDCaption) {
        QString s = AfxLoadString(m_nIDCaption);
        if (!s.isEmpty())
            return s;
    }
    if (Template())
        return Template()->caption;
    auto t = SizingTemplate();
    return t ? t->caption : QString();
}

// Calling it again while the window exists does nothing and answers TRUE, so WM_INITDIALOG is sent
// once for each window made. The message is sent after the controls exist, since its handlers fill
// them.
BOOL CPropertyPage::CreatePage(QWidget* parent)
{
    if (m_hWnd)
        return TRUE;
    if (!CreateDialogWindow(parent, true))
        return FALSE;
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

// A template given in memory wins over the resource id. The resource is read and parsed anew at
// each call; nothing is kept here.
std::optional<DialogTemplate> CPropertyPage::SizingTemplate() const
{
    if (IndirectTemplate())
        return IndirectTemplate();
    return CResources::LoadDialog(m_nIDTemplate);
}

// The flag is kept even when the page has no sheet yet; with a sheet, the Apply button is worked
// out again from the flags of all its pages.
void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (m_pSheet)
        m_pSheet->UpdateApplyButton();
}

void CPropertyPage::CancelToClose()
{
    if (m_pSheet)
        m_pSheet->CancelToClose();
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

// Moves the controls' contents into the members. A FALSE from here keeps the user on this page,
// and it also stops OK and Apply, because ApplyPages asks the active page first.
BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

// The flag is cleared here, before ApplyPages refreshes the Apply button. An override that does
// not call this has to clear it itself, or Apply stays enabled after a successful apply.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    m_bModified = FALSE;
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

// --- sheet ----------------------------------------------------------------------------------

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(AfxLoadString(nIDCaption)), m_pParentWnd(pParentWnd), m_iSelectPage(iSelectPage)
{}

CPropertySheet::CPropertySheet(const QString& caption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(caption), m_pParentWnd(pParentWnd), m_iSelectPage(iSelectPage)
{}

// Covers a window still attached when the sheet object dies. The widget pointer is saved and
// detached before the delete, so the window is already unhooked from this object while it is torn
// down.
CPropertySheet::~CPropertySheet()
{
    if (m_hWnd) {
        QWidget* w = m_hWnd;
        Detach();
        delete w;
    }
}

// Tabs and holders are made in BuildWindow only, so pages have to be added before DoModal to be
// shown.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    m_pages.erase(m_pages.begin() + nPage);
}

// An index outside the list gives null. GetActivePage relies on this before the first activation,
// when m_active is still -1.
CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[size_t(nPage)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

// Answers -1 for a page that is not in the list; SetActivePage passes that on and then fails
// without changing the page.
int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (int k = 0; k < GetPageCount(); ++k)
        if (m_pages[size_t(k)] == pPage)
            return k;
    return -1;
}

void CPropertySheet::SetTitle(const QString& title)
{
    m_strCaption = title;
    if (m_hWnd)
        m_hWnd->setWindowTitle(title);
}

// findChild prefers the nearest child, so the sheet's own tab widget is found ahead of one that a
// page may contain.
QTabWidget* CPropertySheet::tabControl() const
{
    return m_hWnd ? m_hWnd->findChild<QTabWidget*>() : nullptr;
}

// Looks at direct children of the sheet only. A page may have push buttons with the same ids, and
// those lie deeper, inside the holders.
QPushButton* CPropertySheet::button(int id) const
{
    if (!m_hWnd)
        return nullptr;
    for (QPushButton* b : m_hWnd->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (b->property(kCtrlId).toInt() == id)
            return b;
    return nullptr;
}

void CPropertySheet::BuildWindow()
{
    // With no parent given, or one without a window, the main window becomes the owner; without
    // that either, the sheet has none.
    QWidget* parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent)
        if (CWnd* main = AfxGetMainWnd())
            parent = main->m_hWnd;
    auto* w = new CSheetWidget(this, parent);
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    w->setWindowTitle(m_strCaption);
    Attach(w);

    // The sheet is as large as the largest page's template; pages are made when first shown.
    QSize pageSize(0, 0);
    // Each template is measured in its own font, while the font and units left at the end, used
    // for margins and buttons, are those of the last page that has a template.
    for (CPropertyPage* p : m_pages) {
        p->m_pSheet = this;
        if (auto t = p->SizingTemplate()) {
            QFont font = AfxDialogFont(*t);
            m_units = AfxDialogBaseUnits(font);
            w->setFont(font);
            // Width and height grow separately: pages of 400x200 and 300x360 pixels give an area
            // of 400x360, which neither page fills alone.
            pageSize = pageSize.expandedTo(m_units.map(QRect(0, 0, t->cx, t->cy)).size());
        }
    }
    const int margin = m_units.toPixelsX(7);
    QWidget* body;
    // The holder keeps the page's place in the tabs or stack until the page window exists. Its
    // layout has no margins, so the page added later fills it completely.
    auto placeholder = [](QWidget* parentWidget) {
        auto* holder = new QWidget(parentWidget);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        return holder;
    };
    if (IsWizard()) {
        auto* stack = new QStackedWidget(w);
        for (size_t k = 0; k < m_pages.size(); ++k)
            stack->addWidget(placeholder(stack));
        stack->setGeometry(margin, margin, pageSize.width(), pageSize.height());
        body = stack;
    } else {
        auto* tabs = new QTabWidget(w);
        tabs->setProperty(kCtrlId, AFX_IDC_TAB_CONTROL);
        tabs->setUsesScrollButtons(true);
        for (CPropertyPage* p : m_pages)
            tabs->addTab(placeholder(tabs), p->GetCaption());
        // What the tab widget wants beyond its current page is the tab bar and border. With a
        // frame of 8x34, a page area of 400x300 needs a tab widget of 408x334.
        const QSize frame = tabs->sizeHint() - tabs->currentWidget()->sizeHint();
        const QSize tabSize = (pageSize + frame).expandedTo(tabs->minimumSizeHint());
        tabs->setGeometry(margin, margin, tabSize.width(), tabSize.height());
        // Connected after the tabs are added, because the first addTab already changes the current
        // index and would create a page too early. The signal comes when the tab has already
        // changed, so a refused switch is undone by going back to m_active, with m_switching set
        // to keep that step from activating a page again.
        QObject::connect(tabs, &QTabWidget::currentChanged, [this, tabs](int index) {
            if (m_switching)
                return;
            if (!ActivatePage(index)) {
                m_switching = true;
                tabs->setCurrentIndex(m_active);
                m_switching = false;
            }
        });
        body = tabs;
    }
    AfxRegisterWindow(body);

    struct ButtonDef {
        int id;
        UINT textId;
        const char* fallback;
        bool show;
    };
    const bool wizard = IsWizard();
    const bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
    // Buttons that start hidden are created all the same, so that a later call such as
    // SetWizardButtons can find and show them.
    std::vector<ButtonDef> buttons =
        wizard ? std::vector<ButtonDef>{{ID_WIZBACK, IDS_BTN_BACK, "< Back", true},
                                        {ID_WIZNEXT, IDS_BTN_NEXT, "Next >", true},
                                        {ID_WIZFINISH, IDS_BTN_FINISH, "Finish", false},
                                        {IDCANCEL, IDS_BTN_CANCEL, "Cancel", true},
                                        {IDHELP, IDS_BTN_HELP, "Help", help}}
               : std::vector<ButtonDef>{{IDOK, IDS_BTN_OK, "OK", true},
                                        {IDCANCEL, IDS_BTN_CANCEL, "Cancel", true},
                                        {ID_APPLY_NOW, IDS_BTN_APPLY, "Apply", !(m_psh.dwFlags & PSH_NOAPPLYNOW)},
                                        {IDHELP, IDS_BTN_HELP, "Help", help}};
    const int bw = m_units.toPixelsX(50), bh = m_units.toPixelsY(14);
    for (const ButtonDef& s : buttons) {
        QString text = AfxLoadString(s.textId);
        auto* b = new QPushButton(text.isEmpty() ? QString::fromLatin1(s.fallback) : text, w);
        b->setProperty(kCtrlId, s.id);
        b->resize(bw, bh);
        // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would then take Enter from the default button chosen below.
        b->setAutoDefault(false);
        b->setVisible(s.show);
        // Hiding alone would leave the button enabled, and PressButton tests only the enabled
        // state.
        if (!s.show)
            b->setEnabled(false);
        AfxRegisterWindow(b);
        // Copied to a local so that the handler keeps the value; the table it comes from is gone
        // when the button is clicked.
        const int id = s.id;
        QObject::connect(b, &QPushButton::clicked,
                         [this, id] { SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0); });
    }
    if (QPushButton* def = button(wizard ? ID_WIZNEXT : IDOK)) {
        def->setDefault(true);
        def->setAutoDefault(true);
    }
    // right() and bottom() name the last pixel inside, hence the + 1. With a margin of 10, a body
    // of 400x300 and buttons 24 high, the sheet is 409 + 1 + 10 = 420 wide and 309 + 1 + 10 + 24 +
    // 10 = 354 high.
    w->resize(body->geometry().right() + 1 + margin, body->geometry().bottom() + 1 + margin + bh + margin);
    w->setFixedSize(w->size());
    LayoutButtons();
    if (QPushButton* apply = button(ID_APPLY_NOW))
        apply->setEnabled(false);
}

// Places the buttons from the right edge leftwards, so the list names the rightmost first. Width
// 420, margin 10, gap 6 and buttons 75 wide put Cancel at 335, Next at 254 and Back at 179 when
// Help and Finish are hidden. It has to run again after each change of which buttons are shown.
void CPropertySheet::LayoutButtons()
{
    if (!m_hWnd)
        return;
    const DialogBaseUnits& units = m_units;
    const int margin = units.toPixelsX(7), gap = units.toPixelsX(4);
    int x = m_hWnd->width() - margin;
    const std::vector<int> order = IsWizard() ? std::vector<int>{IDHELP, IDCANCEL, ID_WIZFINISH, ID_WIZNEXT, ID_WIZBACK}
                                              : std::vector<int>{IDHELP, ID_APPLY_NOW, IDCANCEL, IDOK};
    for (int id : order) {
        QPushButton* b = button(id);
        // isHidden tells whether the button itself was hidden. isVisible would be false for every
        // button while the sheet is not yet on screen, and nothing would be placed.
        if (!b || b->isHidden())
            continue;
        x -= b->width();
        b->move(x, m_hWnd->height() - margin - b->height());
        // Back and Next sit together, as on the platform.
        x -= (id == ID_WIZNEXT) ? 0 : gap;
    }
}

bool CPropertySheet::ActivatePage(int nPage)
{
    CPropertyPage* next = GetPage(nPage);
    if (!next)
        return false;
    // The page being left may refuse, and this is asked before anything changes, so a refusal
    // leaves m_active as it was. A page without a window has nothing to validate and is not asked.
    if (CPropertyPage* cur = GetActivePage(); cur && cur != next && cur->m_hWnd) {
        if (!cur->OnKillActive())
            return false;
    }
    m_active = nPage;
    m_switching = true;
    QWidget* holder = nullptr;
    if (IsWizard()) {
        if (auto* stack = m_hWnd->findChild<QStackedWidget*>()) {
            stack->setCurrentIndex(nPage);
            holder = stack->currentWidget();
        }
    } else if (QTabWidget* tabs = tabControl()) {
        tabs->setCurrentIndex(nPage);
        holder = tabs->currentWidget();
    }
    m_switching = false;
    // Made once, at the first visit; later visits find the window and keep what the user entered.
    // OnSetActive follows the creation so that it can reach the controls.
    if (!next->m_hWnd && holder && next->CreatePage(holder)) {
        holder->layout()->addWidget(next->m_hWnd);
        next->m_hWnd->show();
    }
    next->OnSetActive();
    AfxRequestIdleUpdate(); // the page shown updates its controls
    return true;
}

// Before the window exists this only chooses the page DoModal starts with. Afterwards it is a real
// switch, which the current page can refuse.
BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!m_hWnd) {
        if (nPage < 0 || nPage >= GetPageCount())
            return FALSE;
        m_iSelectPage = UINT(nPage);
        return TRUE;
    }
    return ActivatePage(nPage);
}

// Next and Finish take turns: either finish flag hides Next. PSWIZB_BACK | PSWIZB_DISABLEDFINISH,
// for example, enables Back and shows a greyed Finish. Flags left out disable their buttons, so
// each call must give the full set. A tabbed sheet has none of these buttons and is left alone.
void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    if (QPushButton* back = button(ID_WIZBACK))
        back->setEnabled(dwFlags & PSWIZB_BACK);
    QPushButton* next = button(ID_WIZNEXT);
    QPushButton* finish = button(ID_WIZFINISH);
    if (!next || !finish)
        return;
    bool showFinish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    next->setVisible(!showFinish);
    next->setEnabled(dwFlags & PSWIZB_NEXT);
    finish->setVisible(showFinish);
    finish->setEnabled(dwFlags & PSWIZB_FINISH);
    finish->resize(next->size());
    (showFinish ? finish : next)->setDefault(true);
    LayoutButtons();
}

void CPropertySheet::SetFinishText(const QString& text)
{
    if (QPushButton* finish = button(ID_WIZFINISH)) {
        finish->setText(text);
        SetWizardButtons(PSWIZB_FINISH);
        if (QPushButton* back = button(ID_WIZBACK))
            back->hide();
        if (QPushButton* cancel = button(IDCANCEL))
            cancel->hide();
        // Laid out a second time, because the layout inside SetWizardButtons still counted Back
        // and Cancel.
        LayoutButtons();
    }
}

void CPropertySheet::CancelToClose()
{
    // Disabled as well as hidden, so that PressButton(IDOK) fails too. The remaining button keeps
    // the id IDCANCEL, so pressing it still asks OnQueryCancel, resets the pages and returns
    // IDCANCEL.
    if (QPushButton* ok = button(IDOK)) {
        ok->setEnabled(false);
        ok->hide();
    }
    if (QPushButton* cancel = button(IDCANCEL)) {
        QString text = AfxLoadString(IDS_CLOSE);
        if (!text.isEmpty())
            cancel->setText(text);
        cancel->setDefault(true);
    }
    LayoutButtons();
}

void CPropertySheet::UpdateApplyButton()
{
    QPushButton* apply = button(ID_APPLY_NOW);
    if (!apply)
        return;
    bool any = false;
    for (CPropertyPage* p : m_pages)
        any = any || p->IsModified();
    apply->setEnabled(any);
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

int CPropertySheet::DoModal()
{
    BuildWindow();
    // Where nobody could answer, the sheet is not run: the caller goes on as if it was cancelled.
    if (!AfxMayRunModal(*m_hWnd)) {
        DestroyWindow();
        for (CPropertyPage* p : m_pages)
            if (p->m_hWnd)
                p->Detach();
        return IDCANCEL;
    }
    // Set before the first message: EndDialog called from OnInitDialog or from the first page's
    // activation leaves m_ended true, and exec is then skipped.
    m_modal = true;
    m_ended = false;
    m_result = IDCANCEL;
    SendMessage(WM_INITDIALOG, 0, 0);
    // Comes before the first activation, so that a page's OnSetActive can replace these buttons. A
    // wizard of a single page starts with Finish instead of Next.
    if (IsWizard())
        SetWizardButtons(PSWIZB_NEXT | (GetPageCount() > 1 ? 0 : PSWIZB_FINISH));
    int first = m_iSelectPage < m_pages.size() ? int(m_iSelectPage) : 0;
    if (!m_pages.empty())
        ActivatePage(first);
    if (!m_ended)
        static_cast<CSheetWidget*>(m_hWnd)->exec();
    m_modal = false;
    int result = m_result;
    // The page windows are children of the sheet's window and go with it. Detaching the pages
    // afterwards lets the next DoModal make them afresh. The result was copied before this.
    DestroyWindow();
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd)
            p->Detach();
    return result;
}

void CPropertySheet::EndDialog(int nResult)
{
    m_result = nResult;
    m_ended = true;
    if (m_hWnd && m_modal)
        static_cast<CSheetWidget*>(m_hWnd)->finish(nResult);
}

// Pages already left were validated on the way out, so only the active one is asked here. Pages
// never shown have no window and are skipped. When a page refuses, it is brought to the front and
// the loop stops; pages earlier in the list have already applied.
bool CPropertySheet::ApplyPages()
{
    CPropertyPage* cur = GetActivePage();
    if (cur && cur->m_hWnd && !cur->OnKillActive())
        return false;
    for (CPropertyPage* p : m_pages) {
        if (!p->m_hWnd)
            continue;
        if (!p->OnApply()) {
            SetActivePage(p);
            return false;
        }
    }
    UpdateApplyButton();
    return true;
}

void CPropertySheet::OnButton(int id)
{
    switch (id) {
    case IDOK:
        if (ApplyPages())
            EndDialog(IDOK);
        break;
    case ID_APPLY_NOW: ApplyPages(); break;
    case IDCANCEL: {
        // Only the active page can veto the cancel, but every created page is then told to undo.
        CPropertyPage* cur = GetActivePage();
        if (cur && !cur->OnQueryCancel())
            break;
        for (CPropertyPage* p : m_pages)
            if (p->m_hWnd)
                p->OnReset();
        EndDialog(IDCANCEL);
        break;
    }
    case ID_WIZNEXT:
    case ID_WIZBACK: {
        CPropertyPage* cur = GetActivePage();
        if (!cur)
            break;
        LRESULT r = id == ID_WIZNEXT ? cur->OnWizardNext() : cur->OnWizardBack();
        if (r == -1)
            break;
        // With page 2 active, a result of 0 moves Next to 3 and Back to 1. Any other result is
        // looked up as a template id; if no page has it, the neighbour stays the target.
        int target = m_active + (id == ID_WIZNEXT ? 1 : -1);
        if (r != 0)
            for (int k = 0; k < GetPageCount(); ++k)
                if (m_pages[size_t(k)]->m_nIDTemplate == UINT(r))
                    target = k;
        // Back on the first page and Next on the last give an index outside the list and do
        // nothing.
        if (target >= 0 && target < GetPageCount())
            ActivatePage(target);
        break;
    }
    // No OnApply runs here, so OnWizardFinish or the caller has to save what was entered. DoModal
    // then returns ID_WIZFINISH, not IDOK.
    case ID_WIZFINISH: {
        CPropertyPage* cur = GetActivePage();
        if (cur && !cur->OnWizardFinish())
            break;
        EndDialog(ID_WIZFINISH);
        break;
    }
    default: break;
    }
}

// TRUE means that the button was pressed, not that its action succeeded: a page may still have
// refused.
BOOL CPropertySheet::PressButton(int nButton)
{
    QPushButton* b = button(nButton);
    if (!b || !b->isEnabled())
        return FALSE;
    b->click();
    return TRUE;
}

BOOL CPropertySheet::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // Message map handlers come first, so a derived sheet can take over a button. IDHELP is not in
    // the list below and needs such a handler.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    if (nCode == CN_COMMAND && !pExtra) {
        switch (int(nID)) {
        case IDOK:
        case IDCANCEL:
        case ID_APPLY_NOW:
        case ID_WIZBACK:
        case ID_WIZNEXT:
        case ID_WIZFINISH: OnButton(int(nID)); return TRUE;
        default: break;
        }
    }
    return FALSE;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The built-in answers apply only when the message map has no entry of its own for the
    // message.
    if (!FindMessageEntry(message)) {
        if (message == WM_INITDIALOG)
            return OnInitDialog();
        // Converted to QWidget* first, so that the number handed out is a valid window handle for
        // the receiver to cast back.
        if (message == PSM_GETTABCONTROL)
            return reinterpret_cast<LRESULT>(static_cast<QWidget*>(tabControl()));
    }
    if (message == WM_COMMAND)
        AfxRequestIdleUpdate(); // the sheet's buttons, as a dialog's commands
    return CWnd::WindowProc(message, wParam, lParam);
}
