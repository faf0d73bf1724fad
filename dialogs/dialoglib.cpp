/*
 * Supplies the dialog library's texts and errors from string resources and builds its type library
 * in memory. The build turns the dispatch tables of the dialog, its items, the grid range and the
 * property sheet into type descriptions, and adds the constants scripts use for grid cells,
 * alignment and tables. The result is kept for the life of the process, and callers of
 * GetDialogTypeLib share that one object, each with a reference of its own.
 */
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

QString DialogString(UINT id)
{
    return CResources::LoadString(id);
}

void ThrowDialogError(WORD code)
{
    AfxThrowOleDispatchException(code, DialogString(code));
}

HRESULT GetDialogTypeLib(ITypeLib** pp)
{
    // The initializer of a function's static runs once, on the first call, and the language makes
    // other threads wait for it. Later calls go straight to the pointer check below.
    static ComPtr<ITypeLib> lib = [] {
        ComPtr<ICreateTypeLib2> create;
        CreateTypeLib2(SYS_WIN32, nullptr, &create);
        create->SetGuid(LIBID_MorvatDialog7);
        // The setters take a non-const OLECHAR pointer while the literal is const char16_t, hence
        // the two casts; the text itself is only read.
        create->SetName(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"MorvatDialog7")));
        create->SetVersion(7, 4);
        create->SetDocString(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Morvat Dialog 7.4")));
        {
            // The event and member interfaces go in before the class, because the class entry is
            // made from the two type descriptions these calls hand back.
            const DispatchMap events = CDialogDoc::eventsMap();
            ComPtr<ITypeInfo> iface, source;
            events.AddToTypeLib(create.get(), &source);
            CDialogDoc::dispatchMap().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QStringLiteral("Dialog"), CLSID_Dialog, iface.get(), source.get());
        }
        DialogControlMap().AddToTypeLib(create.get());
        // Constants scripts name for grid cells.
        const auto q = [](const char16_t* text) { return QString::fromUtf16(text); };
        AddEnumToTypeLib(create.get(), q(u"GridCellTypes"), CResources::LoadString(IDS_DLG_CELL_TYPE_CONSTANTS),
                         {{q(u"zmLabel"), 1},
                          {q(u"zmEditor"), 2},
                          {q(u"zmSelector"), 3},
                          {q(u"zmDate"), 4},
                          {q(u"zmButton"), 5},
                          {q(u"zmCheck"), 6},
                          {q(u"zmRadio"), 7},
                          {q(u"zmCombo"), 8}});
        AddEnumToTypeLib(create.get(), q(u"AlignTypes"), CResources::LoadString(IDS_ALIGN_CONSTANTS),
                         {{q(u"zmLeft"), 0}, {q(u"zmRight"), 1}, {q(u"zmCenter"), 2}});
        AddEnumToTypeLib(create.get(), q(u"TableModes"), CResources::LoadString(IDS_TABLE_CONSTANTS),
                         {{q(u"zmRows"), 1}, {q(u"zmColumns"), 2}});
        // An item kind gets its interface, events and class in the type library through this
        // table, so a new kind has to be listed here as well.
        const DialogKindInfo* kinds[] = {
            &CDlgStatic::kindInfo(),   &CDlgFrame::kindInfo(),   &CDlgGroupBox::kindInfo(), &CDlgButton::kindInfo(),
            &CDlgCheck::kindInfo(),    &CDlgRadio::kindInfo(),   &CDlgEdit::kindInfo(),     &CDlgListBox::kindInfo(),
            &CDlgComboBox::kindInfo(), &CDlgDate::kindInfo(),    &CDlgMeter::kindInfo(),    &CDlgGrid::kindInfo(),
            &CDlgPicture::kindInfo(),  &CDlgList::kindInfo(),    &CDlgTree::kindInfo(),     &CDlgSelector::kindInfo(),
            &CDlgTab::kindInfo(),      &CDlgActiveX::kindInfo(),
        };
        for (const DialogKindInfo* kind : kinds) {
            ComPtr<ITypeInfo> iface, source;
            // A kind without events returns null here; source then stays null and the class is
            // added without an event interface.
            if (const DispatchMap* events = kind->events())
                events->AddToTypeLib(create.get(), &source);
            kind->dispatch().AddToTypeLib(create.get(), &iface);
            AddCoClassToTypeLib(create.get(), QString::fromUtf16(kind->coclass), kind->clsid, iface.get(), source.get());
        }
        {
            // The grid range and the property sheet are not item kinds with a DialogKindInfo
            // entry, so they are added by hand, with no event interface.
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
        // The object that builds the library also offers the reading interface; the static keeps
        // that one, and the building interface is released on return.
        create.queryInterface(IID_ITypeLib, read);
        return read;
    }();
    if (!pp)
        return E_POINTER;
    *pp = lib.get();
    if (!lib)
        return TYPE_E_CANTLOADLIBRARY;
    // The static pointer keeps its own reference, so the caller's later Release does not end the
    // shared library.
    lib->AddRef();
    return S_OK;
}
