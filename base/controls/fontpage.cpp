/*
 * Runs the property page on which a font's face, style, size, effects and colour are chosen, with
 * a live sample. SetCharFormat and GetCharFormat translate between a character format and the
 * page's fields, and DoDataExchange carries those fields to the controls and back. A new face goes
 * through UpdateStylesAndSizes, which refills both lists and ends in UpdatePreview; a new style,
 * size or effect goes straight to UpdatePreview. m_bFilling is set while code fills the lists, so
 * that the signals this raises are not taken for the user's choices.
 */
#include "base/controls/fontpage.h"

#include "base/controls/customctrl.h"
#include "base/controls/dlgsplit.h"
#include "base/controls/fontmaps.h"
#include "base/ui/lookfeel.h"
#include "base/controls/formatpages.h"
#include "platform/core/currency.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
// The first of four consecutive strings, in the order regular, bold, italic, bold italic;
// UpdateStylesAndSizes counts up from it.
constexpr UINT kIdsRegular = 65049;
constexpr UINT kIdsSample = 65053;
constexpr BYTE kSymbolCharSet = 2;

// Regular has a code of its own rather than being the absence of the others, so it can be stored
// in a style set and tested for.
int styleCode(bool bold, bool italic)
{
    return bold && italic ? kStyleBoldItalic : bold ? kStyleBold : italic ? kStyleItalic : kStyleRegular;
}
} // namespace

// The sample: the chosen font in the chosen colour, centred on a framed window-coloured field.
class CFontSample : public CCustomCtrl {
public:
    explicit CFontSample(CFontPage* page) : m_page(page) {}
    // Reads the page's font and colour at each painting, so after a change the page only has to
    // repaint the sample.
    void OnPaint(QPainter& dc) override
    {
        QRect rc;
        GetClientRect(rc);
        const QPalette& pal = m_hWnd->palette();
        dc.fillRect(rc, pal.color(QPalette::Base));
        dc.setPen(pal.color(QPalette::Text));
        dc.drawRect(rc.adjusted(0, 0, -1, -1));
        // Keeps a large font from painting over the frame.
        dc.setClipRect(rc.adjusted(1, 1, -1, -1));
        dc.setFont(m_page->m_preview);
        dc.setPen(AfxColor(m_page->m_colour.m_colour));
        const QString text = AfxLoadString(kIdsSample);
        const QFontMetrics fm(m_page->m_preview);
        const int width = fm.horizontalAdvance(text);
        // A text too wide for the field starts at its left edge, so that its beginning shows: in a
        // field of 100, a text of 60 starts at 20 and one of 120 at 0.
        const int x = width > 0 && width < rc.width() ? (rc.width() - width) / 2 : 0;
        // Centres the ascent and never lets the baseline drop below the field: with height 40 and
        // bottom 39, an ascent of 20 puts it at 29, while an ascent of 60 would give 49 and is
        // held at 39.
        const int baseline = std::min(rc.bottom(), rc.bottom() - (rc.height() - fm.ascent()) / 2);
        dc.drawText(x, baseline, text);
    }

private:
    CFontPage* m_page;
};

CFontPage::CFontPage() : CHCPropertyPage(IDD_FONT_PAGE)
{
    // 8 points: the size is a currency amount, points times 10000.
    m_size.int64 = 80000;
}

CFontPage::~CFontPage()
{
    // The page owns the sample it makes in OnInitDialog.
    delete m_sample;
}

void CFontPage::SetCharFormat(const CCharFormat& cf)
{
    m_strFace = cf.FaceName();
    // The format's height is in twips, 20 to the point, so one twip is 10000 / 20 = 500: 240 twips
    // become 120000, which is 12 points.
    m_size.int64 = LONGLONG(cf.yHeight) * 500;
    m_bBold = (cf.dwEffects & CCharFormat::CFE_BOLD) ? 1 : 0;
    m_bItalic = (cf.dwEffects & CCharFormat::CFE_ITALIC) ? 1 : 0;
    m_bUnderline = (cf.dwEffects & CCharFormat::CFE_UNDERLINE) ? 1 : 0;
    m_bStrikeOut = (cf.dwEffects & CCharFormat::CFE_STRIKEOUT) ? 1 : 0;
    m_nWeight = m_bBold ? 700 : 400;
    m_colour.m_colour = cf.crTextColor;
}

void CFontPage::GetCharFormat(CCharFormat& cf) const
{
    cf.SetFaceName(m_strFace);
    // The division drops what is finer than a twip: 8.33 points, 83300, give 166.
    cf.yHeight = LONG(m_size.int64 / 500);
    // Changes just the one bit, so effects that the page does not offer stay as the caller had
    // them.
    auto set = [&cf](DWORD bit, bool on) { cf.dwEffects = on ? (cf.dwEffects | bit) : (cf.dwEffects & ~bit); };
    set(CCharFormat::CFE_BOLD, m_bBold);
    set(CCharFormat::CFE_ITALIC, m_bItalic);
    set(CCharFormat::CFE_UNDERLINE, m_bUnderline);
    set(CCharFormat::CFE_STRIKEOUT, m_bStrikeOut);
    cf.dwMask = CCharFormat::kDefaultMask;
    cf.bCharSet = RUSSIAN_CHARSET;
    cf.crTextColor = m_colour.m_colour;
}

void CFontPage::MarkChanged()
{
    // Filling the controls must not count as a change, or the page would offer Apply as soon as it
    // opened.
    if (m_bFilling)
        return;
    m_bChanged = true;
    SetModified(TRUE);
}

void CFontPage::FillFaces()
{
    m_faces.ResetContent();
    const std::pair<QFontDatabase::WritingSystem, BYTE> passes[] = {{QFontDatabase::Cyrillic, RUSSIAN_CHARSET},
                                                                    {QFontDatabase::Symbol, kSymbolCharSet}};
    // The type recorded here decides which sizes are offered later: the standard list for a
    // scalable face, its own sizes for a raster one.
    for (const auto& [system, charSet] : passes)
        for (const QString& family : QFontDatabase::families(system))
            m_faces.AddFace(family, QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE,
                            charSet);
}

BEGIN_MESSAGE_MAP(CFontPage, CHCPropertyPage)
ON_CBN_SELCHANGE(IDC_FONT_PAGE_COLOUR, OnColourChange)
END_MESSAGE_MAP()

void CFontPage::OnColourChange()
{
    // The colour is no part of the font, so the sample is repainted without making the font again.
    if (m_sample && m_sample->widget())
        m_sample->widget()->repaint();
    MarkChanged();
}

BOOL CFontPage::OnInitDialog()
{
    // The controls are attached and the faces filled before the base class's OnInitDialog, because
    // the data exchange it starts already works on them.
    m_faces.Attach(GetDlgItemWidget(IDC_FONT_PAGE_FACE));
    m_styles.Attach(GetDlgItemWidget(IDC_FONT_PAGE_STYLE));
    m_sizes.Attach(GetDlgItemWidget(IDC_FONT_PAGE_SIZE));
    m_colour.SubclassDlgItem(IDC_FONT_PAGE_COLOUR, this);
    m_sample = new CFontSample(this);
    m_sample->SubclassDlgItem(IDC_FONT_PAGE_SAMPLE, this);
    m_sample->widget()->show();
    if (!m_bShowColour) {
        // With the colour choice off, the page hands back black whatever SetCharFormat brought.
        m_colour.m_colour = 0;
        m_colour.EnableWindow(FALSE);
    }
    m_bFilling = true;
    FillFaces();
    const int face = m_faces.combo()->findText(m_strFace, Qt::MatchFixedString);
    m_faces.combo()->setCurrentIndex(face >= 0 ? face : 0);
    m_bFilling = false;
    CHCPropertyPage::OnInitDialog(); // loads the controls (DoDataExchange)
    // Nothing is selected only when the list has no faces, and then there is nothing to choose.
    if (m_faces.combo()->currentIndex() < 0) {
        for (UINT id : {IDC_FONT_PAGE_FACE, IDC_FONT_PAGE_STYLE, IDC_FONT_PAGE_SIZE, IDC_FONT_PAGE_UNDERLINE,
                        IDC_FONT_PAGE_STRIKEOUT})
            GetDlgItemWidget(id)->setEnabled(false);
    } else if (m_faces.FindPrefix(m_strFace) < 0) {
        // The page's face is not on this system: the first face, with its styles and sizes.
        UpdateStylesAndSizes();
    }

    // The signals are connected last, so the filling above does not reach the handlers. Each combo
    // is also the context of its connections, which therefore end with it.
    QComboBox* faces = m_faces.combo();
    // This signal comes from the user alone, whereas editTextChanged is also sent when code
    // changes the text; that is why the edit handlers look at m_bFilling.
    QObject::connect(faces, &QComboBox::activated, faces, [this](int) {
        UpdateStylesAndSizes();
        MarkChanged();
    });
    QObject::connect(faces, &QComboBox::editTextChanged, faces, [this](const QString& t) { OnFaceEdited(t); });
    auto* styles = qobject_cast<QComboBox*>(m_styles.widget());
    QObject::connect(styles, &QComboBox::activated, styles, [this](int i) { OnStyleChosen(i); });
    QObject::connect(styles, &QComboBox::editTextChanged, styles, [this, styles](const QString& t) {
        const int i = styles->findText(t, Qt::MatchFixedString);
        if (i >= 0 && !m_bFilling)
            OnStyleChosen(i);
    });
    QComboBox* sizes = m_sizes.combo();
    QObject::connect(sizes, &QComboBox::activated, sizes, [this, sizes](int i) {
        if (i < 0)
            return;
        m_strSize = sizes->itemText(i);
        UpdatePreview();
        MarkChanged();
    });
    QObject::connect(sizes, &QComboBox::editTextChanged, sizes, [this](const QString& t) { OnSizeEdited(t); });
    for (const auto& entry :
         {std::pair{IDC_FONT_PAGE_UNDERLINE, &m_nUnderline}, std::pair{IDC_FONT_PAGE_STRIKEOUT, &m_nStrikeOut}}) {
        // A plain variable for the lambda: clang 14 cannot capture a structured binding.
        int* const state = entry.second;
        auto* box = qobject_cast<QCheckBox*>(GetDlgItemWidget(entry.first));
        // clicked, not toggled: the setChecked calls in ApplyToControls then do not mark the page
        // as changed.
        QObject::connect(box, &QCheckBox::clicked, box, [this, state](bool checked) {
            *state = checked ? 1 : 0;
            UpdatePreview();
            MarkChanged();
        });
    }
    return TRUE;
}

void CFontPage::OnFaceEdited(const QString& text)
{
    if (m_bFilling)
        return;
    const int i = m_faces.combo()->findText(text, Qt::MatchFixedString);
    // A half-typed name leaves the lists as they are. The second test also stops the signal that
    // setCurrentIndex below sends back when it corrects the typed text.
    if (i < 0 || i == m_faces.combo()->currentIndex())
        return;
    m_faces.combo()->setCurrentIndex(i);
    UpdateStylesAndSizes();
    MarkChanged();
}

void CFontPage::OnStyleChosen(int index)
{
    auto* styles = qobject_cast<QComboBox*>(m_styles.widget());
    if (index < 0 || !styles)
        return;
    // m_nWantStyle remembers the user's choice; a face without that style changes only
    // m_nCurStyle, so a later face that has it gets it back.
    m_nCurStyle = m_nWantStyle = styles->itemData(index).toInt();
    UpdatePreview();
    MarkChanged();
}

void CFontPage::OnSizeEdited(const QString& text)
{
    if (m_bFilling)
        return;
    // Typing only keeps the text; a text that names an entry selects it.
    m_strSize = text;
    // With the standard sizes, typing "12" passes through "1", which names no entry, and selects
    // 12 at the second key.
    const int i = m_sizes.combo()->findText(text, Qt::MatchFixedString);
    if (i >= 0 && i != m_sizes.combo()->currentIndex()) {
        m_sizes.combo()->setCurrentIndex(i);
        UpdatePreview();
        MarkChanged();
    }
}

void CFontPage::UpdateStylesAndSizes()
{
    auto* styles = qobject_cast<QComboBox*>(m_styles.widget());
    QComboBox* sizes = m_sizes.combo();
    // The earlier value is put back at each way out, not false, so a caller that is itself filling
    // stays so.
    const bool filling = m_bFilling;
    m_bFilling = true;
    styles->clear();
    sizes->clear();
    m_nStyleSet = 0;
    // GetRecord(-1) falls back to the first face when none is selected; the test keeps the lists
    // empty in that case.
    const CFontComboBox::Record* record = m_faces.combo()->currentIndex() >= 0 ? m_faces.GetRecord(-1) : nullptr;
    if (!record) {
        m_bFilling = filling;
        return;
    }
    if (QWidget* note = GetDlgItemWidget(IDC_FONT_PAGE_TRUETYPE_NOTE))
        note->setVisible(record->type & TRUETYPE_FONTTYPE);
    const QString family = record->lf.FaceName();
    for (const QString& style : QFontDatabase::styles(family)) {
        // Heavier weights such as Black count as bold too, DemiBold does not.
        const bool bold = QFontDatabase::weight(family, style) >= QFont::Bold;
        const bool italic = QFontDatabase::italic(family, style);
        // A scalable face records bold and italic apart, since the list below offers bold italic
        // as soon as either is there. Other faces record the exact style.
        if (record->type & TRUETYPE_FONTTYPE) {
            if (!bold && !italic)
                m_nStyleSet |= kStyleRegular;
            if (italic)
                m_nStyleSet |= kStyleItalic;
            if (bold)
                m_nStyleSet |= kStyleBold;
        } else {
            // The styles of a face often share sizes; AddSize refuses a height that is already
            // listed.
            for (int points : QFontDatabase::pointSizes(family, style))
                m_sizes.AddSize(points, CSizeComboBox::HeightOfPoints(points));
            m_nStyleSet |= styleCode(bold, italic);
        }
    }
    if (record->type != RASTER_FONTTYPE)
        for (int points : kStandardSizes)
            m_sizes.AddSize(points, 0);
    bool regular = m_nStyleSet & kStyleRegular, bold = m_nStyleSet & kStyleBold, italic = m_nStyleSet & kStyleItalic;
    // A regular style is enough to offer all four. A face that has only bold gets bold and bold
    // italic.
    if (regular)
        bold = italic = true;
    const std::pair<bool, int> offered[] = {{regular, kStyleRegular},
                                            {bold, kStyleBold},
                                            {italic, kStyleItalic},
                                            {bold || italic, kStyleBoldItalic}};
    UINT text = kIdsRegular;
    for (const auto& [on, code] : offered) {
        if (on)
            styles->addItem(AfxLoadString(text), code);
        // Counts styles that are not offered as well, so each string keeps to its code: with bold
        // alone the texts are 65050 and 65052.
        ++text;
    }
    const int size = [&] {
        // Takes the first size that begins with the kept text. Every entry begins with an empty
        // text, so that one selects nothing.
        for (int i = 0; i < sizes->count(); ++i)
            if (sizes->itemText(i).startsWith(m_strSize, Qt::CaseInsensitive) && !m_strSize.isEmpty())
                return i;
        return -1;
    }();
    sizes->setCurrentIndex(size);
    // Clearing the selection empties the field too, so a size that is not listed, such as 13, is
    // written back.
    if (size < 0)
        sizes->setEditText(m_strSize);
    const int style = styles->findData(m_nWantStyle);
    styles->setCurrentIndex(style >= 0 ? style : 0);
    m_nCurStyle = style >= 0 ? m_nWantStyle : kStyleRegular;
    m_bFilling = filling;
    UpdatePreview();
}

void CFontPage::UpdatePreview()
{
    // While a name is half typed this gives the first face that begins with it, or else the first
    // in the list, so the sample still has a font.
    const CFontComboBox::Record* record = m_faces.GetRecord(-1);
    if (!record)
        return;
    LOGFONT lf = record->lf;
    // The height of the selected size, or one worked out from the typed number.
    lf.lfHeight = m_sizes.GetHeight(-1);
    // Width 0 keeps the face's own proportions.
    lf.lfWidth = 0;
    lf.lfWeight = (m_nCurStyle & kStyleBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (m_nCurStyle & kStyleItalic) ? 1 : 0;
    lf.lfUnderline = BYTE(m_nUnderline);
    lf.lfStrikeOut = BYTE(m_nStrikeOut);
    m_preview = AfxFontFromLogFont(lf);
    if (m_sample && m_sample->widget())
        m_sample->widget()->repaint();
}

void CFontPage::ApplyToControls()
{
    qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_FONT_PAGE_UNDERLINE))->setChecked(m_nUnderline);
    qobject_cast<QCheckBox*>(GetDlgItemWidget(IDC_FONT_PAGE_STRIKEOUT))->setChecked(m_nStrikeOut);
    const int face = m_faces.FindPrefix(m_strFace);
    // Without a matching face the lists are left alone; OnInitDialog then fills them for the first
    // face.
    if (face < 0)
        return;
    m_bFilling = true;
    m_faces.combo()->setCurrentIndex(face);
    m_bFilling = false;
    UpdateStylesAndSizes();
}

void CFontPage::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        m_nCurStyle = m_nWantStyle = styleCode(m_bBold, m_bItalic);
        m_nUnderline = m_bUnderline ? 1 : 0;
        m_nStrikeOut = m_bStrikeOut ? 1 : 0;
        // Must be set before ApplyToControls, which picks the size entry by this text.
        CYToString(m_strSize, m_size);
        ApplyToControls();
        return;
    }
    m_strFace = m_faces.GetText();
    // Without a face the other fields keep their values.
    if (m_strFace.isEmpty())
        return;
    // A size that cannot be read is stored as 0.
    if (!m_sizes.GetSizeValue(m_size))
        m_size.int64 = 0;
    if (m_nCurStyle & kStyleRegular)
        m_nWeight = 400;
    m_bBold = (m_nCurStyle & kStyleBold) ? 1 : 0;
    if (m_bBold)
        m_nWeight = 700;
    m_bItalic = (m_nCurStyle & kStyleItalic) ? 1 : 0;
    m_bUnderline = m_nUnderline;
    m_bStrikeOut = m_nStrikeOut;
}

BOOL CFontPage::OnApply()
{
    // Brings the controls' state into the fields first, because the window notified below gets
    // this page and can read them from it.
    if (!UpdateData(TRUE))
        return FALSE;
    if (m_pNotifyWnd)
        m_pNotifyWnd->SendMessage(WM_FORMAT_PAGE_APPLY, 1, reinterpret_cast<LPARAM>(this));
    // SendMessage returns only when the receiver is done, so the flag is still set while it works.
    m_bChanged = false;
    return CHCPropertyPage::OnApply();
}
