#pragma once
// The services of the common-controls library that the program calls: the report page set-up,
// the library's automation objects and its type library.

#include "platform/core/olevariant.h"
#include "platform/core/unknown.h"

#include <QString>

class CDynamicHelpBar;
class QWidget;

// The page set-up of reports: paper orientation and margins in millimetres, kept in the user's
// profile.
class CBPageSetup {
public:
    bool landscape = false;
    int left = 20, top = 15, right = 10, bottom = 15;

    void ReadFromRegistry();
    void WriteToRegistry() const;
    // The set-up dialog; true when confirmed, the settings then written back.
    bool Browse(QWidget* parent = nullptr);
};

// Puts the type library of the library's objects (pattern, map, assistant) in the process's table
// of loaded libraries, for the object browser; once.
void mcmForceCacheTypeLib();
// A new object of the library by name, with a reference for the caller; null for a name the
// library does not make.
IDispatch* mcmGetLibObject2(const QString& name, long variant, long reserved);
// A modal HTML dialog on the page (features "dialogWidth:Npx; dialogHeight:Npx"): the page has
// the argument as window.dialogArguments and answers with window.returnValue before it closes
// itself; the answer as a number, 0 when the user closed the window (htmldialog.cpp).
short mcmShowHTMLDialog(const QString& url, const QString& features, COleVariant& arguments, long flags);
// The assistant of a frame's dynamic-help bar for scripts, with a reference for the caller (the
// same object while a script holds it); null without a bar or a frame.
IDispatch* mcmGetAssistant(CDynamicHelpBar* helpBar, void* frame);
// A new progress meter for scripts (Open, Pos, Close), with a reference for the caller.
IDispatch* mcmGetBasicMeterDisp();
// A new map object: a dictionary of keys (compared without case) and values for scripts.
IDispatch* mcmCreateMapObject();
// The assistant's members, for the library's type library.
const class DispatchMap& mcmAssistantDispatchMap();
