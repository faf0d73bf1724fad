#include "program/shell/site.h"

#include "platform/ui/cmdtarget.h"
#include "program/shell/mainapp.h"
#include "program/shell/objecthooks.h"
#include "program/shell/repelems.h"
#include "platform/ui/resources.h"

// The objects' descriptions in the type information.
enum : UINT { IDS_SITE_DOC = 50258 };

namespace {

// {56A71C86-439E-11D3-A063-0080480180F7}
constexpr GUID IID_ISite{0x56a71c86, 0x439e, 0x11d3, {0xa0, 0x63, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

class CSite : public CCmdTarget {
public:
    explicit CSite(const CSiteInfo& info) : m_info(info) { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("ISite"), IID_ISite);
            m.setDocumentation(CResources::LoadString(IDS_SITE_DOC));
            DispatchMapBuilder<CSite>(m)
                .readOnly(u"Kind", 1, &CSite::GetKind)
                .readOnly(u"ID", 2, &CSite::GetID)
                .readOnly(u"Type", 3, &CSite::GetType)
                .readOnly(u"Name", 4, &CSite::GetName)
                .readOnly(u"TypeName", 5, &CSite::GetTypeName)
                .readOnly(u"Operations", 6, &CSite::GetOperations)
                .readOnly(u"Application", 7, &CSite::GetApplication)
                .readOnly(u"IsShortcut", 8, &CSite::GetIsShortcut)
                .readOnly(u"ParentID", 9, &CSite::GetParentID)
                .readOnly(u"Selected", 10, &CSite::GetSelected)
                .readOnly(u"RepElems", 11, &CSite::GetRepElems);
            return m;
        }();
        return map;
    }

private:
    SHORT GetKind() { return SHORT(m_info.kind + 1); }
    LONG GetID() { return m_info.id; }
    SHORT GetType() { return m_info.type; }
    QString GetName() { return m_info.name; }
    QString GetTypeName() { return QStringLiteral("Site"); }
    // The documents of the element and those selected in the document list come as a collection
    // of operations, which the operations area makes; a program without it says which area.
    IDispatch* GetOperations()
    {
        return extRequireHook(&COperationFactories::elementOperations)(m_info.kind, m_info.id);
    }
    // The documents selected in the work view's document list.
    IDispatch* GetSelected()
    {
        const auto& list = extRequireHook(&COperationFactories::operationList);
        const auto selected = extAreaHook(&CDocumentFactories::selectedDocuments);
        return list(selected ? selected() : std::vector<long>{});
    }
    IDispatch* GetApplication()
    {
        CMainApp* app = extGetMainApp();
        return app ? app->GetIDispatch(true) : nullptr;
    }
    bool GetIsShortcut() { return m_info.shortcut; }
    LONG GetParentID() { return m_info.parentId; }
    IDispatch* GetRepElems() { return CreateRepElems(m_info.kind, m_info.id); }

    CSiteInfo m_info;
};

} // namespace

IDispatch* CreateSite(const CSiteInfo& info)
{
    auto* site = new CSite(info);
    return site->GetIDispatch(false); // the creation's reference goes to the caller
}
