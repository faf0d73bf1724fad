#pragma once
// Editing a template: its script's generated sections read into a CTOperation, edited in the
// two-page template sheet and written back into the script on OK, the user's own code kept; or
// the whole script edited as text. After every store the work area hears of it and the
// operations made from the template may be brought up to date.

#include "base/ui/hcsheet.h"

#include <QString>

class CTOperation;

// The element tree's commands on a template: its editor, and its program as text.
enum : UINT { ID_TEMPLATE_EDITOR = 30700, ID_TEMPLATE_SCRIPT_TEXT = 31039 };

class CTemplatePS : public CHCPropertySheetSnap {
public:
    CTemplatePS(const QString& caption, CTOperation* op) : CHCPropertySheetSnap(caption), m_op(op) {}
    ~CTemplatePS() override = default;

    CTOperation* m_op; // not owned
};

// Opens the template's sheet (or its script as text when its sections cannot be read); true
// when the sheet was confirmed and the script stored.
bool EditTemplate(long templateId);
void EditTemplateScript(long templateId);
// Stores the text that the script editor sends back; true when stored.
bool SaveTemplateScript(long templateId, const QString& text);
void OpenTemplateScriptEditor(long templateId, const QString& text, const QString& name);
void OnTemplateScriptSaved(long templateId);

// Clear from the rows the ids of elements the book no longer has; true when something went.
bool RemoveMissingAccounts(CTOperation& op);
bool RemoveMissingAgents(CTOperation& op);
bool RemoveMissingEntities(CTOperation& op);
bool RemoveMissingMiscs(CTOperation& op);
bool RemoveMissingCurrencies(CTOperation& op);

// The tree's properties of a template or group open its property sheet; the tree's commands open
// the editor and the program as text; a keyed script editor's save stores the program.
void RegisterTemplateEditor();
