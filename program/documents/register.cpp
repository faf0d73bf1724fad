#include "program/documents/register.h"

#include "base/foundation/elementtype.h"
#include "platform/core/variant.h"
#include "platform/ui/cmdtarget.h"
#include "program/documents/finddocdialog.h"
#include "program/documents/finder.h"
#include "program/documents/opendocument.h"
#include "program/documents/selector.h"
#include "program/operations/operation.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

namespace {

enum : long { kFinder = 30, kBrowse = 39, kOpenDocument = 78 };

long optionalLong(const std::vector<COleVariant>& args, size_t i)
{
    if (i >= args.size())
        return 0;
    COleVariant v(args[i]);
    if (v.vt == VT_ERROR || v.vt == VT_EMPTY)
        return 0;
    v.ChangeType(VT_I4);
    return v.lVal;
}

QString optionalText(const std::vector<COleVariant>& args, size_t i)
{
    if (i >= args.size() || args[i].vt == VT_ERROR || args[i].vt == VT_EMPTY)
        return QString();
    COleVariant v(args[i]);
    v.ChangeType(VT_BSTR);
    return BstrToQString(v.bstrVal);
}

// Workarea.Browse(Kind, ID1, ID2, Flags, Caption): the chosen id, or 0 when the user cancelled.
long browse(const std::vector<COleVariant>& args)
{
    const long kind = optionalLong(args, 0);
    const long flags = optionalLong(args, 3);
    SELECTOR_PARAMS request;
    request.SelectedID = optionalLong(args, 1);
    request.Caption = optionalText(args, 4);
    if (const long root = optionalLong(args, 2); root && (flags & 0x1)) {
        request.Flags |= 1;
        request.RootID = root;
    }
    if (flags & 0x4)
        request.Flags |= 2;
    if (flags & 0x8)
        request.Flags |= 2 | 8;
    if (flags & 0x80)
        request.Flags |= 16;
    long mode = -1;
    switch (kind) {
    case 1: case 3: case 4: case 5: mode = kind - 1; break;
    case 2:
        request.Flags |= 2;
        mode = etAccount;
        break;
    case 6: mode = etBinder; break;
    case 7:
        // The selectors of template forms are not in this version.
        if (flags & 0x32)
            ThrowUnavailable(QStringLiteral("Workarea.Browse"));
        mode = etTemplate;
        break;
    case 15: ThrowUnavailable(QStringLiteral("Workarea.Browse"));
    default: ThrowInvalidArgument();
    }
    return SelectElement(request, mode) ? request.SelectedID : 0;
}

} // namespace

void RegisterDocumentObjects()
{
    CShellObjectFactories& hooks = extShellObjectFactories();
    hooks.workareaMembers[kFinder] = [](const std::vector<COleVariant>&) { return MemberObject(CreateDocumentFinder()); };
    hooks.workareaMembers[kBrowse] = [](const std::vector<COleVariant>& args) { return COleVariant(LONG(browse(args))); };
    hooks.workareaMembers[kOpenDocument] = [](const std::vector<COleVariant>& args) {
        return MemberObject(OpenDocument(optionalLong(args, 0)));
    };
    hooks.selectElement = SelectElement;
    // Operation.ShowProps: a document in the trash shows its trash page; the properties sheet of
    // other documents is not in this version.
    extOperationWindows().showProps = [](COperation* op) {
        if (!op->InTrash())
            ThrowUnavailable(QStringLiteral("Operation.ShowProps"));
        ShowDocTrashProperties(op->m_id);
    };
    extRegisterShellCommand(ID_FIND_DOCUMENTS, {ShowFindDocuments, [](CCmdUI* ui) {
                                                    CWorkArea* area = extGetWorkArea();
                                                    ui->Enable(area && area->IsDatabaseOpen());
                                                }});
}
