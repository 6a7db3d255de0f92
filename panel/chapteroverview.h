#pragma once

#include <QPlainTextEdit>

class CStory;

// The tab "章节概况": what a chapter involves (people, organisations, events, places), read
// from the story; a part's would be too many.
class ChapterOverview : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ChapterOverview(QWidget* parent);

    void showChapter(CStory& story, int part, int chapter);
    void showPart();
};
