#pragma once
// CFormDoc: one form. A form is a user dialog (items, program, events, the Dialog automation
// members) kept in a form file of its own: the "Contents" stream of a form starts with the form
// header below, followed by the dialog's archive, so that neither library takes the other's
// file for its own. Its program names the form "Form" (Form_OnLoad, Form.Map). Each form has an
// identifier (a GUID as text, the Guid member) by which scripts wait for it to close.

#include "dialogs/dialogdoc.h"

// The two words that start a form's archive: "ZFRM" and the format's version.
constexpr DWORD kFormMagic = 0x4D52465A;
constexpr DWORD kFormVersion = 1;

class CFormDoc : public CDialogDoc {
public:
    CFormDoc();
    ~CFormDoc() override;

    void Serialize(CArchive& ar) override;

    QString GetTopLevelName() override { return QStringLiteral("Form"); }
    QString FileExtension(bool compiled) const override;
    QString FileFilter(bool compiled) const override;
    void RunSavedFile() override;

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    QString GetGuid() { return m_guid; }
    QString GetFormTypeName() { return QStringLiteral("Form"); }

    // The forms of the context alive now (designed, running or held by a script), oldest first.
    static const std::vector<CFormDoc*>& LiveForms();
    // Whether the form takes part in the open forms; documents read only to be copied,
    // searched or compiled do not.
    bool m_bListed = false;

private:
    QString m_guid;
};
