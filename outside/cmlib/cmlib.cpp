/*
 * Gives scripts a key-to-value map, keeps a page's orientation and margins in the user's profile,
 * and describes the library's script objects in a type library. An object's dispatch table does
 * double duty: script calls are resolved through it, and the type library is generated from it, so
 * a member added to the table shows up in both. Objects are handed out as IDispatch pointers whose
 * single reference belongs to the caller. The page settings go from profile to fields to dialog,
 * and back again only when the dialog is accepted.
 */
#include "outside/cmlib/cmlib.h"

#include "outside/cmlib/cmstrings.h"
#include "outside/cmlib/pattern.h"
#include "platform/com/automationobject.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatchmap.h"
#include "platform/com/typeinfo.h"
#include "platform/com/errorinfo.h"
#include "platform/core/profilestore.h"
#include "platform/ui/resources.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <map>

namespace {

const QString kPageSection = QStringLiteral("PageSetup");

// {5B1E7C42-6A0D-4F0B-9C7E-2D44A1C0B731}
constexpr GUID IID_IMcmMap{0x5b1e7c42, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

// Keys compare without case, as script names do.
struct NoCase {
    // Two keys are the same entry when neither sorts before the other, so "Total" and "TOTAL"
    // share one value.
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};

class CMapObject : public CAutomationObject {
public:
    CMapObject() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    static const DispatchMap& dispatchMap()
    {
        // Built on the first call and shared by all maps; tableOf relies on it outliving the
        // object it was asked from.
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IMap"), IID_IMcmMap);
            // Number 0 is Automation's default member, so a script may write map("a") for
            // map.Item("a").
            DispatchMapBuilder<CMapObject>(m)
                .readOnly(u"Item", 0, &CMapObject::Item, {u"Key"})
                .method(u"Add", 1, &CMapObject::Add, {u"Key", u"Value"})
                .readOnly(u"Exists", 2, &CMapObject::Exists, {u"Key"})
                .method(u"Remove", 3, &CMapObject::Remove, {u"Key"})
                .method(u"RemoveAll", 4, &CMapObject::RemoveAll)
                .readOnly(u"Count", 5, &CMapObject::Count);
            return m;
        }();
        return map;
    }

    COleVariant Item(const QString& key)
    {
        // Looked up with find, since operator[] would insert the missing key and change Count and
        // Exists. An absent key gives an empty variant, not an error.
        const auto it = m_items.find(key);
        if (it == m_items.end())
            return COleVariant();
        return it->second;
    }
    // An existing key has its value replaced: Add "a", 1 and then Add "A", 2 leave one entry,
    // still spelled "a", holding 2.
    void Add(const QString& key, const COleVariant& value) { m_items[key] = value; }
    bool Exists(const QString& key) { return m_items.count(key) != 0; }
    // Removing an absent key does nothing.
    void Remove(const QString& key) { m_items.erase(key); }
    void RemoveAll() { m_items.clear(); }
    LONG Count() { return LONG(m_items.size()); }

private:
    std::map<QString, COleVariant, NoCase> m_items;
};

} // namespace

void CBPageSetup::ReadFromRegistry()
{
    const CProfileStore& p = GetUserProfile();
    const auto margin = [&](const char* name, int def) {
        const int v = p.GetProfileInt(kPageSection, QLatin1String(name), def);
        // A stored number outside 0 to 100, the range the dialog's boxes allow, is dropped for the
        // default: 150 for Left reads as 20, while 0 is kept.
        return v >= 0 && v <= 100 ? v : def;
    };
    landscape = p.GetProfileInt(kPageSection, QStringLiteral("Landscape"), 0) != 0;
    left = margin("Left", 20);
    top = margin("Top", 15);
    right = margin("Right", 10);
    bottom = margin("Bottom", 15);
}

// Values are written unchecked; one outside 0 to 100 would come back as its default at the next
// read.
void CBPageSetup::WriteToRegistry() const
{
    CProfileStore& p = GetUserProfile();
    p.WriteProfileInt(kPageSection, QStringLiteral("Landscape"), landscape ? 1 : 0);
    p.WriteProfileInt(kPageSection, QStringLiteral("Left"), left);
    p.WriteProfileInt(kPageSection, QStringLiteral("Top"), top);
    p.WriteProfileInt(kPageSection, QStringLiteral("Right"), right);
    p.WriteProfileInt(kPageSection, QStringLiteral("Bottom"), bottom);
}

// Works on the widgets alone until OK, so Cancel leaves both the fields and the profile as they
// were and returns false.
bool CBPageSetup::Browse(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(CmLoadString(IDS_CM_PAGE_TITLE));
    // One string holds six labels: portrait, landscape, then the four margins. value() gives an
    // empty label when a part is missing, where indexing would go out of bounds.
    const QStringList labels = CmLoadString(IDS_CM_PAGE_LABELS).split(QLatin1Char('|'));
    auto* form = new QFormLayout(&dialog);
    auto* portrait = new QRadioButton(labels.value(0), &dialog);
    auto* wide = new QRadioButton(labels.value(1), &dialog);
    (landscape ? wide : portrait)->setChecked(true);
    form->addRow(portrait);
    form->addRow(wide);
    QSpinBox* boxes[4];
    // The order left, top, right, bottom is shared by this array, labels 2 to 5 and the reading
    // back after OK; change them together.
    const int values[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QSpinBox(&dialog);
        boxes[i]->setRange(0, 100);
        boxes[i]->setValue(values[i]);
        form->addRow(labels.value(2 + i), boxes[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(CResources::LoadString(IDS_BTN_OK));
    buttons->button(QDialogButtonBox::Cancel)->setText(CResources::LoadString(IDS_BTN_CANCEL));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    landscape = wide->isChecked();
    left = boxes[0]->value(), top = boxes[1]->value(), right = boxes[2]->value(), bottom = boxes[3]->value();
    WriteToRegistry();
    return true;
}

namespace {

// The library of the objects that scripts get from this library, for the object browser.
// {5B1E7C50-6A0D-4F0B-9C7E-2D44A1C0B731} and its classes.
constexpr GUID LIBID_MorvatCommon{0x5b1e7c50, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};
constexpr GUID CLSID_McmPattern{0x5b1e7c51, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};
constexpr GUID CLSID_McmMap{0x5b1e7c52, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};
constexpr GUID CLSID_McmAssistant{0x5b1e7c53, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

// The table of an object made for the purpose and let go at once.
const DispatchMap* tableOf(IDispatch* made)
{
    // attach takes over the reference the maker returned, so the object is released on return. The
    // table pointer stays good only if the table is static, not a part of the object.
    ComPtr<IDispatch> object;
    object.attach(made);
    const CAutomationObject* o = CAutomationObject::FromIDispatch(object.get());
    return o ? o->GetDispatchMap() : nullptr;
}

} // namespace

void mcmForceCacheTypeLib()
{
    // Into the process's table of loaded libraries once; the table tells whether it is there.
    ComPtr<ITypeLib> known;
    // The version here must match SetVersion below, or the lookup would miss the registered
    // library and each call would build it again.
    if (SUCCEEDED(LoadRegTypeLib(LIBID_MorvatCommon, 7, 4, 0, known.put())))
        return;
    ComPtr<ICreateTypeLib2> create;
    if (FAILED(CreateTypeLib2(SYS_WIN32, nullptr, &create)))
        return;
    create->SetGuid(LIBID_MorvatCommon);
    create->SetName(const_cast<OLECHAR*>(u"MorvatCommon7"));
    create->SetVersion(7, 4);
    create->SetDocString(const_cast<OLECHAR*>(u"Morvat Common 7.4"));
    const struct {
        const DispatchMap* table;
        const char16_t* name;
        GUID clsid;
        unsigned doc;
    } classes[] = {
        {tableOf(mcmCreatePattern(0)), u"Pattern", CLSID_McmPattern, IDS_CM_PATTERN_CLASS},
        {tableOf(mcmCreateMapObject()), u"Map", CLSID_McmMap, IDS_CM_MAP_CLASS},
        {&mcmAssistantDispatchMap(), u"Assistant", CLSID_McmAssistant, IDS_CM_ASSISTANT_CLASS},
    };
    for (const auto& c : classes) {
        ComPtr<ITypeInfo> iface;
        // A class without a table, or whose interface cannot be added, is left out and the others
        // still go in.
        if (c.table && SUCCEEDED(c.table->AddToTypeLib(create.get(), &iface)))
            AddCoClassToTypeLib(create.get(), QString::fromUtf16(c.name), c.clsid, iface.get(), nullptr,
                                CmLoadString(c.doc), 0);
    }
    ComPtr<ITypeLib> lib;
    // The library under construction is also readable as an ITypeLib, which is the form
    // registration takes.
    create.queryInterface(IID_ITypeLib, lib);
    if (lib)
        RegisterTypeLib(lib.get());
}

// Names match in any case, and an unknown one gives null. The variant matters to patterns only;
// the last argument is ignored.
IDispatch* mcmGetLibObject2(const QString& name, long variant, long)
{
    if (name.compare(QLatin1String("Map"), Qt::CaseInsensitive) == 0)
        return mcmCreateMapObject();
    if (name.compare(QLatin1String("Pattern"), Qt::CaseInsensitive) == 0)
        return mcmCreatePattern(variant);
    return nullptr;
}

IDispatch* mcmCreateMapObject()
{
    auto* map = new CMapObject;
    // The caller's reference is taken before the creator's is dropped, the count going 1, 2, 1; in
    // the other order the object would be destroyed first.
    IDispatch* dispatch = map->GetIDispatch(true);
    map->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}
