#pragma once

#include <QTreeWidget>

#include <functional>

class StorySession;
struct StoryData;

// The tree of the story's parts and chapters. It shows the block, makes a part's chapter items
// when the part is first expanded and renames a part or chapter whose label was edited in
// place. Each item knows its part and chapter (itemPart, itemChapter).
class StoryTree : public QTreeWidget {
    Q_OBJECT

public:
    using Message = std::function<void(const QString& text)>;

    StoryTree(StorySession& session, Message message, QWidget* parent);

    static int itemPart(const QTreeWidgetItem* item);
    // -1 for a part's own item.
    static int itemChapter(const QTreeWidgetItem* item);

    // Shows the parts of story; their chapter items come when they are expanded.
    void fill(const StoryData& story);
    // True while the tree makes its items (their signals are not the user's).
    bool filling() const { return m_filling; }
    // Makes the chapter (or, with chapter -1, the part) the current item, through no item, so
    // that the panel loads it again even when it was current; nothing for a part not shown.
    void selectChapter(int part, int chapter);

signals:
    // A label edit renamed a part or chapter in the block, which is marked changed.
    void renamed();

private:
    void fillPartChapters(QTreeWidgetItem* partItem);
    void onLabelEdited(QTreeWidgetItem* item);

    StorySession& m_session;
    Message m_message;
    bool m_filling = false;
};
