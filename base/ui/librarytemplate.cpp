/*
 * Ties the application's template list to the life of one lazily made template: Get builds and
 * lists it, and Cleanup, which the destructor also runs, takes it out again.
 */
#include "base/ui/librarytemplate.h"

#include "base/ui/appdata.h"

CLibraryTemplate::CLibraryTemplate(UINT nIDResource, CDocTemplate::DocFactory doc, CDocTemplate::FrameFactory frame,
                                   CDocTemplate::ViewFactory view)
    : m_nIDResource(nIDResource), m_newDoc(std::move(doc)), m_newFrame(std::move(frame)), m_newView(std::move(view))
{}

CLibraryTemplate::~CLibraryTemplate()
{
    Cleanup();
}

CDocTemplate* CLibraryTemplate::Get()
{
    if (!m_template) {
        m_template = std::make_unique<CDocTemplate>(m_nIDResource, m_newDoc, m_newFrame, m_newView);
        extGetAppData()->AddTemplate(m_template.get());
    }
    return m_template.get();
}

void CLibraryTemplate::Cleanup()
{
    if (!m_template)
        return;
    // The documents close while the template is still listed, and the list gives up its raw
    // pointer before reset frees the object.
    m_template->CloseAllDocuments();
    extGetAppData()->RemoveTemplate(m_template.get());
    m_template.reset();
}
