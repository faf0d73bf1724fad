#pragma once
// The user dialogs through which the demo's documents are entered: one per kind of document, each
// a project item of the book (its form) kept in a file beside the book.

#include <QString>

enum class DemoDialogKind { CashReceipt, BankPayment, Sale, Purchase, AccountingNote };

struct DemoDialog {
    DemoDialogKind kind;
    const char16_t* name; // the dialog's caption and the form's name
    const char16_t* shortName; // shown after the document number
    const char16_t* memo;
    const char16_t* file; // beside the book
};

const DemoDialog& DemoDialogOf(DemoDialogKind kind);

// The demo book is Russian, whatever language the program that makes it speaks: while one lives,
// the Russian language library stands loaded, so that what the dialogs take from the language
// files (the Cancel button's caption) matches the rest of the book. The libraries loaded before
// come back when it ends.
class DemoBookLanguage {
public:
    DemoBookLanguage();
    ~DemoBookLanguage();
    DemoBookLanguage(const DemoBookLanguage&) = delete;
    DemoBookLanguage& operator=(const DemoBookLanguage&) = delete;
    // Empty when the library is loaded, else what went wrong.
    const QString& error() const { return m_error; }

private:
    QString m_neutral, m_language, m_error;
};

// Writes the dialog's file (false, and nothing written, when a button would have no caption); `formId` is the project
// item the dialog gives the documents it makes.
bool WriteDemoDialog(const DemoDialog& dialog, const QString& path, long formId);
