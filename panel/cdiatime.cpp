/*
 * Shows a time span and saves a moved end. showSpan keeps the values it is given and fills both
 * fields; SaveTimes joins the kept start with the edited end, lets EditorChecks apply them to the
 * panel's selected part or chapter, and tells the panel when something changed.
 */
#include "panel/cdiatime.h"

#include "panel/core/editorchecks.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/datefield.h"
#include "panel/panelprompts.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDiaTime::CDiaTime(CStoryDiaBar& panel)
    : QWidget(&panel)
    , m_panel(panel)
    , m_pStart(DateField::create(this))
    , m_pEnd(DateField::create(this))
{
    m_pStart->setObjectName(QStringLiteral("start"));
    m_pEnd->setObjectName(QStringLiteral("end"));
    // For display only: a save sends m_start and does not read this field.
    m_pStart->setEnabled(false);
    m_pStart->setAccessibleName(QStringLiteral("开始时间"));
    m_pEnd->setAccessibleName(QStringLiteral("结束时间"));
    auto* save = new QPushButton(QStringLiteral("保存时间"), this);
    save->setObjectName(QStringLiteral("save"));
    // Keeps Enter pressed in another field of a dialog from triggering a save.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CDiaTime::SaveTimes);

    // Broken by hand: a word-wrapped label would make the docked panel change its height
    // whenever this page comes and goes. Three short lines keep the panel within 800 pixels.
    auto* note = new QLabel(
        QStringLiteral(" 修改部的时间会重新分配章节的时间，\n所以最好一开始就设定好各部的时间段，\n"
                       "后面只调节章节的时间"),
        this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pStart, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("-----"), this), 0, 1);
    layout->addWidget(m_pEnd, 0, 2);
    layout->addWidget(save, 1, 0);
    layout->addWidget(note, 2, 0, 1, 4);
    // The empty row and column 3 take the spare space, which holds the fields at the top left.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(3, 1);
}

void CDiaTime::showSpan(const DayTime& start, const DayTime& end)
{
    m_start = start;
    m_end = end;
    DateField::show(m_pStart, start);
    DateField::show(m_pEnd, end);
}

// Any result but None is shown to the user and ends the save. None can also mean that nothing had
// to change, so Changed() is asked before the panel is notified.
void CDiaTime::SaveTimes()
{
    EditorChecks checks(m_panel.data());
    const PageMessage result = checks.SaveTimes(
        m_panel.selectedPart(), m_panel.selectedChapter(), m_start, DateField::read(m_pEnd));
    if (result != PageMessage::None) {
        m_panel.prompts().message(this, QString::fromUtf8(PageMessages::Text(result)));
        return;
    }
    if (!checks.Changed())
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Times), this);
}
