#include "program/demo/demodialogs.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/items/edititem.h"
#include "platform/ui/resources.h"

#include <vector>

namespace {

QString fromUtf16(const char16_t* s)
{
    return QString::fromUtf16(s);
}

constexpr DemoDialog kDialogs[] = {
    {DemoDialogKind::CashReceipt, u"Приходный кассовый ордер", u"ПКО",
     u"Ввод приходного кассового ордера: дата, от кого принято, сумма, основание.", u"pko.zdg"},
    {DemoDialogKind::BankPayment, u"Платежное поручение", u"ПП",
     u"Ввод платежного поручения поставщику: дата, получатель, сумма, назначение платежа.", u"pp.zdg"},
    {DemoDialogKind::Sale, u"Реализация товаров", u"РТ",
     u"Ввод отгрузки покупателю: дата, покупатель, товар, количество, цена с НДС, основание.", u"rt.zdg"},
    {DemoDialogKind::Purchase, u"Поступление товаров", u"ПТ",
     u"Ввод поступления от поставщика: дата, поставщик, товар, количество, цена без НДС, основание.", u"pt.zdg"},
    {DemoDialogKind::AccountingNote, u"Бухгалтерская справка", u"БС",
     u"Бухгалтерская справка: дата, сумма и основание проводки, счета которой заданы в документе.", u"bs.zdg"},
};

// The opening of every dialog's script. %1 the document's title, %2 the dialog's project item.
constexpr const char16_t* kScriptHead = uR"(Option Explicit

' %1
' Параметры формы: Map(1) - документ, Map(2) - папка, Map(3) - шаблон.
Const kFormID = %2
Dim op

Sub Dialog_OnLoad
    If Dialog.Map(1) <> 0 Then
        Set op = Workarea.Operation(Dialog.Map(1))
    Else
        Set op = Workarea.CreateOperation
        op.TemplateID = Dialog.Map(3)
        op.FormID = kFormID
        If Dialog.Map(2) <> 0 Then op.SetFolder Dialog.Map(2)
        op.SetDate Date
        ' TemplateInvoker2 fires nothing without a template (the designer's test run).
        op.TemplateInvoker2.FireOnApply
    End If
    dtDate.Value = op.Date
    txtBasis.Text = op.Memo
    ShowRow
End Sub

Sub cmdCancel_OnClick
    Unload vbCancel
End Sub

' An empty or missing number reads as 0.
Function NumberOf(ctl)
    NumberOf = ctl.Value
    If IsNull(NumberOf) Or IsEmpty(NumberOf) Then NumberOf = 0
End Function
)";

// Money documents: the sum of the first row. %1 the counterparty's field of the row, %2 the message
// when it is missing.
constexpr const char16_t* kMoneyScript = uR"(
Sub ShowRow
    txtSum.Value = op.Trans(1).Sum
End Sub

Sub cmdOk_OnClick
    Dim sum
    If op.Trans(1).%1 = 0 Then
        MsgBox "%2", vbExclamation
        Exit Sub
    End If
    sum = NumberOf(txtSum)
    If sum <= 0 Then
        MsgBox "Укажите сумму больше нуля.", vbExclamation
        Exit Sub
    End If
    op.SetDate dtDate.Value
    op.Trans(1).Sum = sum
    op.Memo = txtBasis.Text
    op.TemplateInvoker.FireOnRecalc
    If op.Save Then Unload vbOk
End Sub
)";

// Accounting notes: the date, sum and basis of a document whose accounts it keeps.
constexpr const char16_t* kNoteScript = uR"(
Sub ShowRow
    txtSum.Value = op.Trans(1).Sum
End Sub

Sub cmdOk_OnClick
    Dim sum
    sum = NumberOf(txtSum)
    If sum <= 0 Then
        MsgBox "Укажите сумму больше нуля.", vbExclamation
        Exit Sub
    End If
    op.SetDate dtDate.Value
    op.Trans(1).Sum = sum
    op.Sum = sum
    op.Memo = txtBasis.Text
    If op.Save Then Unload vbOk
End Sub
)";

// Goods documents: the goods, quantity and price of the first row, whose sum is their product.
constexpr const char16_t* kGoodsScript = uR"(
Sub ShowRow
    txtQty.Value = op.Trans(1).Qty
    txtPrice.Value = op.Trans(1).Price
End Sub

Sub cmdOk_OnClick
    Dim qty, price
    If op.Trans(1).%1 = 0 Then
        MsgBox "%2", vbExclamation
        Exit Sub
    End If
    If op.Trans(1).EntID = 0 Then
        MsgBox "Укажите товар.", vbExclamation
        Exit Sub
    End If
    qty = NumberOf(txtQty)
    price = NumberOf(txtPrice)
    If qty <= 0 Or price <= 0 Then
        MsgBox "Укажите количество и цену больше нуля.", vbExclamation
        Exit Sub
    End If
    op.SetDate dtDate.Value
    op.Trans(1).Qty = qty
    op.Trans(1).Price = price
    op.Trans(1).Sum = Round(qty * price, 2)
    op.Memo = txtBasis.Text
    op.TemplateInvoker.FireOnRecalc
    If op.Save Then Unload vbOk
End Sub
)";

// The sale's goods chosen: the price with VAT of the book's default price list on the document's
// date fills the price, when the list has one (the first kind of the list is the sale price).
constexpr const char16_t* kSalePriceScript = uR"(
Sub selGoods_OnBound(Lock)
    Dim kinds, price
    If op.Trans(1).EntID = 0 Or Workarea.DefPriceList = 0 Then Exit Sub
    Set kinds = Workarea.PriceList(Workarea.DefPriceList).PriceKinds
    If kinds.Count = 0 Then Exit Sub
    price = kinds(1).GetEntPrice(op.Trans(1).EntID, dtDate.Value)
    If price > 0 Then txtPrice.Value = price
End Sub
)";

struct Field {
    QString caption;
    int kind;
    QString name;
    int width;
    QString source; // the selector's binding
    bool money = false; // shown as the program shows sums
    bool number = false; // a number: its zero is edited from an empty box, as a sum's is
};

struct Layout {
    QString title; // the script's first comment
    QString party; // the counterparty's field of the first row
    QString missingParty;
    bool goods = false;
    std::vector<Field> fields;
};

// A dialog's fields: the date, the counterparty of the first row's `party` field, then the sum of
// a money document or, with a price caption, the goods, quantity and price; the basis last.
Layout layoutOf(const char16_t* title, const char16_t* party, const char16_t* partyCaption,
                const char16_t* missingParty, const char16_t* priceCaption = nullptr)
{
    Layout l{fromUtf16(title), fromUtf16(party), fromUtf16(missingParty), priceCaption != nullptr, {}};
    l.fields.push_back({QStringLiteral("Дата:"), kindDate, QStringLiteral("dtDate"), 70, {}});
    l.fields.push_back({fromUtf16(partyCaption), kindSelector, QStringLiteral("selParty"), 160,
                        QStringLiteral("op.Trans(1).%1Bind.Name").arg(l.party.chopped(2))});
    if (l.goods) {
        l.fields.push_back({QStringLiteral("Товар:"), kindSelector, QStringLiteral("selGoods"), 160,
                            QStringLiteral("op.Trans(1).EntBind.Name")});
        l.fields.push_back({QStringLiteral("Количество:"), kindEdit, QStringLiteral("txtQty"), 70, {}, false, true});
        l.fields.push_back({fromUtf16(priceCaption), kindEdit, QStringLiteral("txtPrice"), 70, {}, true});
    } else {
        l.fields.push_back({QStringLiteral("Сумма, руб.:"), kindEdit, QStringLiteral("txtSum"), 70, {}, true});
    }
    l.fields.push_back({QStringLiteral("Основание:"), kindEdit, QStringLiteral("txtBasis"), 160, {}});
    return l;
}

Layout layoutOf(DemoDialogKind kind)
{
    switch (kind) {
    case DemoDialogKind::CashReceipt:
        return layoutOf(u"Приходный кассовый ордер: наличные от покупателя в кассу (Д 50.1 К 62.1).", u"AgFromID",
                        u"Принято от:", u"Укажите, от кого приняты деньги.");
    case DemoDialogKind::BankPayment:
        return layoutOf(u"Платежное поручение: оплата поставщику с расчетного счета (Д 60.1 К 51).", u"AgToID",
                        u"Получатель:", u"Укажите получателя платежа.");
    case DemoDialogKind::Sale:
        return layoutOf(u"Реализация товаров: выручка с НДС (Д 62.1 К 90.1) и НДС с выручки (Д 90.3 К 68.2).",
                        u"AgToID", u"Покупатель:", u"Укажите покупателя.", u"Цена с НДС:");
    case DemoDialogKind::AccountingNote: {
        Layout l{QStringLiteral("Бухгалтерская справка: проводка по счетам, заданным в документе."), {}, {}, false, {}};
        l.fields.push_back({QStringLiteral("Дата:"), kindDate, QStringLiteral("dtDate"), 70, {}});
        l.fields.push_back({QStringLiteral("Сумма, руб.:"), kindEdit, QStringLiteral("txtSum"), 70, {}, true});
        l.fields.push_back({QStringLiteral("Основание:"), kindEdit, QStringLiteral("txtBasis"), 160, {}});
        return l;
    }
    case DemoDialogKind::Purchase:
        return layoutOf(u"Поступление товаров: стоимость без НДС (Д 41.1 К 60.1) и входящий НДС (Д 19.3 К 60.1).",
                        u"AgFromID", u"Поставщик:", u"Укажите поставщика.", u"Цена без НДС:");
    }
    return {};
}

CDialogItem* insert(CDialogDoc& doc, int kind, const DlgRect& rect, const QString& name = QString())
{
    CDialogItem* item = doc.InsertItem(kind, rect);
    if (item && !name.isEmpty())
        item->m_strName = name;
    return item;
}

} // namespace

DemoBookLanguage::DemoBookLanguage() : m_neutral(CResources::NeutralPath()), m_language(CResources::LanguagePath())
{
    const QString folder = CResources::LibraryFolder() + QLatin1Char('/');
    const QString russian = folder + CResources::LanguageLibraryName(0);
    if (!CResources::LoadLibraries(folder + QStringLiteral("lngneu74.rll"), russian))
        m_error = QStringLiteral("The language library %1 could not be loaded.").arg(russian);
}

DemoBookLanguage::~DemoBookLanguage()
{
    CResources::LoadLibraries(m_neutral, m_language);
}

const DemoDialog& DemoDialogOf(DemoDialogKind kind)
{
    for (const DemoDialog& d : kDialogs)
        if (d.kind == kind)
            return d;
    return kDialogs[0];
}

bool WriteDemoDialog(const DemoDialog& dialog, const QString& path, long formId)
{
    const Layout layout = layoutOf(dialog.kind);
    auto* doc = new CDialogDoc;
    doc->OnNewDocument();
    doc->m_strCaption = fromUtf16(dialog.name);
    const int rowHeight = 14, labelWidth = 60, left = 7, field = left + labelWidth;
    int top = 7;
    bool made = true;
    std::vector<CDialogItem*> order; // top to bottom, each label before its field
    for (const Field& f : layout.fields) {
        CDialogItem* label = insert(*doc, kindLabel, {left, top + 2, field - 3, top + 12});
        if (label)
            label->m_strCaption = f.caption;
        CDialogItem* item = insert(*doc, f.kind, {field, top, field + f.width, top + 12}, f.name);
        made = made && label && item;
        if (label && item)
            order.insert(order.end(), {label, item});
        if (item && !f.source.isEmpty())
            item->m_strDataSource = f.source;
        if (auto* edit = dynamic_cast<CDlgEdit*>(item); edit && (f.money || f.number)) {
            edit->m_nDataType = VT_CY;
            if (f.money)
                edit->m_strFormat = QStringLiteral("(&s)"); // as the program shows sums
        }
        top += rowHeight + 4;
    }
    // OK and Cancel below the fields, at the right. A new item comes first in the tab order: the
    // order is set afterwards, from the top field down, OK and Cancel last.
    CDialogItem* ok = doc->FindItemByName(QStringLiteral("cmdOk"));
    CDialogItem* cancel = doc->FindItemByName(QStringLiteral("cmdCancel"));
    // A button without a caption is what a dialog made without its language's texts would show.
    made = made && ok && cancel && !ok->m_strCaption.isEmpty() && !cancel->m_strCaption.isEmpty();
    if (made) {
        ok->m_rect = {122, top + 4, 172, top + 18};
        cancel->m_rect = {179, top + 4, 229, top + 18};
        order.insert(order.end(), {ok, cancel});
        for (size_t k = 0; k < order.size(); ++k)
            doc->SetTabPosition(order[k], int(k));
    }
    doc->m_size = QSize(236, top + 25);
    const QString body =
        layout.party.isEmpty()
            ? fromUtf16(kNoteScript)
            : fromUtf16(layout.goods ? kGoodsScript : kMoneyScript).arg(layout.party, layout.missingParty);
    doc->m_strScript = fromUtf16(kScriptHead).arg(layout.title).arg(formId) + body
                       + (dialog.kind == DemoDialogKind::Sale ? fromUtf16(kSalePriceScript) : QString());
    made = made && doc->OnSaveDocument(path);
    doc->ExternalRelease();
    return made;
}
