// The assistant of a dynamic-help bar as scripts see it: the bar shown or hidden, its caption,
// and a page shown in it by address or as HTML text. One object per bar while a script holds it;
// once the bar's window is gone every member does nothing and reads false or empty.
#include "outside/cmlib/cmlib.h"
#include "outside/cmlib/cmstrings.h"

#include "base/web/webpane.h"
#include "platform/com/automationobject.h"
#include "platform/core/context.h"

#include <QDockWidget>
#include <QPointer>
#include <QUrl>

#include <map>

namespace {

// {5B1E7C43-6A0D-4F0B-9C7E-2D44A1C0B731}
constexpr GUID IID_IMcmAssistant{0x5b1e7c43, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

class CAssistant;
// The object of each bar that a script holds; no reference (the script's keep it).
struct HeldAssistants {
    std::map<const CDynamicHelpBar*, CAssistant*> held;
};
std::map<const CDynamicHelpBar*, CAssistant*>& assistants()
{
    return zemState<HeldAssistants>().held;
}

class CAssistant : public CAutomationObject {
public:
    explicit CAssistant(CDynamicHelpBar* bar) : m_bar(bar), m_dock(bar->dock()) { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            using A = CAssistant;
            DispatchMap m(QStringLiteral("IAssistant"), IID_IMcmAssistant);
            DispatchMapBuilder<A>(m)
                .property(u"Visible", 1, &A::GetVisible, &A::SetVisible)
                .doc(CmLoadString(IDS_CM_ASSISTANT_VISIBLE))
                .property(u"Caption", 2, &A::GetCaption, &A::SetCaption)
                .doc(CmLoadString(IDS_CM_ASSISTANT_CAPTION))
                .method(u"Navigate", 3, &A::Navigate, {u"Address"})
                .doc(CmLoadString(IDS_CM_ASSISTANT_NAVIGATE))
                .method(u"ShowHTML", 4, &A::ShowHTML, {u"Text"})
                .doc(CmLoadString(IDS_CM_ASSISTANT_SHOW_HTML));
            return m;
        }();
        return map;
    }

    bool GetVisible() { return Bar() && !m_dock->isHidden(); }
    void SetVisible(bool on)
    {
        if (Bar())
            m_dock->setVisible(on);
    }
    QString GetCaption() { return Bar() ? m_dock->windowTitle() : QString(); }
    void SetCaption(const QString& caption)
    {
        if (Bar())
            m_dock->setWindowTitle(caption);
    }
    // An address as a user would type it: a URL, or a file's path; empty shows an empty page.
    void Navigate(const QString& address)
    {
        if (Bar())
            m_bar->NavigateTo(address.trimmed().isEmpty() ? QStringLiteral("about:blank")
                                                          : QUrl::fromUserInput(address).toString());
    }
    void ShowHTML(const QString& text)
    {
        if (Bar())
            m_bar->ShowHtml(text);
    }

protected:
    void OnFinalRelease() override
    {
        if (m_bar)
            assistants().erase(m_bar);
        CAutomationObject::OnFinalRelease();
    }

private:
    // The bar while its window lives; a bar whose window has gone is let go for good.
    CDynamicHelpBar* Bar()
    {
        if (m_bar && !m_dock) {
            assistants().erase(m_bar);
            m_bar = nullptr;
        }
        return m_bar;
    }

    CDynamicHelpBar* m_bar;
    QPointer<QDockWidget> m_dock;
};

} // namespace

IDispatch* mcmGetAssistant(CDynamicHelpBar* helpBar, void* frame)
{
    if (!helpBar || !frame || !helpBar->dock())
        return nullptr;
    auto& held = assistants();
    if (const auto it = held.find(helpBar); it != held.end())
        return it->second->GetIDispatch(true);
    auto* assistant = new CAssistant(helpBar);
    held[helpBar] = assistant;
    IDispatch* dispatch = assistant->GetIDispatch(true);
    assistant->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}

const DispatchMap& mcmAssistantDispatchMap()
{
    return CAssistant::dispatchMap();
}
