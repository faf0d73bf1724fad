// The library's "Pattern" object: a text with named places, "%Name" and the like, that another
// object's properties fill (the element labels of a script). Three ready patterns, by variant:
// 0 the name, 1 the code and name, 2 the id and name; scripts may set a text of their own.
#include "outside/cmlib/pattern.h"
#include "outside/cmlib/cmstrings.h"

#include "platform/com/automationobject.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/bstr.h"

#include <QRegularExpression>

namespace {

// {5B1E7C44-6A0D-4F0B-9C7E-2D44A1C0B731}
constexpr GUID IID_IMcmPattern{0x5b1e7c44, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

class CPattern : public CAutomationObject {
public:
    explicit CPattern(long variant) : m_variant(variant)
    {
        static const char* const ready[] = {"%Name", "%Code %Name", "%ID %Name"};
        m_text = QString::fromLatin1(ready[variant]);
        EnableAutomation();
    }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            using P = CPattern;
            DispatchMap m(QStringLiteral("IPattern"), IID_IMcmPattern);
            DispatchMapBuilder<P>(m)
                .property(u"Text", 1, &P::GetText, &P::SetText)
                .doc(CmLoadString(IDS_CM_PATTERN_TEXT))
                .readOnly(u"Variant", 2, &P::GetVariant)
                .doc(CmLoadString(IDS_CM_PATTERN_VARIANT))
                .method(u"Format", 3, &P::Format, {u"Object"})
                .doc(CmLoadString(IDS_CM_PATTERN_FORMAT));
            return m;
        }();
        return map;
    }

private:
    QString GetText() { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    LONG GetVariant() { return m_variant; }
    // Each "%Property" becomes the text of that property of the object; a place whose property
    // the object lacks stays as it is.
    QString Format(IDispatch* object)
    {
        if (!object)
            return m_text;
        static const QRegularExpression place(QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)"));
        QString out;
        qsizetype done = 0;
        for (auto it = place.globalMatch(m_text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += m_text.mid(done, m.capturedStart() - done);
            done = m.capturedEnd();
            const std::u16string name = m.captured(1).toStdU16String();
            LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
            DISPID id = DISPID_UNKNOWN;
            COleVariant value;
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))
                || FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr))
                || FAILED(VariantChangeType(&value, &value, 0, VT_BSTR))) {
                out += m.captured(0);
                continue;
            }
            out += BstrToQString(value.bstrVal);
        }
        return out + m_text.mid(done);
    }

    long m_variant;
    QString m_text;
};

} // namespace

IDispatch* mcmCreatePattern(long variant)
{
    if (variant < 0 || variant > 2)
        return nullptr;
    auto* pattern = new CPattern(variant);
    IDispatch* dispatch = pattern->GetIDispatch(true);
    pattern->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}
