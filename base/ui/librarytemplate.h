#pragma once
// The one document template of a library's manager (the dialog and form designers, page
// windows, script editors): made on first use and listed with the application's templates while
// it lives, so that broadcasts reach its windows. The manager keeps what differs (its factories,
// how it finds a document); saving and closing all documents is the template's.

#include "platform/ui/docview.h"

#include <memory>
#include <vector>

class CLibraryTemplate {
public:
    CLibraryTemplate(UINT nIDResource, CDocTemplate::DocFactory doc, CDocTemplate::FrameFactory frame,
                     CDocTemplate::ViewFactory view);
    ~CLibraryTemplate();
    CLibraryTemplate(const CLibraryTemplate&) = delete;
    CLibraryTemplate& operator=(const CLibraryTemplate&) = delete;

    // The template, made and listed on first use.
    CDocTemplate* Get();
    // The template, or null before the first use and after Cleanup.
    CDocTemplate* Find() const { return m_template.get(); }
    // The open documents of the kind `Doc`, in the order they were opened.
    template <class Doc>
    std::vector<Doc*> DocumentsOf() const
    {
        std::vector<Doc*> docs;
        if (m_template)
            for (CDocument* doc : m_template->Documents())
                if (auto* typed = dynamic_cast<Doc*>(doc))
                    docs.push_back(typed);
        return docs;
    }

    // As CDocTemplate's; true while there is no template.
    bool SaveAllModified() { return !m_template || m_template->SaveAllModified(); }
    bool CloseAllOwned() { return !m_template || m_template->CloseAllOwned(); }
    // Closes every document without asking and drops the template.
    void Cleanup();

private:
    UINT m_nIDResource;
    CDocTemplate::DocFactory m_newDoc;
    CDocTemplate::FrameFactory m_newFrame;
    CDocTemplate::ViewFactory m_newView;
    std::unique_ptr<CDocTemplate> m_template;
};
