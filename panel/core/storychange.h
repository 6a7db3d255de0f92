#pragma once

// What an editor page changed in the story, reported once after the change: the kinds of records
// it touched and whether records were removed. The panel turns it into the save, the refresh of
// the composite view and the reload of the pages that show records the change reached.
class StoryChange {
public:
    enum Scope : unsigned {
        Places = 1u << 0,
        People = 1u << 1,
        Organisations = 1u << 2,
        Events = 1u << 3,
        // The spans of parts and chapters.
        Times = 1u << 4,
        // The texts of parts and chapters.
        Texts = 1u << 5,
    };

    static StoryChange added(Scope scope) { return StoryChange(scope, false); }
    static StoryChange saved(Scope scope) { return StoryChange(scope, false); }
    static StoryChange removed(Scope scope) { return StoryChange(scope, true); }

    unsigned scope() const { return m_scope; }
    bool removal() const { return m_removal; }
    bool touches(Scope scope) const { return (m_scope & scope) != 0; }

    // The composite view draws people, organisations and events over the story's time;
    // places and texts are not part of it.
    bool refreshesComposite() const
    {
        return touches(Scope(People | Organisations | Events | Times));
    }
    // The kinds whose pages show records that the change reached besides its own: a removal
    // empties the references to what it removed (organisations name their headquarters and
    // members, events their place and participants).
    unsigned pagesToReload() const;

private:
    StoryChange(Scope scope, bool removal)
        : m_scope(scope)
        , m_removal(removal)
    {
    }

    unsigned m_scope;
    bool m_removal;
};
