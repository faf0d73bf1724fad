#include "program/documents/finder.h"

#include "data/journal/docfinder.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/documents/docfields.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/operations.h"
#include "program/shell/automationerrors.h"

namespace {

enum : UINT { IDS_FINDER_DOC = 49458 }; // the object's description in the type information

// {3118C620-3DFD-11D2-95D2-AE865CC4FB49}
constexpr GUID IID_IFinder{0x3118c620, 0x3dfd, 0x11d2, {0x95, 0xd2, 0xae, 0x86, 0x5c, 0xc4, 0xfb, 0x49}};

// Each row found refreshes the cached operation's header, unless the cache holds it loaded or
// changed: then the object already has all the row has, or the user's edits.
class CCachingDocFinder : public CDocFinder {
public:
    void Next(const SHORT_OPERATION_INFO& row) override
    {
        COperation* op = COperationHash::GetOperation(row.ID);
        if (!op->IsLoaded() && !op->IsModified())
            op->FromInfo(row);
    }
};

class CFinder : public CCmdTarget {
public:
    CFinder() { EnableAutomation(); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IFinder"), IID_IFinder);
            m.setDocumentation(CResources::LoadString(IDS_FINDER_DOC));
            DispatchMapBuilder<CFinder>(m)
                .readOnly(u"Operations", 1, &CFinder::GetOperations)
                .method(u"AddCriteria", 2, &CFinder::AddCriteria, {u"Field", u"Compare", u"Value"})
                .method(u"Find", 3, &CFinder::Find)
                .method(u"NewFind", 4, &CFinder::NewFind)
                .readOnly(u"TooMany", 5, &CFinder::GetTooMany);
            return m;
        }();
        return map;
    }

private:
    IDispatch* GetOperations() { return CreateOperations(m_finder.m_FoundIds); }

    void AddCriteria(const QString& field, const QString& compare, const COleVariant& value)
    {
        if (m_finder.m_Criteria.size() >= kMaxScriptCriteria)
            ThrowAutomationError(IDS_TOO_MANY_CRITERIA);
        const int code = DocFieldByName(field);
        if (code < 0)
            ThrowAutomationError(AUTO_E_BADREF);
        const int comparison = DocComparisonByText(code, compare);
        if (comparison < 0)
            ThrowAutomationError(AUTO_E_BADREF);
        CDocFinder::CCriteria c;
        c.Field = code;
        c.Comparison = comparison;
        c.Value.ChangeType(DocFieldValueType(code), const_cast<VARIANT*>(static_cast<const VARIANT*>(&value)));
        m_finder.m_Criteria.push_back(c);
    }

    // A repeated search starts from an empty list: the ids of an earlier run are not counted
    // again toward the limit of a hundred.
    bool Find()
    {
        m_tooMany = false;
        m_finder.m_FoundIds.clear();
        const CDocFinder::RetCode result = m_finder.Find();
        if (result == CDocFinder::DbError)
            return false;
        m_tooMany = result == CDocFinder::TooMany;
        return true;
    }

    void NewFind()
    {
        m_tooMany = false;
        m_finder.m_Criteria.clear();
    }

    bool GetTooMany() { return m_tooMany; }

    CCachingDocFinder m_finder;
    bool m_tooMany = false;
};

} // namespace

IDispatch* CreateDocumentFinder()
{
    return (new CFinder)->GetIDispatch(false);
}
