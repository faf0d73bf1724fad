/*
 * Keeps the designed buttons in one ordered list and a script's changed copies in a second,
 * matched by id; lookups of what to show consult the second list first. Designer edits record an
 * undo step when the book is in edit mode and mark the book modified, while the undo counterparts
 * and run-value calls do neither. Changes to the buttons, run values or design mode end in the
 * callback that lets the bar redraw, but selecting a button alone does not. Saving writes designed
 * values only, and loading gives the buttons fresh ids.
 */
#include "sheets/userbuttons.h"

#include "platform/core/archive.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

namespace {

constexpr DWORD kBarTag = 0x55425431; // a bar with buttons follows
// 4999 - 4000 + 1 = 1000, one button for each command number.
constexpr DWORD kMostButtons = kUserButtonLast - kUserButtonFirst + 1;

} // namespace

const CUserButton* CUserButtonBar::FindByCommand(UINT command) const
{
    for (const CUserButton& b : m_buttons)
        if (b.command == command)
            return &b;
    return nullptr;
}

const CUserButton* CUserButtonBar::FindById(DWORD id) const
{
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &m_buttons[size_t(i)];
}

// Gives the position in the designed list, or -1. Ids are handed out from 1, so 0 can stand for
// "no selection" and for "no button before".
int CUserButtonBar::IndexOf(DWORD id) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id)
            return int(i);
    return -1;
}

// A tag set by the script wins over the designed one; an unknown command gives a null string.
QString CUserButtonBar::GetButtonTag(UINT command) const
{
    const CUserButton* b = FindByCommand(command);
    return b ? Shown(*b).tag : QString();
}

// The result refers either into the run list or to the argument itself, so don't keep it across a
// change of the bar.
const CUserButton& CUserButtonBar::Shown(const CUserButton& button) const
{
    for (const CUserButton& r : m_run)
        if (r.id == button.id)
            return r;
    return button;
}

bool CUserButtonBar::SetRunValues(const CUserButton& values)
{
    const int i = IndexOf(values.id);
    if (i < 0)
        return false;
    // What identifies the button and what only the designer changes stay as designed.
    CUserButton shown = values;
    const CUserButton& design = m_buttons[size_t(i)];
    shown.command = design.command;
    shown.menu = design.menu;
    shown.dropDown = design.dropDown;
    // Dropping the old entry first keeps at most one run entry per button.
    std::erase_if(m_run, [&](const CUserButton& r) { return r.id == values.id; });
    // Values equal to the design need no entry: a script that disables a button and then enables
    // it again leaves the run list without it.
    if (!(shown == design))
        m_run.push_back(shown);
    Changed();
    return true;
}

void CUserButtonBar::SetRunHidden(bool hidden)
{
    if (m_bRunHidden == hidden)
        return;
    m_bRunHidden = hidden;
    Changed();
}

void CUserButtonBar::ClearRunValues()
{
    if (m_run.empty() && !m_bRunHidden)
        return;
    m_run.clear();
    m_bRunHidden = false;
    Changed();
}

void CUserButtonBar::SetDesignMode(bool on)
{
    if (m_bDesign == on)
        return;
    m_bDesign = on;
    // The mode is already off here, so a view that asks during the update sees the new state.
    if (!on) {
        m_nSelected = 0;
        // The views learn that the design state ended.
        if (m_pBook)
            m_pBook->UpdateAllViews(nullptr, kHintEndBarDesign);
    }
    Changed();
}

void CUserButtonBar::Changed() const
{
    if (changed)
        changed();
}

// Takes the lowest unused number, so a removed button's number is used again: with 4000 and 4002
// taken, the next is 4001.
UINT CUserButtonBar::FreeCommand() const
{
    for (UINT command = kUserButtonFirst; command <= kUserButtonLast; ++command)
        if (!FindByCommand(command))
            return command;
    return 0;
}

const CUserButton& CUserButtonBar::AddButton(const QString& caption)
{
    CUserButton button;
    button.id = m_nNextId++;
    button.command = FreeCommand();
    button.caption = caption;
    m_buttons.push_back(button);
    m_nSelected = button.id;
    if (m_pBook && m_pBook->m_bEditMode)
        m_pBook->m_undo.RecordButton(CSheetUndo::kButtonInserted, button);
    if (m_pBook)
        m_pBook->SetModifiedFlag(TRUE);
    Changed();
    return m_buttons.back();
}

bool CUserButtonBar::ChangeButton(const CUserButton& values)
{
    const int i = IndexOf(values.id);
    if (i < 0 || m_buttons[size_t(i)] == values)
        return false;
    // Recorded before the overwrite, because the undo step needs the old values.
    if (m_pBook && m_pBook->m_bEditMode)
        m_pBook->m_undo.RecordButton(CSheetUndo::kButtonChanged, m_buttons[size_t(i)]);
    m_buttons[size_t(i)] = values;
    if (m_pBook)
        m_pBook->SetModifiedFlag(TRUE);
    Changed();
    return true;
}

bool CUserButtonBar::RemoveButton(DWORD id)
{
    const int i = IndexOf(id);
    if (i < 0)
        return false;
    // Must come before the erase: both the button and its neighbour's id are read from the list as
    // it still stands.
    if (m_pBook && m_pBook->m_bEditMode)
        m_pBook->m_undo.RecordRemovedButton(m_buttons[size_t(i)], FindPreviousId(id));
    m_buttons.erase(m_buttons.begin() + i);
    std::erase_if(m_run, [id](const CUserButton& r) { return r.id == id; });
    if (m_nSelected == id)
        m_nSelected = 0;
    if (m_pBook)
        m_pBook->SetModifiedFlag(TRUE);
    Changed();
    return true;
}

// Swaps the values in place, so the button keeps its position; the returned copy holds what was
// replaced. Null means the button is not on the bar.
std::unique_ptr<CUserButton> CUserButtonBar::UnChangeButton(const CUserButton& saved)
{
    const int i = IndexOf(saved.id);
    if (i < 0)
        return nullptr;
    auto was = std::make_unique<CUserButton>(m_buttons[size_t(i)]);
    m_buttons[size_t(i)] = saved;
    Changed();
    return was;
}

void CUserButtonBar::RemoveButtonUndo(DWORD id)
{
    const int i = IndexOf(id);
    if (i < 0)
        return;
    m_buttons.erase(m_buttons.begin() + i);
    std::erase_if(m_run, [id](const CUserButton& r) { return r.id == id; });
    if (m_nSelected == id)
        m_nSelected = 0;
    Changed();
}

void CUserButtonBar::InsertButtonUndo(const CUserButton& button, DWORD after)
{
    if (IndexOf(button.id) >= 0)
        return;
    // With the earlier button at index 2 this gives 3, the place right after it. An `after` of 0,
    // or one no longer on the bar, gives 0, the front.
    const int before = after ? IndexOf(after) + 1 : 0;
    m_buttons.insert(m_buttons.begin() + std::max(0, before), button);
    // Keeps later ids unique: putting back id 7 when the next was 5 moves the next to 8.
    m_nNextId = std::max(m_nNextId, button.id + 1);
    Changed();
}

DWORD CUserButtonBar::FindPreviousId(DWORD id) const
{
    const int i = IndexOf(id);
    return i > 0 ? m_buttons[size_t(i - 1)].id : 0;
}

void CUserButtonBar::Clear()
{
    m_buttons.clear();
    m_run.clear();
    m_bRunHidden = false;
    m_nSelected = 0;
    m_nNextId = 1;
    Changed();
}

void CUserButtonBar::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_buttons.empty()) {
            ar << DWORD(0);
            return;
        }
        ar << kBarTag << DWORD(m_buttons.size());
        // Ids and the enabled and visible flags are not written; list order alone carries the
        // buttons' positions.
        for (const CUserButton& b : m_buttons)
            ar << DWORD(b.command) << b.caption << b.toolTip << b.menu << b.tag << BYTE(b.dropDown ? 1 : 0);
        return;
    }
    m_buttons.clear();
    m_run.clear();
    m_bRunHidden = false;
    m_nSelected = 0;
    m_nNextId = 1;
    DWORD tag;
    ar >> tag;
    if (tag != 0) {
        DWORD count;
        if (tag == kBarTag)
            ar >> count;
        // The tag is tested first because the count is only read when the tag matches.
        if (tag != kBarTag || count > kMostButtons)
            throw CArchiveException(CArchiveException::badIndex, QStringLiteral("user button bar"));
        for (DWORD i = 0; i < count; ++i) {
            CUserButton b;
            DWORD command;
            BYTE dropDown;
            ar >> command >> b.caption >> b.toolTip >> b.menu >> b.tag >> dropDown;
            // Commands must be in range and unique, since lookups by command stop at the first
            // match.
            if (command < kUserButtonFirst || command > kUserButtonLast || FindByCommand(command))
                throw CArchiveException(CArchiveException::badIndex, QStringLiteral("user button %1").arg(command));
            b.command = command;
            b.dropDown = dropDown != 0;
            b.id = m_nNextId++;
            m_buttons.push_back(b);
        }
    }
    Changed();
}
