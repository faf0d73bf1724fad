/*
 * Opens a modal sheet of three pages on one operation and, on OK, writes a changed tag back
 * through the operation's automation interface. The first page edits its own copies of name and
 * tag, which ShowDocumentSheet fills before the sheet runs and compares afterwards. The parameter
 * and fact pages get a key built from the operation's id.
 */
#include "program/journal/journalsheets.h"

#include "base/ui/hcsheet.h"
#include "platform/com/dispatchdriver.h"
#include "program/items/factlist.h"
#include "program/items/paramlist.h"
#include "program/journal/journalwnd.h"
#include "program/operations/operation.h"
#include "program/shell/node.h"

#include <QLineEdit>

namespace {

constexpr int kTagLength = 50;
constexpr DISPID kOpTag = 5;
constexpr long kDocumentKind = 9;

} // namespace

BOOL CJrnAdvDocPP::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(0xFFFE, m_name);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_JRN_DOC_TAG))) {
        edit->setMaxLength(kTagLength);
        edit->setText(m_tag);
        // textEdited reports the user's typing and not setText, so m_tag changes by hand alone.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) { m_tag = text; });
    }
    return TRUE;
}

bool ShowDocumentSheet(COperation* op)
{
    if (!op)
        return false;
    CHCPropertySheet sheet(FormatIdMessage(op->m_id, IDS_JRN_DOC_SHEET));
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CJrnAdvDocPP doc;
    doc.m_name = op->m_name;
    doc.m_tag = op->m_tag;
    const FullElementType key{ElementType(kDocumentKind), op->m_id, 0};
    CParamsPP params;
    params.m_strCaption = op->m_name;
    params.m_list.m_key = key;
    CFactsPP facts;
    facts.m_strCaption = op->m_name;
    facts.m_list.SetKey(key);
    sheet.AddPage(&doc);
    sheet.AddPage(&params);
    sheet.AddPage(&facts);
    if (sheet.DoModal() != IDOK)
        return false;
    if (doc.m_tag != op->m_tag) {
        try {
            // The pointer is borrowed: the driver is told not to release it.
            COleDispatchDriver driver(op->GetIDispatch(false), false);
            static const BYTE types[] = VTS_VARIANT;
            const COleVariant value(doc.m_tag);
            driver.InvokeHelper(kOpTag, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types,
                                static_cast<const VARIANT*>(&value));
        } catch (const COleDispatchException& e) {
            JournalShowError(e);
        }
    }
    // OK counts as success even when setting the tag failed and the error was shown.
    return true;
}
