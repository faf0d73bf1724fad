#pragma once
// The book's user button bar as scripts see it (the book's Toolbar): the number of buttons, each
// button by position or by tag, For Each over them, and whether the bar shows. A button object
// reads and changes how its button shows while the book runs; those changes are the bar's run
// values (userbuttons.h): shown at once, never stored in the book's file. Both objects keep the
// book's memory alive, not its buttons: a button that has left the bar raises error 10000.

#include "platform/ui/cmdtarget.h"

class CSheetDoc;
struct CUserButton;

class CUserBarAuto : public CCmdTarget {
public:
    // The book's bar object: the one a script still holds, else a new one.
    static IDispatch* Get(CSheetDoc* book);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    IDispatch* Item(const COleVariant& index);
    LONG GetCount();
    bool GetVisible();
    void SetVisible(bool on);
    IUnknown* NewEnum();

protected:
    explicit CUserBarAuto(CSheetDoc* book);
    ~CUserBarAuto() override;
    void OnFinalRelease() override;

private:
    CSheetDoc* m_pBook;
};

class CUserButtonAuto : public CCmdTarget {
public:
    // A new object for the button with that id, with a reference for the caller.
    static IDispatch* Make(CSheetDoc* book, DWORD id);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    QString GetCaption();
    void SetCaption(const QString& caption);
    QString GetToolTip();
    void SetToolTip(const QString& tip);
    QString GetTag();
    void SetTag(const QString& tag);
    bool GetEnabled();
    void SetEnabled(bool on);
    bool GetVisible();
    void SetVisible(bool on);
    LONG GetCommand();

protected:
    CUserButtonAuto(CSheetDoc* book, DWORD id);
    ~CUserButtonAuto() override;
    void OnFinalRelease() override;

private:
    // The button as it shows now; error 10000 when it is no longer on the bar.
    const CUserButton& Shown() const;
    template <class F>
    void Change(F change);

    CSheetDoc* m_pBook;
    DWORD m_nId;
};
