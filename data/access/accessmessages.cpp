/*
 * Turns message ids into texts and boxes, and drives the progress meter through functions kept in
 * the context's state.
 */
#include "data/access/accessmessages.h"

#include "base/foundation/texts.h"
#include "data/session/hooks.h"
#include "platform/core/context.h"

QString AccessLoadString(unsigned id)
{
    return extLoadText(id);
}

void AccessShowMessage(unsigned id)
{
    DbShowMessage(AccessLoadString(id), DbMessageIcon::None);
}

CAccessHooks& extGetAccessHooks()
{
    return zemState<CAccessHooks>();
}

CTreeMeter::CTreeMeter(const QString& caption, int items)
{
    const auto& hooks = extGetAccessHooks();
    // Ten items open no meter, eleven do; m_open then lets Step and Close pass quietly.
    if (items > 10 && hooks.meterOpen) {
        hooks.meterOpen(caption, items);
        m_open = true;
    }
}

CTreeMeter::~CTreeMeter()
{
    Close();
}

void CTreeMeter::Step(int position)
{
    if (m_open && extGetAccessHooks().meterStep)
        extGetAccessHooks().meterStep(position);
}

void CTreeMeter::Close()
{
    if (!m_open)
        return;
    // Cleared first, so the destructor after an explicit Close does not close the meter twice.
    m_open = false;
    if (extGetAccessHooks().meterClose)
        extGetAccessHooks().meterClose();
}
