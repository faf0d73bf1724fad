/*
 * Adds to a user dialog what makes it a form: an identifier, a header before the dialog's archive,
 * its own file kinds and two automation members. The constructor enters each form in its context's
 * list of live forms and the destructor takes it out; the list holds plain pointers and owns
 * nothing. Serialize handles the header and then passes the same archive on to the dialog, so
 * reading must follow the order of writing.
 */
#include "outside/forms/formdoc.h"

#include "outside/forms/formmanager.h"
#include "platform/core/archive.h"
#include "platform/core/context.h"
#include "platform/ui/resources.h"

#include <QUuid>

#include <algorithm>

namespace {

// {7B0D2C41-5E3A-4F7C-9A51-2C6E0F4B8D17}: the form's dispatch interface, ours.
constexpr GUID IID_IForm{0x7b0d2c41, 0x5e3a, 0x4f7c, {0x9a, 0x51, 0x2c, 0x6e, 0x0f, 0x4b, 0x8d, 0x17}};

// The forms of the context that exist now, in the order they were made.
struct LiveFormDocs {
    std::vector<CFormDoc*> forms;
};

std::vector<CFormDoc*>& liveForms()
{
    return zemState<LiveFormDocs>().forms;
}

} // namespace

// The identifier belongs to the object and is not stored by Serialize: a file opened twice gives
// two forms with different identifiers.
CFormDoc::CFormDoc() : m_guid(QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
{
    liveForms().push_back(this);
}

CFormDoc::~CFormDoc()
{
    auto& forms = liveForms();
    // Closes the gap without reordering the rest, which keeps the list oldest first.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

const std::vector<CFormDoc*>& CFormDoc::LiveForms()
{
    return liveForms();
}

const DispatchMap& CFormDoc::dispatchMap()
{
    // Built at the first call and shared by all forms; the dialog's map is passed as the parent,
    // so only the form's additions are listed here.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IForm"), IID_IForm, &CDialogDoc::dispatchMap());
        enum : UINT { IDS_FORM_CLASS = 49852 }; // the help string of the form's type
        m.setDocumentation(CResources::LoadString(IDS_FORM_CLASS));
        using F = CFormDoc;
        DispatchMapBuilder<F>(m).readOnly(u"TypeName", 7, &F::GetFormTypeName).readOnly(u"Guid", 100, &F::GetGuid);
        return m;
    }();
    return map;
}

void CFormDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kFormMagic << kFormVersion;
    } else {
        DWORD magic = 0, version = 0;
        ar >> magic >> version;
        // Checked before the version, because in a file of another kind the second word is no
        // version at all.
        if (magic != kFormMagic)
            throw CArchiveException(CArchiveException::badClass, QStringLiteral("not a form"));
        // A later version may store what this one cannot read: refused rather than half read.
        if (version != kFormVersion)
            throw CArchiveException(CArchiveException::badSchema, QStringLiteral("form version"));
    }
    CDialogDoc::Serialize(ar);
}

QString CFormDoc::FileExtension(bool compiled) const
{
    return compiled ? QStringLiteral("zfc") : QStringLiteral("zfm");
}

QString CFormDoc::FileFilter(bool compiled) const
{
    enum : UINT { IDS_FORM_FILTER_COMPILED = 49001, IDS_FORM_FILTER = 49002 };
    return CResources::LoadString(compiled ? IDS_FORM_FILTER_COMPILED : IDS_FORM_FILTER);
}

void CFormDoc::RunSavedFile()
{
    // Runs the file as last saved, not this object, so edits not yet saved do not take part. The
    // call returns when the form is closed.
    extGetFormManager()->OpenForm(GetPathName(), false, true);
}
