/*
 * Places combos on two tool bars and keeps them in step with an owner window through WM_NOTIFY.
 * Create builds the combos, and PositionCombos, called after it, puts them where the bar's command
 * buttons stood. OnUpdateCmdUI asks the owner for its state and shows it, unless a combo of that
 * bar holds the focus. In the other direction, the zoom bar sends its index with every
 * notification, while the format bar sends a face or size with FN_SETFORMAT when its combo loses
 * the focus. Sizes are kept in twips, twentieths of a point, and turned into text only for
 * display.
 */
#include "base/controls/zoombars.h"

#include "base/controls/flatcombo.h"
#include "base/controls/fontcombos.h"
#include "platform/ui/modal.h"
#include "platform/ui/focuschain.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

namespace {

// In points. FillSizes offers these for scalable faces; other faces list the sizes they really
// have.
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The combos' keyboard: Tab moves on, Escape restores from the owner and then acts as Enter,
// Enter reports, Up and Down open the list.
class ComboKeys : public QObject {
public:
    // The combo becomes the parent and deletes this object, so callers create it with new and keep
    // no pointer.
    ComboKeys(QComboBox* combo, std::function<void()> restore, std::function<void()> enter)
        : QObject(combo), m_combo(combo), m_restore(std::move(restore)), m_enter(std::move(enter))
    {
        AfxInstallEventFilter(combo, this);
        // In an editable combo the keys go to the line edit, so it needs the filter as well; a
        // combo that is not editable has none.
        if (combo->lineEdit())
            AfxInstallEventFilter(combo->lineEdit(), this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* e = static_cast<QKeyEvent*>(event);
        switch (e->key()) {
        case Qt::Key_Tab: AfxFocusNextTabStop(m_combo, false); return true;
        case Qt::Key_Escape:
            // Restoring comes first so that Enter reports the owner's value, not the abandoned
            // one. If the owner does not answer, the combo keeps what it had and Enter is still
            // reported.
            m_restore();
            m_enter();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: m_enter(); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With Alt or Ctrl held, the key is left to the combo's own handling.
            if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
                return false;
            m_combo->showPopup();
            return true;
        default: return false;
        }
    }

private:
    QComboBox* m_combo;
    std::function<void()> m_restore, m_enter;
};

// Replaces the placeholder button of the command with the widget, or adds the widget at the end.
void placeCombo(QToolBar* bar, UINT cmd, QWidget* combo)
{
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->data().toUInt() == cmd) {
            // The widget goes in before the button is removed, because the button's action marks
            // the position.
            bar->insertWidget(a, combo);
            bar->removeAction(a);
            return;
        }
    bar->addWidget(combo);
}

// An owner set on the bar wins; otherwise the nearest parent widget that belongs to a CWnd is
// used. With neither, Notify sends nothing and returns 0, which its callers take as no answer.
CWnd* ownerOf(const CFlatToolBar& bar)
{
    if (bar.m_pOwner)
        return bar.m_pOwner;
    for (QWidget* w = bar.m_hWnd ? bar.m_hWnd->parentWidget() : nullptr; w; w = w->parentWidget())
        if (CWnd* wnd = CWnd::FromHandlePermanent(w))
            return wnd;
    return nullptr;
}

// In an editable combo the focus sits on the inner line edit, so descendants count too.
bool holdsFocus(const QWidget* combo)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == combo || combo->isAncestorOf(focus));
}

} // namespace

// --- zoom -------------------------------------------------------------------------------------

const char* const CZoomBar::kZoomTexts[7] = {"25%", "50%", "75%", "100%", "150%", "200%", "300%"};

BOOL CZoomBar::Create(QWidget* parent, UINT id)
{
    CFlatToolBar::Create(parent, id);
    m_zoom = new CFlatComboBox(bar());
    m_zoom->setObjectName(QStringLiteral("zoom"));
    m_zoom->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    for (const char* text : kZoomTexts)
        m_zoom->addItem(QString::fromLatin1(text));
    // Index 3 is "100%", shown until the owner is first asked.
    m_zoom->setCurrentIndex(3);
    m_zoom->setFixedWidth(65);
    // The tip is the part of the string after its first line break; a string without one gives an
    // empty tip.
    m_zoom->setToolTip(AfxLoadString(ID_ZOOM).section(QLatin1Char('\n'), 1, 1));
    new ComboKeys(
        m_zoom, [this] { SyncFromOwner(); },
        [this] {
            int index = m_zoom->currentIndex();
            Notify(NM_RETURN, &index);
        });
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so SyncFromOwner
    // does not echo the owner's zoom back to it.
    QObject::connect(m_zoom, &QComboBox::activated, m_zoom, [this](int) {
        int index = m_zoom->currentIndex();
        Notify(NM_RETURN, &index);
    });
    // The signal reports focus changes in the whole application, so the combo has to be picked
    // out. The connection ends with the combo, but the lambda uses the bar too, so the bar must
    // live at least as long.
    QObject::connect(qApp, &QApplication::focusChanged, m_zoom, [this](QWidget* from, QWidget* to) {
        int index = m_zoom->currentIndex();
        if (to == m_zoom)
            Notify(NM_SETFOCUS, &index);
        else if (from == m_zoom)
            Notify(NM_KILLFOCUS, &index);
    });
    return TRUE;
}

void CZoomBar::PositionCombos()
{
    placeCombo(bar(), ID_ZOOM, m_zoom);
}

// The index goes both ways: the owner receives the caller's value and may replace it, as it does
// for ZN_GETZOOM. SendMessage returns after the owner has handled the message, so the structure
// can live on the stack.
LRESULT CZoomBar::Notify(int code, int* index)
{
    CWnd* owner = ownerOf(*this);
    if (!owner)
        return 0;
    NMZOOM nm;
    nm.hdr = {m_hWnd, std::uintptr_t(GetDlgCtrlID()), code};
    nm.index = *index;
    const LRESULT answer = owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    *index = nm.index;
    return answer;
}

void CZoomBar::SyncFromOwner()
{
    int index = m_zoom->currentIndex();
    // An unanswered question or an index outside the list leaves the combo as it is: with seven
    // entries, 7 is ignored.
    if (Notify(ZN_GETZOOM, &index) && index != m_zoom->currentIndex() && index >= 0 && index < m_zoom->count())
        m_zoom->setCurrentIndex(index);
}

void CZoomBar::OnUpdateCmdUI()
{
    // While the user is in the combo, a sync would overwrite a choice not yet reported.
    if (!holdsFocus(m_zoom))
        SyncFromOwner();
}

// --- format -----------------------------------------------------------------------------------

BOOL CFormatBar::Create(QWidget* parent, UINT id)
{
    CFlatToolBar::Create(parent, id);
    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int w = QFontMetrics(gui).averageCharWidth();
    m_face = new CFlatComboBox(bar());
    m_face->setIconSize(QSize(16, 13));
    m_face->setEditable(true);
    // Typed text must not become a row: each row's data is an index into m_entries, and an
    // inserted row would have none.
    m_face->setInsertPolicy(QComboBox::NoInsert);
    m_face->setFont(gui);
    m_face->setFixedWidth(32 * w);
    m_face->lineEdit()->setMaxLength(32);
    m_face->setToolTip(AfxLoadString(ID_FORMAT_FACE).section(QLatin1Char('\n'), 1, 1));
    m_size = new CFlatComboBox(bar());
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_size->setFont(gui);
    m_size->setFixedWidth(10 * w);
    m_size->lineEdit()->setMaxLength(4);
    m_size->setToolTip(AfxLoadString(ID_FORMAT_SIZE).section(QLatin1Char('\n'), 1, 1));
    FillFaces();
    // NM_RETURN carries no format here. The typed face or size is sent once the combo loses the
    // focus.
    for (QComboBox* combo : {m_face, m_size})
        new ComboKeys(
            combo, [this] { SyncFromOwner(); }, [this] { Notify(NM_RETURN, nullptr); });
    QObject::connect(m_face, &QComboBox::activated, m_face, [this](int) { Notify(NM_RETURN, nullptr); });
    QObject::connect(m_size, &QComboBox::activated, m_size, [this](int) { Notify(NM_RETURN, nullptr); });
    QObject::connect(qApp, &QApplication::focusChanged, m_face, [this](QWidget* from, QWidget* to) {
        // The face is handled before the size. When the focus goes from face to size, ApplyFace
        // has therefore completed and sent the name by the time FillSizes lists the sizes for it.
        for (QComboBox* combo : {m_face, m_size}) {
            const bool had = from && (from == combo || combo->isAncestorOf(from));
            const bool has = to && (to == combo || combo->isAncestorOf(to));
            if (has && !had) {
                if (combo == m_size)
                    FillSizes();
                Notify(NM_SETFOCUS, nullptr);
            } else if (had && !has) {
                Notify(NM_KILLFOCUS, nullptr);
                if (combo == m_face)
                    ApplyFace();
                else
                    ApplySize();
            }
        }
    });
    return TRUE;
}

void CFormatBar::PositionCombos()
{
    placeCombo(bar(), ID_FORMAT_FACE, m_face);
    placeCombo(bar(), ID_FORMAT_SIZE, m_size);
}

void CFormatBar::FillFaces()
{
    // Clearing the list loses the text, so it is saved and put back at the end.
    const QString current = m_face->currentText();
    m_face->clear();
    m_entries.clear();
    // A family that supports both writing systems gets two entries, one for each character set;
    // the script in brackets then tells their rows apart.
    const std::pair<QFontDatabase::WritingSystem, BYTE> passes[] = {{QFontDatabase::Cyrillic, 204},
                                                                    {QFontDatabase::Symbol, 2}};
    for (const auto& [system, charSet] : passes)
        for (const QString& family : QFontDatabase::families(system))
            m_entries.push_back({family, QFontDatabase::writingSystemName(system), charSet, 0,
                                 QFontDatabase::isSmoothlyScalable(family) ? 0x200 : 0});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const FontEntry& e = m_entries[i];
        const bool twice =
            std::count_if(m_entries.begin(), m_entries.end(), [&e](const FontEntry& o) { return o.face == e.face; }) > 1;
        const QString text = twice && !e.script.isEmpty() ? QStringLiteral("%1 (%2)").arg(e.face, e.script) : e.face;
        // Rows are inserted in alphabetical order, so a row's position is not its position in
        // m_entries. The entry index travels as item data, and an entry must be looked up through
        // it.
        int at = 0;
        while (at < m_face->count() && QString::localeAwareCompare(m_face->itemText(at), text) < 0)
            ++at;
        // TrueType and printer faces carry their mark before the name.
        const DWORD type = (e.flags & 0x200) ? TRUETYPE_FONTTYPE : (e.flags & 0x400) ? DEVICE_FONTTYPE : 0;
        m_face->insertItem(at, FontTypeMark(type), text, int(i));
    }
    const int again = m_face->findText(current, Qt::MatchStartsWith);
    m_face->setCurrentIndex(again);
    if (again < 0)
        m_face->setEditText(current);
}

// To set, the caller passes its own format. To ask, it passes null and a slot, which receives the
// pointer the owner left in the message; the format stays the owner's. Without an owner the slot
// is not touched.
LRESULT CFormatBar::Notify(int code, CCharFormat* format, CCharFormat** slot)
{
    CWnd* owner = ownerOf(*this);
    if (!owner)
        return 0;
    NMCHARFORMAT nm;
    nm.hdr = {m_hWnd, std::uintptr_t(GetDlgCtrlID()), code};
    nm.format = format;
    const LRESULT answer = owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    if (slot)
        *slot = nm.format;
    return answer;
}

void CFormatBar::SelectFace(const QString& face, BYTE charSet)
{
    for (int i = 0; i < m_face->count(); ++i) {
        // The row text may end in a script, so the prefix test only narrows the search: "Sans"
        // also begins "Sans Mono". The entry's face decides, and character set 1 accepts any set.
        if (!m_face->itemText(i).startsWith(face))
            continue;
        const FontEntry& e = m_entries[size_t(m_face->itemData(i).toInt())];
        if (e.face == face && (charSet == 1 || e.charSet == charSet)) {
            m_face->setCurrentIndex(i);
            return;
        }
    }
    // No entry has this face with this character set: take a row whose whole text matches,
    // ignoring case, or show the name without a selected row.
    const int i = m_face->findText(face, Qt::MatchFixedString);
    m_face->setCurrentIndex(i);
    if (i < 0)
        m_face->setEditText(face);
}

void CFormatBar::SyncFromOwner()
{
    CCharFormat* format = nullptr;
    if (!Notify(FN_GETFORMAT, nullptr, &format) || !format)
        return;
    const DWORD both = CCharFormat::CFM_FACE | CCharFormat::CFM_CHARSET;
    // A face is shown only when the owner vouches for both name and character set; otherwise the
    // field is emptied, as is the size when its own bit is missing.
    if ((format->dwMask & both) == both) {
        SelectFace(format->FaceName(), format->bCharSet);
    } else {
        m_face->setCurrentIndex(-1);
        m_face->setEditText(QString());
    }
    ShowSize((format->dwMask & CCharFormat::CFM_SIZE) ? int(format->yHeight) : -1);
}

void CFormatBar::OnUpdateCmdUI()
{
    if (!holdsFocus(m_face) && !holdsFocus(m_size))
        SyncFromOwner();
}

void CFormatBar::ApplyFace()
{
    const QString typed = m_face->currentText();
    // Text that differs from the selected row is completed to the first row that starts with it,
    // so typing the beginning of a name is enough.
    if (m_face->currentIndex() < 0 || m_face->itemText(m_face->currentIndex()) != typed) {
        const int i = m_face->findText(typed, Qt::MatchStartsWith);
        if (i >= 0)
            m_face->setCurrentIndex(i);
    }
    const QString text = m_face->currentText();
    if (text.isEmpty())
        return;
    CCharFormat cf;
    cf.dwMask = CCharFormat::CFM_FACE | CCharFormat::CFM_CHARSET;
    // A listed face goes out under its entry's name, without the script shown in the row. An
    // unlisted one is sent as typed, with character set 1 and pitch 0.
    const int i = m_face->findText(text, Qt::MatchFixedString);
    if (i >= 0) {
        const FontEntry& e = m_entries[size_t(m_face->itemData(i).toInt())];
        cf.SetFaceName(e.face);
        cf.bCharSet = e.charSet;
        cf.bPitchAndFamily = e.pitchAndFamily;
    } else {
        cf.SetFaceName(text);
        cf.bCharSet = 1;
        cf.bPitchAndFamily = 0;
    }
    Notify(FN_SETFORMAT, &cf);
}

// False means a message was shown and nothing was sent. An empty field also sends nothing but
// counts as success.
bool CFormatBar::ApplySize()
{
    const int twips = ParseSize(m_size->currentText());
    if (twips == -1)
        return true;
    if (twips == -2) {
        AfxMessageBox(IDS_SIZE_NOT_NUMBER, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The limits are 1 and 1638 points. "13" gives 260 twips and passes; "2000" gives 40000 and is
    // refused, as is a negative size, which ParseSize turns into 0.
    if (twips < 20 || twips > 32760) {
        AfxMessageBox(IDS_SIZE_RANGE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CCharFormat cf;
    cf.dwMask = CCharFormat::CFM_SIZE;
    cf.yHeight = twips;
    Notify(FN_SETFORMAT, &cf);
    return true;
}

void CFormatBar::FillSizes()
{
    // The text is read before the list is cleared. After a message for a bad value, the size last
    // shown takes its place; an empty field passes without a message.
    int twips = ParseSize(m_size->currentText());
    if (twips == -2 || (twips >= 0 && (twips < 20 || twips > 32760))) {
        AfxMessageBox(twips == -2 ? IDS_SIZE_NOT_NUMBER : IDS_SIZE_RANGE, MB_OK | MB_ICONINFORMATION);
        twips = m_nCurrentSize;
    }
    m_size->clear();
    // If the face is not in the list, no sizes are offered, and ShowSize below still puts the size
    // back as text.
    const int i = m_face->findText(m_face->currentText(), Qt::MatchFixedString);
    if (i >= 0) {
        const FontEntry& e = m_entries[size_t(m_face->itemData(i).toInt())];
        if (e.flags & 0x200) {
            for (int points : kStandardSizes)
                m_size->addItem(QString::number(points), 0);
        } else {
            for (int points : QFontDatabase::pointSizes(e.face))
                if (m_size->findText(TwipsToText(points * 20)) < 0)
                    m_size->addItem(TwipsToText(points * 20), points * 20);
        }
    }
    ShowSize(twips);
}

void CFormatBar::ShowSize(int twips)
{
    const QString text = TwipsToText(twips);
    // Text that already means this size is left as typed, so "10.50" is not rewritten for 210. A
    // negative size always clears the field and the selection.
    if (ParseSize(m_size->currentText()) != twips || twips < 0) {
        const int i = m_size->findText(text, Qt::MatchFixedString);
        m_size->setCurrentIndex(i);
        if (i < 0)
            m_size->setEditText(text);
    }
    // FillSizes falls back on this value when the typed text is bad.
    m_nCurrentSize = twips;
}

QString CFormatBar::TwipsToText(int twips)
{
    if (twips < 0)
        return {};
    // Rounds to half points: 210 twips make 21 halves, which is odd, and give "10.5"; 200 make 20
    // and give "10".
    const int half = (twips + 5) / 10;
    if (half % 2)
        return QString::asprintf("%.1f", half / 2.0);
    return QString::number((twips + 5) / 20);
}

// Returns twips, or -1 for blank text and -2 for text that is not a number. A negative number
// gives 0, so it cannot be mistaken for either code.
int CFormatBar::ParseSize(const QString& textIn)
{
    QString text = textIn;
    while (!text.isEmpty() && (text[0] == QLatin1Char(' ') || text[0] == QLatin1Char('\t')))
        text.remove(0, 1);
    if (text.isEmpty())
        return -1;
    // A number in the point-decimal convention, and nothing but blanks after it.
    int end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('+') || text[end] == QLatin1Char('-')))
        ++end;
    // A comma ends the number: for "10,5" the scan stops after "10", and the rest is not blank, so
    // the result is -2, as for "12pt".
    while (end < text.size() && (text[end].isDigit() || text[end] == QLatin1Char('.')))
        ++end;
    bool ok = false;
    // The scan lets through a lone sign or several points; the conversion fails on those.
    const double value = text.left(end).toDouble(&ok);
    if (!ok)
        return -2;
    for (int i = end; i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('\t'))
            return -2;
    if (value < 0)
        return 0;
    // Fractions of a twip are cut off: 10.52 points are 210.4 twips and give 210.
    return int(value * 20);
}
