#pragma once

// The windows that pages open one after another while the user does nothing: at most limit in
// a row. A click, key press or touch anywhere starts a new run.
class PopupRun {
public:
    explicit PopupRun(int limit)
        : m_limit(limit)
    {
    }

    void noteUserAction() { m_opened = 0; }
    // True, counting the window, when one more may open in this run.
    bool admit();

private:
    int m_limit;
    int m_opened = 0;
};
