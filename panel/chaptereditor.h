#pragma once

#include <QWidget>

#include <functional>
#include <string>

class GbkFieldGuard;
class QLabel;
class QPlainTextEdit;
class StoryController;

// The tab "编辑章节": the editor of the selected chapter's text, or of a part's short text
// with the label that says how much of it is used. It loads what the tree selects and commits
// what was typed to the story.
class ChapterEditor : public QWidget {
    Q_OBJECT

public:
    using Message = std::function<void(const QString& text)>;

    ChapterEditor(StoryController& controller, Message message, QWidget* parent);

    QPlainTextEdit* edit() const { return m_pEditor; }
    // The part and chapter in the editor; -1 when none (chapter: a part's own text).
    int part() const { return m_part; }
    int chapter() const { return m_chapter; }
    // Typed into since it was loaded or committed.
    bool textDirty() const { return m_textDirty; }
    // True while the editor's text is being replaced by a load or a clear.
    bool loading() const { return m_loading; }
    // A chapter is in the editor that has no stored text yet: its first commit changes the
    // block (the flag is there).
    bool firstTextOfChapter() const;

    void showChapter(int part, int chapter);
    void showPart(int part);
    // Nothing selected: an empty editor that takes no typing.
    void clear();
    // Commits the typed text. For a part the text is kept in the block; true when the block
    // changed and must be saved. A text that cannot be stored is refused with a message and
    // stays in the editor, still to commit.
    bool commit();
    // Tells the number of characters of the text in the editor.
    void countChapter();

private:
    void setText(std::string_view gbk);
    // The chapter's stored (or pending) text, GBK; a damaged record is said and kept.
    std::string loadChapterText(int part, int chapter);
    void showLimit(int bytes, int limit);

    StoryController& m_controller;
    Message m_message;
    QPlainTextEdit* m_pEditor = nullptr;
    GbkFieldGuard* m_pGuard = nullptr;
    QLabel* m_pLimitLabel = nullptr;
    int m_part = -1;
    int m_chapter = -1;
    bool m_textDirty = false;
    bool m_loading = false;
    // The chapter whose stored text cannot be read: the editor shows it read-only.
    bool m_damagedChapter = false;
};
