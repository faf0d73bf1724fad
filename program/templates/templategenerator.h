#pragma once
// Writes a template's rows and settings back into its script: the three generated sections in
// the form the section parser reads, the procedures that hold them, and the opening comment of
// a new script. Everything outside the sections stays as the user wrote it.

#include "program/templates/templaterows.h"

QString EmitScriptHeader();
QString EmitApplySection(CTOperation& op); // folds "=MC" agent copies into the MC flags
QString EmitEditSection(const CTOperation& op);
QString EmitRecalcSection(const CTOperation& op);
QString EmitOnApplyProc(CTOperation& op);
QString EmitOnEditProc(const CTOperation& op);
QString EmitOnRecalcProc(const CTOperation& op);
QString EmitNewTemplateScript(CTOperation& op);
// The script with its sections rebuilt; `text` is the script `op` was parsed from (empty for a
// template without script). The levels must have been computed (CheckTemplateRefs). A section
// the text lacks goes into the author's own procedure of its event when there is one, else into
// a new procedure at the end; given `opened` (the template as it was before the sheet changed
// it), such a section is added only when it would hold something else than before.
QString BuildTemplateScript(CTOperation& op, const QString& text, const CTOperation* opened = nullptr);
