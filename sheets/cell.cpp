/*
 * Holds the behaviour of one sheet cell. Typed text is parsed into a variant value or kept as a
 * formula, evaluation puts the formula's result into that same value, and display, search,
 * emptiness and measuring are worked out from it through the number pattern. Fonts and interiors
 * live in tables of the document. The cell holds only keys into them, so a style setter fetches
 * the entry, changes a copy, adds it and keeps the key it gets back. Layout flags and merge spans
 * are packed into words that go to the archive as they are.
 */
#include "sheets/cell.h"

#include <QFont>
#include <QFontMetrics>

#include "base/ui/appdata.h"
#include "platform/core/archive.h"
#include "sheets/formula.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

// The 6 is the schema number stored with the class. The field order in Serialize belongs to it, so
// a change of that layout must not go out under the same number.
IMPLEMENT_SERIAL(CCell6, CObject, 6)

namespace {

constexpr DWORD kOptZeroEmpty = 0x2000; // the application's option: zeros are shown empty
constexpr DWORD kDatePattern = 130;
constexpr COLORREF kRed = 0x000000FF;
constexpr COLORREF kWindowText = 0x00000000;

bool zeroEmpty()
{
    return (extGetAppData()->m_dwOptions & kOptZeroEmpty) != 0;
}

// An empty text passes, so SetText deals with empty input before it asks.
bool onlyOf(const QString& text, QStringView chars)
{
    for (QChar c : text)
        if (!chars.contains(c))
            return false;
    return true;
}

// The leading digits of a text as a number ("-" alone and no digits give 0).
LONG leadingLong(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && text.at(i) == u'-') {
        negative = true;
        ++i;
    }
    // No overflow check is made here: SetText passes fewer than ten characters, so the largest
    // result is 999999999, which fits a LONG.
    qint64 n = 0;
    for (; i < text.size() && text.at(i).isDigit(); ++i)
        n = n * 10 + text.at(i).digitValue();
    return static_cast<LONG>(negative ? -n : n);
}

// The style request applied to a font: the attributes its mask names.
CCharFormat applyCharFormat(CCharFormat base, const CCharFormat& request)
{
    const DWORD mask = request.dwMask;
    if (mask & CCharFormat::CFM_FACE)
        std::copy(std::begin(request.szFaceName), std::end(request.szFaceName), std::begin(base.szFaceName));
    if (mask & CCharFormat::CFM_SIZE)
        base.yHeight = request.yHeight;
    if (mask & CCharFormat::CFM_COLOR)
        base.crTextColor = request.crTextColor;
    if (mask & CCharFormat::CFM_CHARSET)
        base.bCharSet = request.bCharSet;
    // The low four mask bits stand at the same positions as the effect bits they select. Effects
    // outside the mask keep the base's state, and the base's own dwMask is returned unchanged.
    const DWORD effects = mask & 0xF;
    base.dwEffects = (base.dwEffects & ~effects) | (request.dwEffects & effects);
    return base;
}

// The value types Serialize writes as they are; a value of another type goes to the archive as an
// empty variant.
bool storable(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BOOL:
    case VT_I2:
    case VT_I4:
    case VT_ERROR:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_BSTR: return true;
    default: return false;
    }
}

} // namespace

CCell6::CCell6(const CCell6& other) : CObject()
{
    Copy(other);
}

CCell6::~CCell6() = default;

void CCell6::Copy(const CCell6& o)
{
    m_strTip = o.m_strTip;
    m_value = o.m_value;
    m_strFormula = o.m_strFormula;
    m_wFormat = o.m_wFormat;
    m_wMerge = o.m_wMerge;
    m_wFont = o.m_wFont;
    m_wInterior = o.m_wInterior;
    m_lParam = o.m_lParam;
    m_dwFlags = o.m_dwFlags;
    m_pattern = o.m_pattern;
}

// ---- value and text ----

QString CCell6::GetText() const
{
    // Integers are printed plainly, while floating, currency and date values go through the
    // pattern. Types without a case, VT_BOOL among them, show nothing. The zero option is read on
    // each call, so switching it changes what is shown without touching the values.
    switch (m_value.vt) {
    case VT_I2: return m_value.iVal == 0 && zeroEmpty() ? QString() : QString::number(m_value.iVal);
    case VT_I4: return m_value.lVal == 0 && zeroEmpty() ? QString() : QString::number(m_value.lVal);
    case VT_R4:
    case VT_R8: {
        const double d = m_value.vt == VT_R4 ? m_value.fltVal : m_value.dblVal;
        return d == 0 && zeroEmpty() ? QString() : m_pattern.Format(d);
    }
    case VT_CY: {
        const COleCurrency money(m_value.cyVal);
        // Currency is an integer scaled by 10000 (12.50 is held as 125000), so the test for zero
        // is exact.
        return m_value.cyVal.int64 == 0 && zeroEmpty() ? QString() : m_pattern.Format(money);
    }
    case VT_DATE: return m_pattern.Format(COleDateTime(m_value.date));
    case VT_BSTR: return BstrToQString(m_value.bstrVal);
    case VT_ERROR:
        // scode is signed and these codes have the top bit set; the cast lets them match the
        // unsigned labels.
        switch (static_cast<quint32>(m_value.scode)) {
        case 0x800A000Bu: return QStringLiteral("#DIV/0!");
        case 0x800A03EAu: return QStringLiteral("#SYNTAX!");
        case 0x800A0006u: return QStringLiteral("#OVRFL!");
        case 0x800A0009u: return QStringLiteral("#INDEX!");
        case 0x800A000Du: return QStringLiteral("#TYPE!");
        default: return QStringLiteral("#ERR!");
        }
    default: return QString();
    }
}

QString CCell6::GetEditText() const
{
    return m_strFormula.isEmpty() ? GetText() : m_strFormula;
}

// The rules run from narrow to wide and the first match wins: "12" becomes a LONG, "12.50" is
// tried as money, then a date is tried, and what is left stays text. Changing the order changes
// the type that typed input gets. The formula is not touched, so callers must deal with it
// themselves.
void CCell6::SetText(const QString& text)
{
    // The apostrophe forces text, so '12 is not made a number. It stays in the value, and GetText
    // returns it; shownText drops it for measuring.
    if (text.startsWith(u'\'')) {
        m_value = text;
        return;
    }
    if (text.isEmpty()) {
        m_value.Clear();
        return;
    }
    // Ten or more characters could exceed a LONG, so "1234567890" falls through to the money rule.
    if (onlyOf(text, u"0123456789-") && text.size() < 10) {
        m_value = COleVariant(leadingLong(text));
        return;
    }
    // Text that the money parser refuses (a dotted date, "1.2.3") goes on to the later rules
    // rather than becoming nothing.
    if (onlyOf(text, u"0123456789.,-")) {
        const COleCurrency money = CCrcPattern::ParseCurrency(text);
        if (money.GetStatus() == COleCurrency::valid) {
            m_value = COleVariant(money);
            return;
        }
    }
    COleDateTime date;
    if (date.ParseDateTime(text, 0, LANG_USER_DEFAULT) && date.GetStatus() == COleDateTime::valid) {
        m_value = COleVariant(date);
        return;
    }
    m_value = text;
}

void CCell6::SetString(const QString& text)
{
    m_value = text;
}

void CCell6::SetEditText(const QString& text, CSheetPage* page)
{
    if (text.startsWith(u'=')) {
        m_strFormula = text;
        // The old result must not stay on show beside a new formula; the value stays empty until
        // Calculate fills it. With a null page nothing is recalculated here.
        m_value.Clear();
    } else {
        m_strFormula.clear();
        SetText(text);
    }
    if (page)
        page->Recalc();
}

// An invalid date empties the cell but leaves its pattern and alignment. A valid one keeps a date
// pattern already chosen, replaces another kind with the default, and centres the cell.
void CCell6::SetDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid) {
        m_value.Clear();
        return;
    }
    m_value = COleVariant(date);
    if (!m_pattern.IsDate())
        m_pattern.SetCode(kDatePattern);
    SetAlign(3);
}

// Works like SetDate, with a number pattern and right alignment.
void CCell6::SetCurrency(const COleCurrency& money)
{
    if (money.GetStatus() != COleCurrency::valid) {
        m_value.Clear();
        return;
    }
    m_value = COleVariant(money);
    if (!m_pattern.IsNumber())
        m_pattern.SetCode(CPattern::NewNumberPattern);
    SetAlign(2);
}

// Converts the value in place; if that fails the cell becomes empty. The pattern follows the type
// actually reached, so a failed conversion leaves the pattern as it was.
void CCell6::ChangeType(VARTYPE vt)
{
    if (m_value.vt != vt && FAILED(VariantChangeType(&m_value, &m_value, 0, vt)))
        m_value.Clear();
    if (m_value.vt == VT_DATE)
        m_pattern.SetCode(kDatePattern);
    else if (m_value.vt == VT_CY || m_value.vt == VT_R8)
        m_pattern.SetCode(CPattern::NewNumberPattern);
}

// Unlike ChangeType, this sets the pattern even when the conversion failed and the value was
// cleared.
void CCell6::ChangeTypeAndPattern(VARTYPE vt, DWORD pattern)
{
    if (m_value.vt != vt && FAILED(VariantChangeType(&m_value, &m_value, 0, vt)))
        m_value.Clear();
    m_pattern.SetCode(pattern);
}

// Evaluates the formula into m_value. Cells without a formula return at once and keep their typed
// value.
void CCell6::Calculate(CSheetDoc* doc)
{
    if (m_strFormula.isEmpty() || !doc)
        return;
    // Event handler and evaluator work on a copy, so m_value changes only once the outcome is
    // known.
    COleVariant working(m_value);
    if (doc->m_bPreTranslate) {
        VARIANT skip = SheetFalse();
        // The handler gets both variants by reference. If it sets skip to true, its working value
        // is the result and the evaluator is not run; otherwise evaluation starts from working as
        // the handler left it.
        doc->FireEvent(kEvOnTranslate, {COleVariant(m_strFormula), DispRef(&working), DispRef(&skip)});
        if (skip.vt == VT_BOOL && skip.boolVal != VARIANT_FALSE) {
            m_value = working;
            return;
        }
    }
    HRESULT hr = E_FAIL;
    try {
        doc->m_bQuietErrors = true;
        // Reset first, so that an error code read after a failure does not come from an earlier
        // cell.
        doc->m_hrLastError = S_OK;
        hr = doc->CalcFormula(TranslateFormula(m_strFormula), working);
        doc->m_bQuietErrors = false;
    } catch (...) {
        // The flag belongs to the whole document, so it has to be lowered on this path too, or
        // errors elsewhere would stay quiet.
        doc->m_bQuietErrors = false;
        m_value = QStringLiteral("#VALUE!");
        return;
    }
    if (SUCCEEDED(hr)) {
        m_value = working;
    } else {
        // Clear releases what the old value owns, such as a string, before the type is overwritten
        // by hand. GetText later turns the code into a label: 0x800A000B shows as #DIV/0!, an
        // unlisted code as #ERR!.
        m_value.Clear();
        m_value.vt = VT_ERROR;
        m_value.scode = doc->m_hrLastError;
    }
}

// ---- layout ----

void CCell6::SetAlign(int kind)
{
    // 1 is left, 2 right, 3 centre, and 4 toggles wrapping. Left has no bit of its own: it is the
    // absence of the other two, which is why each case clears what it does not set.
    switch (kind) {
    case 1: m_wFormat &= ~(kFmtCenter | kFmtRight); break;
    case 2: m_wFormat = (m_wFormat | kFmtRight) & ~kFmtCenter; break;
    case 3: m_wFormat = (m_wFormat | kFmtCenter) & ~kFmtRight; break;
    case 4: SetMultiline(!IsMultiline()); break;
    default: break;
    }
}

// The numbering differs from SetAlign: 0 left, 1 centre, 2 right. Don't pass this result to
// SetAlign; CheckAlign is the test that shares its numbers.
int CCell6::GetAlign() const
{
    return (m_wFormat & kFmtCenter) ? 1 : (m_wFormat & kFmtRight) ? 2 : 0;
}

bool CCell6::CheckAlign(int kind) const
{
    switch (kind) {
    case 1: return !(m_wFormat & (kFmtCenter | kFmtRight));
    case 2: return m_wFormat & kFmtRight;
    case 3: return m_wFormat & kFmtCenter;
    case 4: return IsMultiline();
    default: return false;
    }
}

// 1 is bottom, 2 is middle, and other values mean top. Middle also sets the single-line bit, as
// the text layout flags centre vertically only for a single line.
void CCell6::SetVAlign(int kind)
{
    m_wFormat &= ~(kFmtVCenter | kFmtBottom | kFmtSingleLine);
    if (kind == 1)
        m_wFormat |= kFmtBottom;
    else if (kind == 2)
        m_wFormat |= kFmtVCenter | kFmtSingleLine;
}

// Numbered differently from SetVAlign: here 1 is middle and 2 is bottom.
int CCell6::GetVAlign() const
{
    return (m_wFormat & kFmtBottom) ? 2 : (m_wFormat & kFmtVCenter) ? 1 : 0;
}

void CCell6::SetMultiline(bool on)
{
    if (on)
        m_wFormat = (m_wFormat | kFmtWrap) & ~kFmtSingleLine;
    else
        m_wFormat = (m_wFormat & ~kFmtWrap) | kFmtSingleLine;
}

// Packs rows into the high byte and columns into the low byte, with the top bit of each byte as a
// role flag. A master of 3 columns and 2 rows gives 0x8203, a covered cell with the same spans
// 0x0283. Neither branch yields 0, so this call cannot undo a merge.
void CCell6::SetMerge(bool master, int columns, int rows)
{
    // Seven bits per span keep a large count out of the flag bits; the limit is 127, and 128 would
    // be stored as 0.
    const WORD spans = static_cast<WORD>(((rows & 0x7F) << 8) | (columns & 0x7F));
    if (master) {
        m_wMerge = 0x8000 | spans;
    } else {
        m_value.Clear();
        m_wMerge = 0x0080 | spans;
    }
}

void CCell6::SetHyperlink(bool on)
{
    m_dwFlags = on ? (m_dwFlags | 1) : (m_dwFlags & ~1u);
}

// The flag survives while the cell is empty, and the link counts again once there is content.
bool CCell6::IsHyperlink() const
{
    return (m_dwFlags & 1) && !IsEmpty();
}

// Judged by what is shown, so a zero hidden by the option counts as empty. A merge master never
// does, because it stands for its block.
bool CCell6::IsEmpty() const
{
    return m_strFormula.isEmpty() && GetText().isEmpty() && !IsMaster();
}

// Stricter than IsEmpty: the cell must also carry no style keys and exactly the default format
// word, so one alignment bit is enough to make it not blank.
bool CCell6::IsBlank() const
{
    return IsEmpty() && m_wInterior == kNoStyle && m_wFont == kNoStyle && m_wFormat == kFmtSingleLine;
}

// ---- find and replace ----

qsizetype CCell6::Find(const QString& text, bool matchCase) const
{
    return GetText().indexOf(text, 0, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool CCell6::Replace(const QString& text, const QString& replacement, bool matchCase)
{
    QString shown = GetText();
    if (shown.isEmpty() || !m_strFormula.isEmpty())
        return false;
    const qsizetype at = Find(text, matchCase);
    if (at < 0)
        return false;
    // The result is parsed afresh and may change type: removing the "a" from "a12" leaves the
    // number 12.
    SetText(shown.replace(at, text.size(), replacement));
    return true;
}

// ---- styles ----

COLORREF CCell6::GetBkColor(const CSheetDoc* doc) const
{
    const CInterior* interior = doc->GetInterior(m_wInterior);
    return interior ? interior->back : 0xFFFFFFFF;
}

bool CCell6::HasNoBkColor(const CSheetDoc* doc) const
{
    return GetBkColor(doc) == 0xFFFFFFFF;
}

// Works on a copy because other cells may hold the same key; changing the table entry itself would
// recolour them too. The copy keeps the border lines.
void CCell6::SetBkColor(COLORREF colour, CSheetDoc* doc)
{
    const CInterior* current = doc->GetInterior(m_wInterior);
    CInterior interior = current ? *current : CInterior{};
    interior.back = colour;
    m_wInterior = doc->AddInterior(interior);
}

COLORREF CCell6::GetTextColor(const CSheetDoc* doc) const
{
    // Negative currency is red whatever colour the font has.
    if (m_value.vt == VT_CY && m_value.cyVal.int64 < 0)
        return kRed;
    return m_wFont == kNoStyle ? kWindowText : doc->GetFontFormat(m_wFont).crTextColor;
}

void CCell6::SetTextColor(COLORREF colour, CSheetDoc* doc)
{
    CCharFormat format = doc->GetFontFormat(m_wFont);
    format.crTextColor = colour;
    m_wFont = doc->AddFontFormat(format);
}

void CCell6::SetFont(const CCharFormat& request, CSheetDoc* doc)
{
    // A change of face or size keeps the colour the cell had; a request with a colour (the font
    // page's) sets it.
    const CCharFormat& current = doc->GetFontFormat(m_wFont);
    CCharFormat withColour = request;
    if (!(request.dwMask & CCharFormat::CFM_COLOR))
        withColour.crTextColor = m_wFont == kNoStyle ? kWindowText : current.crTextColor;
    // With the colour bit set, applyCharFormat writes the colour chosen above in either case. Its
    // base is passed by value, so the table entry behind current stays as it is.
    withColour.dwMask |= CCharFormat::CFM_COLOR;
    m_wFont = doc->AddFontFormat(applyCharFormat(current, withColour));
}

// Only the bits in mask change: with bold in mask and effects 0, bold goes off and an italic cell
// stays italic.
void CCell6::SetTextEffects(DWORD effects, DWORD mask, CSheetDoc* doc)
{
    CCharFormat format = doc->GetFontFormat(m_wFont);
    format.dwEffects = (format.dwEffects & ~mask) | (effects & mask);
    m_wFont = doc->AddFontFormat(format);
}

// Called per cell of a block. The low flag bits say which lines are wanted, the edge bits say
// where this cell lies in the block, and an outer line is drawn only where both agree.
void CCell6::SetBorder(const CELL_SET_BORDER& r, CSheetDoc* doc)
{
    const CInterior* current = doc->GetInterior(m_wInterior);
    CInterior interior = current ? *current : CInterior{};
    const DWORD f = r.flags;
    enum { L, T, R, B };
    auto take = [&](int side, int line) { interior.sides[side] = CBorder{r.colours[line], r.styles[line]}; };
    if ((f & 1) && (f & CELL_SET_BORDER::LeftEdge))
        take(L, 0);
    if ((f & 2) && (f & CELL_SET_BORDER::TopEdge))
        take(T, 1);
    if ((f & 4) && (f & CELL_SET_BORDER::RightEdge))
        take(R, 2);
    if ((f & 8) && (f & CELL_SET_BORDER::BottomEdge))
        take(B, 3);
    // The position matters: this also removes outer lines taken above, while the inside lines
    // below are set afterwards and remain. Only the style goes to 0; colours stay in the entry.
    if (f & CELL_SET_BORDER::ClearAll)
        for (CBorder& side : interior.sides)
            side.style = 0;
    if (f & 0x10) {
        if (!(f & CELL_SET_BORDER::TopEdge))
            take(T, 4);
        if (!(f & CELL_SET_BORDER::BottomEdge))
            take(B, 4);
    }
    if (f & 0x20) {
        if (!(f & CELL_SET_BORDER::LeftEdge))
            take(L, 5);
        if (!(f & CELL_SET_BORDER::RightEdge))
            take(R, 5);
    }
    m_wInterior = doc->AddInterior(interior);
}

// ---- stored form ----

void CCell6::Serialize(CArchive& ar)
{
    // Both branches must name the same fields in the same order, including the three spare DWORDs
    // at the end. m_lParam and the user data are not stored.
    if (ar.IsStoring()) {
        ar << m_strTip << m_strFormula << m_wFormat << m_wFont << m_wInterior << m_wMerge;
        if (storable(m_value.vt))
            ar << static_cast<const VARIANT&>(m_value);
        else
            ar << static_cast<const VARIANT&>(COleVariant());
        ar << m_pattern.GetCode() << m_dwFlags << DWORD(0) << DWORD(0) << DWORD(0);
    } else {
        DWORD pattern = 0, reserved = 0;
        ar >> m_strTip >> m_strFormula >> m_wFormat >> m_wFont >> m_wInterior >> m_wMerge >> m_value >> pattern
            >> m_dwFlags >> reserved >> reserved >> reserved;
        // A stored code of 0 stands for no pattern and is replaced by the default number pattern.
        m_pattern.SetCode(pattern ? pattern : CPattern::NewNumberPattern);
    }
}

namespace {
// The text a cell measures and draws: a leading apostrophe only marks a text and is not shown.
QString shownText(const CCell6& cell)
{
    QString text = cell.GetText();
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    return text;
}

// A null doc is allowed and gives the metrics of a default character format.
QFontMetrics cellMetrics(const CCell6& cell, const CSheetDoc* doc)
{
    return QFontMetrics(SheetCellFont(doc ? doc->GetFontFormat(cell.m_wFont) : CCharFormat()));
}
} // namespace

int CCell6::CalcWidth(const CSheetPage& page, const CSheetDoc* doc, int column) const
{
    QString text = shownText(*this);
    if (IsCovered() || text.isEmpty())
        return 0;
    if (text.contains(u'\n')) {
        // Only the line with the most characters counts.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString longest;
        for (const QString& line : text.split(u'\n'))
            if (line.size() > longest.size())
                longest = line;
        text = longest;
    }
    int width = cellMetrics(*this, doc).horizontalAdvance(text);
    // A hand-sized column gets its own width back, since the 10 taken off here is added again
    // below. Otherwise wrapped text asks for at most 270 + 10 = 280.
    if (IsMultiline())
        width = page.m_setHandSized.count(column) ? page.ColWidth(column) - 10 : std::min(width, 270);
    return width + 10;
}

int CCell6::CalcHeight(const CSheetDoc* doc, int width) const
{
    const QString text = shownText(*this);
    if (IsCovered() || text.isEmpty())
        return 0;
    const QFontMetrics metrics = cellMetrics(*this, doc);
    // A text without CR-LF pairs is one line for a wrapping cell, which breaks it by words in its
    // width less the margins.
    if (IsMultiline() && !text.contains(QStringLiteral("\r\n")))
        return metrics.boundingRect(QRect(0, 0, std::max(1, width - 6), 1 << 20), Qt::TextWordWrap, text).height() + 4;
    // Otherwise a line per line break as it is drawn (a CR-LF pair is one break).
    int lines = 1 + static_cast<int>(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).count(u'\n'));
    // A merged block shares its lines among its rows.
    if (IsMaster() && MergeRows() > 1)
        lines -= MergeRows() - 1;
    return metrics.height() * lines + 4;
}

QFont SheetCellFont(const CCharFormat& format)
{
    QFont font(format.FaceName().isEmpty() ? QStringLiteral("Arial") : format.FaceName());
    // yHeight is in twentieths of a point, so 200 gives 10 points. The floor of 20 gives at least
    // 1 point, as Qt accepts only sizes above zero.
    font.setPointSizeF(std::max<LONG>(format.yHeight, 20) / 20.0);
    font.setBold(format.dwEffects & CCharFormat::CFE_BOLD);
    font.setItalic(format.dwEffects & CCharFormat::CFE_ITALIC);
    font.setUnderline(format.dwEffects & CCharFormat::CFE_UNDERLINE);
    font.setStrikeOut(format.dwEffects & CCharFormat::CFE_STRIKEOUT);
    return font;
}
