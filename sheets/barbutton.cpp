/*
 * Exposes one user button of a book's toolbar as an automation object whose properties can be read
 * and set by name. The object keeps the book and the button's id, not a pointer, and looks the
 * button up again on each access, so a button that has left the bar is noticed. Getters read
 * through Designed; setters go through Change, which edits a copy and hands it to the button bar
 * in one call. The dispatch map ties the property names to these pairs.
 */
#include "sheets/barbutton.h"

#include "platform/com/dispatchmap.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/userbuttons.h"
#include "platform/ui/resources.h"
#include "base/foundation/commandids.h"

namespace {
// {8D2A6E53-7C1B-4E7A-A3F0-5B9C21D0E641}
constexpr GUID IID_IBarButton{0x8d2a6e53, 0x7c1b, 0x4e7a, {0xa3, 0xf0, 0x5b, 0x9c, 0x21, 0xd0, 0xe6, 0x41}};
} // namespace

CBarButton::CBarButton(CSheetDoc* book, DWORD id) : m_pBook(book), m_nId(id)
{
    EnableAutomation();
}

CBarButton::~CBarButton() = default;

const DispatchMap& CBarButton::dispatchMap()
{
    // Built on the first call and shared by all instances; callers may keep the address.
    static const DispatchMap map = [] {
        using B = CBarButton;
        // Caption takes DISPID_VALUE, which makes it the default property.
        DispatchMap m(QStringLiteral("IBarButton"), IID_IBarButton);
        DispatchMapBuilder<B>(m)
            .property(u"Caption", DISPID_VALUE, &B::GetCaption, &B::SetCaption)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_CAPTION))
            .property(u"ToolTip", 1, &B::GetToolTip, &B::SetToolTip)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_TIP))
            .property(u"Tag", 2, &B::GetTag, &B::SetTag)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_TAG))
            .property(u"DropDown", 3, &B::GetDropDown, &B::SetDropDown)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_DROPDOWN))
            .property(u"Menu", 4, &B::GetMenu, &B::SetMenu)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_MENU));
        return m;
    }();
    return map;
}

QString CBarButton::GetControlName() const
{
    const CUserButton* button = m_pBook->m_buttonBar.FindById(m_nId);
    // The number is the command's offset from kUserButtonFirst, so the first command gives
    // "Button0". A missing button gives an empty name, not an error.
    return button ? QStringLiteral("Button%1").arg(button->command - kUserButtonFirst) : QString();
}

const CUserButton& CBarButton::Designed() const
{
    const CUserButton* button = m_pBook->m_buttonBar.FindById(m_nId);
    if (!button)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return *button;
}

template <class F>
void CBarButton::Change(F change)
{
    // Designed throws before anything changes if the button is gone.
    CUserButton values = Designed();
    change(values);
    m_pBook->m_buttonBar.ChangeButton(values);
}

QString CBarButton::GetCaption()
{
    return Designed().caption;
}
void CBarButton::SetCaption(const QString& caption)
{
    Change([&](CUserButton& b) { b.caption = caption; });
}
QString CBarButton::GetToolTip()
{
    return Designed().toolTip;
}
void CBarButton::SetToolTip(const QString& tip)
{
    Change([&](CUserButton& b) { b.toolTip = tip; });
}
QString CBarButton::GetTag()
{
    return Designed().tag;
}
void CBarButton::SetTag(const QString& tag)
{
    Change([&](CUserButton& b) { b.tag = tag; });
}
bool CBarButton::GetDropDown()
{
    return Designed().dropDown;
}
void CBarButton::SetDropDown(bool on)
{
    Change([&](CUserButton& b) { b.dropDown = on; });
}
QString CBarButton::GetMenu()
{
    return Designed().menu;
}
void CBarButton::SetMenu(const QString& menu)
{
    Change([&](CUserButton& b) { b.menu = menu; });
}
