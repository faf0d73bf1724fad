/*
 * Runs the border and alignment pages of a cell-format sheet. On the border page a preset click
 * goes straight to the preview, which holds the borders, while a picked colour goes to the
 * line-style list the preview was built with. On the alignment page a click just marks the page
 * changed; the buttons are read into the members on Apply. Both pages notify synchronously and
 * lower their changed flag once the receiver has returned.
 */
#include "base/controls/formatpages.h"

#include "base/controls/dlgsplit.h"
#include "base/controls/fontmaps.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

namespace {

// The pictures of the preset buttons: a square with the borders the button sets drawn dark.
QIcon presetIcon(UINT button, bool locked)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Drawn with a one-pixel pen, an 11-wide rectangle spans 2 to 13, which is why the lines end
    // at 13.
    const QRect sq(2, 2, 11, 11);
    p.setPen(QColor(170, 170, 170));
    p.drawRect(sq);
    p.drawLine(7, 2, 7, 13);
    p.drawLine(2, 7, 13, 7);
    QPen dark(QColor(0, 0, 0), 2);
    p.setPen(dark);
    // When locked, All darkens left and right and Inner top and bottom, so those two are left to
    // the branches further down.
    const bool outer = button == kBorderButtonOuter || (button == kBorderButtonAll && !locked);
    const bool inner = !locked && (button == kBorderButtonInner || button == kBorderButtonAll);
    if (outer)
        p.drawRect(sq);
    if (inner) {
        p.drawLine(7, 2, 7, 13);
        p.drawLine(2, 7, 13, 7);
    }
    if (locked && button == kBorderButtonInner) {
        p.drawLine(2, 2, 13, 2);
        p.drawLine(2, 13, 13, 13);
    }
    if (locked && button == kBorderButtonAll) {
        p.drawLine(2, 2, 2, 13);
        p.drawLine(13, 2, 13, 13);
    }
    p.end();
    return QIcon(pm);
}

} // namespace

// --- borders ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBorderPage, CHCPropertyPage)
ON_COMMAND_RANGE(kBorderButtonNone, kBorderButtonAll, OnPreset)
ON_CBN_SELCHANGE(IDC_BORDER_PAGE_COLOUR, OnColourChange)
END_MESSAGE_MAP()

CBorderPage::CBorderPage() : CHCPropertyPage(IDD_BORDER_PAGE) {}

BOOL CBorderPage::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    m_styles.SubclassDlgItem(IDC_BORDER_PAGE_LINE_STYLES, this);
    m_preview.SubclassDlgItem(IDC_BORDER_PAGE_PREVIEW, this);
    m_colour.SubclassDlgItem(IDC_BORDER_PAGE_COLOUR, this);
    for (UINT id = kBorderButtonNone; id <= kBorderButtonAll; ++id)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(int(id)))) {
            b->setText(QString());
            // The pictures are drawn once, so a later LockInside would leave the unlocked ones on
            // the buttons.
            b->setIcon(presetIcon(id, m_preview.m_bLockInside));
            b->setIconSize(QSize(16, 16));
        }
    // OnColourChange runs on a new pick, so the starting colour has to be passed on here.
    m_styles.SetColor(m_colour.m_colour);
    return TRUE;
}

void CBorderPage::OnPreset(UINT id)
{
    m_preview.Preset(id);
}

void CBorderPage::OnColourChange()
{
    m_styles.SetColor(m_colour.m_colour);
}

BOOL CBorderPage::OnApply()
{
    if (m_pNotifyWnd)
        m_pNotifyWnd->SendMessage(WM_FORMAT_PAGE_APPLY, 2, reinterpret_cast<LPARAM>(this));
    m_preview.m_bChanged = false;
    return CHCPropertyPage::OnApply();
}

// --- alignment --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAlignPage, CHCPropertyPage)
ON_COMMAND_RANGE(IDC_ALIGN_PAGE_LEFT, IDC_ALIGN_PAGE_BOTTOM, OnChoice)
ON_COMMAND_RANGE(IDC_ALIGN_PAGE_WRAP, IDC_ALIGN_PAGE_MERGE, OnChoice)
END_MESSAGE_MAP()

CAlignPage::CAlignPage() : CHCPropertyPage(IDD_ALIGN_PAGE) {}

void CAlignPage::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    // The value is the button's place in its group, from 0: with the vertical group starting at
    // 11011, a checked 11012 gives m_nVertical 1.
    DDX_Radio(pDX, IDC_ALIGN_PAGE_LEFT, m_nHorizontal);
    DDX_Radio(pDX, IDC_ALIGN_PAGE_TOP, m_nVertical);
    DDX_CheckBool(pDX, IDC_ALIGN_PAGE_WRAP, m_bWrap);
    DDX_CheckBool(pDX, IDC_ALIGN_PAGE_MERGE, m_bMerge);
}

void CAlignPage::OnChoice(UINT)
{
    m_bChanged = true;
    SetModified(TRUE);
}

BOOL CAlignPage::OnApply()
{
    // Until this transfer the members hold the old choice, so it precedes the message. If it
    // fails, nothing is sent and m_bChanged stays up.
    if (!UpdateData(TRUE))
        return FALSE;
    if (m_pNotifyWnd)
        m_pNotifyWnd->SendMessage(WM_FORMAT_PAGE_APPLY, 3, reinterpret_cast<LPARAM>(this));
    m_bChanged = false;
    return CHCPropertyPage::OnApply();
}
