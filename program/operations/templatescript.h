#pragma once
// The template script that drives an open operation, as the operation sees it: the operation
// fires its save events on it, and makes template invokers through the template area, which
// stands above this one and fills the hook at start-up.

#include "platform/core/unknown.h"

#include <QString>

#include <functional>

class COleVariant;

class COperation;

// Event numbers of a template script.
enum TemplateEvent : DISPID { teOnApply = 1, teOnRecalc = 2, teOnEdit = 3, teAfterSave = 4, teBeforeSave = 5 };

class CTemplateScript {
public:
    // Fires an event that takes only the operation (no reference added).
    virtual void FireEvent(TemplateEvent event, IDispatch* operation) = 0;
    // True when the script's handler set Cancel.
    virtual bool FireBeforeSave(IDispatch* operation) = 0;
    // True while a script engine runs, so that formulas can be evaluated.
    virtual bool HasEngine() const = 0;
    // Evaluates a script expression in the template's engine; false when it failed (the script
    // error has been shown).
    virtual bool Evaluate(const QString& expression, COleVariant& result) = 0;

protected:
    ~CTemplateScript() = default;
};

struct CTemplateHooks {
    // A new template invoker of `templateId` firing on `parent` (null: none); one reference
    // for the caller. Empty when the template area is not linked.
    std::function<IDispatch*(long templateId, COperation* parent)> makeInvoker;
    // Translates a template formula (without its "=", upper-cased) into a script expression:
    // `line` < 0 for the operation sum, else the line of a transaction list; false when the
    // formula is wrong.
    std::function<bool(const QString& formula, long line, QString& expression)> expandFormula;
    // The user's choice among the templates of a form: true and the id written back on OK.
    std::function<bool(long& templateId, long formId)> selectFormTemplate;
};

CTemplateHooks& extTemplateHooks();
