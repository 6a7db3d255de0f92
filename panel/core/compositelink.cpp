/*
 * Each show call sets the period of one reused selection, marks it as the active one, recomputes
 * it from the session's story and asks for the refresh last, so that the view finds finished data.
 */
#include "panel/core/compositelink.h"

#include "panel/core/storysession.h"

CompositeLink::CompositeLink(StorySession& session, std::function<void()> askRefresh)
    : m_session(session)
    , m_askRefresh(std::move(askRefresh))
{
}

CompositeLink::~CompositeLink() = default;

CompositeSelection& CompositeLink::selection()
{
    if (!m_pSelection)
        m_pSelection = std::make_unique<CompositeSelection>();
    return *m_pSelection;
}

void CompositeLink::showWholeStory()
{
    // selection() creates the object on first use, so it has to run before m_pSelection is
    // dereferenced below.
    selection().periodSpan = m_session.data().span;
    m_pActive = m_pSelection.get();
    m_pSelection->RebuildSelection(m_session.data());
    m_askRefresh();
}

void CompositeLink::showPeriod(const DayTime& from, const DayTime& to)
{
    selection().SetPeriodClamped(m_session.data(), from, to);
    m_pActive = m_pSelection.get();
    m_pSelection->RebuildSelection(m_session.data());
    m_askRefresh();
}

void CompositeLink::refresh()
{
    if (!m_pActive)
        return;
    m_pSelection->RebuildSelection(m_session.data());
    m_askRefresh();
}
