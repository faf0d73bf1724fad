// The page set-up of a sheet page as scripts see it (ISheet PageSetup): margins and header and
// footer distances in tenths of a millimetre, the header and footer texts, the orientation and
// the fit to the paper. The object shares the page's set-up, so a change shows in printing.
#include "platform/com/automationobject.h"
#include "sheets/page.h"
#include "sheets/sheetprint.h"

namespace {

// {7EA8C2F0-FA19-11D2-9FB6-0080480180F7}
constexpr GUID IID_ISheetPageSetup{0x7ea8c2f0, 0xfa19, 0x11d2, {0x9f, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Keeps no values of its own: a getter reads a field of the shared CSheetPageSetup and the
// matching setter writes the same field. Two wrappers holding the same set-up therefore see each
// other's changes at once. A new property needs its accessor pair here and an entry in
// dispatchMap().
class CPageSetupAuto : public CAutomationObject {
public:
    // The shared pointer makes the wrapper a co-owner, so the set-up stays alive while a script
    // holds the object, even if the page drops its own pointer.
    explicit CPageSetupAuto(std::shared_ptr<CSheetPageSetup> setup) : m_setup(std::move(setup)) { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    // The map is built on the first call and then shared by all instances. It holds member
    // pointers and no object, which is what lets one map serve them all.
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            using A = CPageSetupAuto;
            DispatchMap m(QStringLiteral("IPageSetup"), IID_ISheetPageSetup);
            DispatchMapBuilder<A>(m)
                .property(u"LeftMargin", 1, &A::GetLeft, &A::SetLeft)
                .property(u"TopMargin", 2, &A::GetTop, &A::SetTop)
                .property(u"RightMargin", 3, &A::GetRight, &A::SetRight)
                .property(u"BottomMargin", 4, &A::GetBottom, &A::SetBottom)
                .property(u"HeaderMargin", 5, &A::GetHeaderDistance, &A::SetHeaderDistance)
                .property(u"FooterMargin", 6, &A::GetFooterDistance, &A::SetFooterDistance)
                .property(u"Header", 7, &A::GetHeader, &A::SetHeader)
                .property(u"Footer", 8, &A::GetFooter, &A::SetFooter)
                .property(u"Orientation", 9, &A::GetOrientation, &A::SetOrientation)
                .property(u"FitToPage", 10, &A::GetFitToPage, &A::SetFitToPage);
            return m;
        }();
        return map;
    }

    LONG GetLeft() { return m_setup->left; }
    void SetLeft(LONG v) { m_setup->left = int(v); }
    LONG GetTop() { return m_setup->top; }
    void SetTop(LONG v) { m_setup->top = int(v); }
    LONG GetRight() { return m_setup->right; }
    void SetRight(LONG v) { m_setup->right = int(v); }
    LONG GetBottom() { return m_setup->bottom; }
    void SetBottom(LONG v) { m_setup->bottom = int(v); }
    LONG GetHeaderDistance() { return m_setup->headerDistance; }
    void SetHeaderDistance(LONG v) { m_setup->headerDistance = int(v); }
    LONG GetFooterDistance() { return m_setup->footerDistance; }
    void SetFooterDistance(LONG v) { m_setup->footerDistance = int(v); }
    QString GetHeader() { return m_setup->header; }
    void SetHeader(const QString& v) { m_setup->header = v; }
    QString GetFooter() { return m_setup->footer; }
    void SetFooter(const QString& v) { m_setup->footer = v; }
    LONG GetOrientation() { return m_setup->orientation; }
    void SetOrientation(LONG v) { m_setup->orientation = int(v); }
    bool GetFitToPage() { return m_setup->fitToPage; }
    void SetFitToPage(bool v) { m_setup->fitToPage = v; }

private:
    std::shared_ptr<CSheetPageSetup> m_setup;
};

} // namespace

IDispatch* SheetPageSetupDispatch(CSheetPage& page)
{
    // Called for its effect on the page, as the result is dropped. It has to come before the next
    // line, which copies page.m_pPageSetup into the wrapper.
    SheetPageSetup(page);
    auto* object = new CPageSetupAuto(page.m_pPageSetup);
    // The new object starts with one reference and true adds one for the caller, so the count goes
    // 1, 2, and back to 1 after the release below. Releasing first would take it to 0 and destroy
    // the object.
    IDispatch* dispatch = object->GetIDispatch(true);
    object->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}
