#pragma once
// The form library's manager: the program starts it first of the document libraries and stops
// it with them. The forms themselves are not available yet: opening one says so plainly.

#include "platform/core/unknown.h"

#include <QString>

struct FORM_PARAMS_INFO {
    long DocumentID = 0;
    long FolderID = 0;
    long TemplateID = 0;
    long FormItemID = 0;
    long Field = -1;
    void* Extra = nullptr;
};

class CFormManager {
public:
    void Initialize();
    void Cleanup();
    bool IsInitialized() const { return m_initialized; }

    bool SaveAllModified() { return true; }
    bool CloseAllOwned() { return true; }
    void ForceCacheTypeLib() {}

    // Say that forms are not available; no form document is made.
    void* OpenForm(const QString& path, bool show, bool modeless);
    void* OpenFormWithParam(const QString& nameOrPath, const FORM_PARAMS_INFO& params, bool show, bool last);
    // An empty collection while forms are not available; null until then.
    IDispatch* GetOpenForms() { return nullptr; }
    void WaitForClose(const QString&) {}

    static void EnableDesigner() { s_designer = true; }
    static void DisableDesigner() { s_designer = false; }
    static bool IsDesignerEnabled() { return s_designer; }

private:
    bool m_initialized = false;
    static inline bool s_designer = false;
};

CFormManager* extGetFormManager();

// The message shown for a form: tests replace it to see it without a modal box.
using FormsUnavailableNotice = void (*)(const QString& path);
void SetFormsUnavailableNotice(FormsUnavailableNotice notice);
