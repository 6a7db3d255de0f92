/*
 * Fills a read-only text view, building a chapter's overview from the story by the chapter's key
 * and showing a fixed sentence for a part.
 */
#include "panel/chapteroverview.h"

#include "panel/gbktext.h"
#include "story/story.h"

namespace {

const char* const kPartOverview = "部涉及的元素太多，不显示。点击章节，可以查看章节概况";

} // namespace

ChapterOverview::ChapterOverview(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("overview"));
    setAccessibleName(QStringLiteral("章节概况"));
    setReadOnly(true);
}

// part and chapter must be valid indexes, as they are used unchecked.
void ChapterOverview::showChapter(CStory& story, int part, int chapter)
{
    const std::string key = story.Data().parts[part].chapters[chapter].key.str();
    std::string text;
    story.BuildChapterOverview(key, text);
    setPlainText(GbkText::decodeLines(text));
}

void ChapterOverview::showPart()
{
    setPlainText(QString::fromUtf8(kPartOverview));
}
