#include "dialogs/dialoglib.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/dialogids.h"
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/dateitem.h"
#include "dialogs/items/edititem.h"
#include "dialogs/items/listitems.h"
#include "dialogs/items/activexitem.h"
#include "dialogs/items/griditem.h"
#include "dialogs/items/listviewitem.h"
#include "dialogs/items/pictureitem.h"
#include "dialogs/items/selectoritem.h"
#include "dialogs/items/tabitem.h"
#include "dialogs/items/treeitem.h"
#include "dialogs/items/meteritem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/propsheetrunner.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/resources.h"
#include "base/foundation/commandids.h"

#include <map>

namespace {

// The texts scripts see when no language library is loaded (tests, tools).
const std::map<UINT, const char16_t*>& fallbackTexts()
{
    static const std::map<UINT, const char16_t*> texts{
        {DLG_E_RUNTIME_SET, u"Свойство нельзя устанавливать во время выполнения"},
        {DLG_E_ALREADY_RUNNING, u"Диалог уже запущен"},
        {DLG_E_RUNTIME_UNAVAILABLE, u"Свойство недоступно во время выполнения"},
        {DLG_E_NOT_CREATED, u"Элемент еще не существует"},
        {DLG_E_BAD_NODE, u"Неправильное значение Node"},
        {DLG_E_BAD_ARGUMENT, u"Неверный аргумент"},
        {DLG_E_MENU_CREATE, u"Ошибка при  создании меню (метод ShowPopup)"},
        {DLG_E_MENU_VALUE, u"Неверное значение в команде меню (метод ShowPopup)"},
        {DLG_E_CELL_DATA_TYPE, u"Тип данных не соответствует типу ячейки"},
        {DLG_E_CELL_NOT_COMBO, u"Свойство ComboContents определено только \nдля ячеек типа \"zmComboBox\""},
        {DLG_E_BIND_NEEDS_NAME, u"Для связывания свойств посредством DataSource\nэлемент должен иметь имя."},
        {DLG_E_PAGE_MODE, u"Свойство недоступно в режиме страниц свойств."},
        {DLG_E_TOO_MANY_PAGES, u"Допустимо не более 16 страниц свойств."},
        {DLG_E_SHEET_NOT_RUNNING, u"Метод или свойство доступны только из дочерних диалогов."},
        {DLG_E_GRID_GONE, u"Таблица, к которой относится диапазон, уже удалена"},
        {DLG_E_INVALID_VALUE, u"Недопустимое значение аргумента"},
        {IDS_DLG_DUPLICATE_NAME, u"Элемент с именем %1 уже существует"},
        {IDS_DLG_TEXT_NOT_FOUND, u"Заданный текст не найден"},
        {IDS_DLG_FIND_EMPTY_LIST, u"Поиск в пустом списке не имеет смысла."},
        {IDS_DLG_UNTITLED, u"Диалог без имени"},
        {IDS_ENTER_SUM, u"Введите сумму"},
        {48004, u"Не найден исполняемый файл элемента ActiveX"},
        {48005, u"Этот элемент ActiveX не поддерживает работу\nсо страницами свойств."},
    };
    return texts;
}

} // namespace

QString DialogString(UINT id)
{
    QString text = CResources::LoadString(id);
    if (text.isEmpty()) {
        const auto& texts = fallbackTexts();
        if (auto it = texts.find(id); it != texts.end())
            text = QString::fromUtf16(it->second);
    }
    return text;
}

void ThrowDialogError(WORD code)
{
    AfxThrowOleDispatchException(code, DialogString(code));
}

HRESULT GetDialogTypeLib(ITypeLib** pp)
{
    static ComPtr<ITypeLib> lib = [] {
        ComPtr<ICreateTypeLib2> create;
        CreateTypeLib2(SYS_WIN32, nullptr, &create);
        create->SetGuid(LIBID_MorvatDialog7);
        create->SetName(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"MorvatDialog7")));
        create->SetVersion(7, 4);
        create->SetDocString(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Morvat Dialog 7.4")));
        {
            const DispatchMap events = CDialogDoc::eventsMap();
            ComPtr<ITypeInfo> iface, source;
            events.AddToTypeLib(create.get(), &source);
            CDialogDoc::dispatchMap().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QStringLiteral("Dialog"), CLSID_Dialog, iface.get(), source.get());
        }
        DialogControlMap().AddToTypeLib(create.get());
        // Constants scripts name for grid cells.
        const auto q = [](const char16_t* text) { return QString::fromUtf16(text); };
        AddEnumToTypeLib(create.get(), q(u"GridCellTypes"), q(u"Константы типов ячеек для таблиц"),
                         {{q(u"zmLabel"), 1},
                          {q(u"zmEditor"), 2},
                          {q(u"zmSelector"), 3},
                          {q(u"zmDate"), 4},
                          {q(u"zmButton"), 5},
                          {q(u"zmCheck"), 6},
                          {q(u"zmRadio"), 7},
                          {q(u"zmCombo"), 8}});
        AddEnumToTypeLib(create.get(), q(u"AlignTypes"), q(u"Константы выравнивания"),
                         {{q(u"zmLeft"), 0}, {q(u"zmRight"), 1}, {q(u"zmCenter"), 2}});
        AddEnumToTypeLib(create.get(), q(u"TableModes"), q(u"Константы для таблиц"),
                         {{q(u"zmRows"), 1}, {q(u"zmColumns"), 2}});
        const DialogKindInfo* kinds[] = {
            &CDlgStatic::kindInfo(),   &CDlgFrame::kindInfo(),   &CDlgGroupBox::kindInfo(), &CDlgButton::kindInfo(),
            &CDlgCheck::kindInfo(),    &CDlgRadio::kindInfo(),   &CDlgEdit::kindInfo(),     &CDlgListBox::kindInfo(),
            &CDlgComboBox::kindInfo(), &CDlgDate::kindInfo(),    &CDlgMeter::kindInfo(),    &CDlgGrid::kindInfo(),
            &CDlgPicture::kindInfo(),  &CDlgList::kindInfo(),    &CDlgTree::kindInfo(),     &CDlgSelector::kindInfo(),
            &CDlgTab::kindInfo(),      &CDlgActiveX::kindInfo(),
        };
        for (const DialogKindInfo* kind : kinds) {
            ComPtr<ITypeInfo> iface, source;
            if (const DispatchMap* events = kind->events())
                events->AddToTypeLib(create.get(), &source);
            kind->dispatch().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QString::fromUtf16(kind->coclass), kind->clsid, iface.get(), source.get());
        }
        {
            ComPtr<ITypeInfo> iface;
            CDlgGridRange::dispatchMap().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QStringLiteral("DlgGridRange"), CLSID_DlgGridRange, iface.get(), nullptr);
        }
        {
            ComPtr<ITypeInfo> iface;
            CDlgPropertySheet::dispatchMap().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QStringLiteral("DlgPropSheet"), CLSID_DlgPropSheet, iface.get(), nullptr);
        }
        ComPtr<ITypeLib> read;
        create.queryInterface(IID_ITypeLib, read);
        return read;
    }();
    if (!pp)
        return E_POINTER;
    *pp = lib.get();
    if (!lib)
        return TYPE_E_CANTLOADLIBRARY;
    lib->AddRef();
    return S_OK;
}
