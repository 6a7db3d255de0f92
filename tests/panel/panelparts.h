#pragma once

#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiatime.h"
#include "panel/versionactions.h"
#include "panel/writingtools.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

#include <memory>
#include <stdexcept>
#include <string>

// The writing panel's parts as the tests reach them: by their object names, as the panel
// names them, never through its layout. A part that is not there fails the test (the exception
// is reported) rather than crashing it.
namespace panelparts {

inline QObject& objectOf(QObject& object)
{
    return object;
}

inline QObject& objectOf(QObject* object)
{
    return *object;
}

template <typename P> QObject& objectOf(const std::unique_ptr<P>& object)
{
    return *object;
}

template <typename T, typename P> T* find(P&& panel, const char* name)
{
    T* found = objectOf(panel).template findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("the panel has no part named ") + name);
    return found;
}

} // namespace panelparts

template <typename P> QTreeWidget* treeOf(P&& panel)
{
    return panelparts::find<QTreeWidget>(panel, "tree");
}

template <typename P> QTabBar* tabsOf(P&& panel)
{
    return panelparts::find<QTabBar>(panel, "tabs");
}

template <typename P> QPlainTextEdit* editorOf(P&& panel)
{
    return panelparts::find<QPlainTextEdit>(panel, "editor");
}

template <typename P> QPlainTextEdit* overviewOf(P&& panel)
{
    return panelparts::find<QPlainTextEdit>(panel, "overview");
}

// The label under the editor that says how much of a part's text is used.
template <typename P> QLabel* limitLabelOf(P&& panel)
{
    return panelparts::find<QLabel>(panel, "limit");
}

// How the last save went ("正在保存…", "已保存 …", "保存失败 …").
template <typename P> QLabel* saveStatusOf(P&& panel)
{
    return panelparts::find<QLabel>(panel, "saveStatus");
}

// "只读", shown while the story may only be read.
template <typename P> QLabel* readOnlyNoticeOf(P&& panel)
{
    return panelparts::find<QLabel>(panel, "readOnly");
}

template <typename P> CDiaTime* timePageOf(P&& panel)
{
    return panelparts::find<CDiaTime>(panel, "timePage");
}

template <typename P> CDiaSpace* spacePageOf(P&& panel)
{
    return panelparts::find<CDiaSpace>(panel, "spacePage");
}

template <typename P> CDiaRole* rolePageOf(P&& panel)
{
    return panelparts::find<CDiaRole>(panel, "rolePage");
}

template <typename P> CDiaGroup* groupPageOf(P&& panel)
{
    return panelparts::find<CDiaGroup>(panel, "groupPage");
}

template <typename P> CDiaEvent* eventPageOf(P&& panel)
{
    return panelparts::find<CDiaEvent>(panel, "eventPage");
}

// The page the tab strip shows.
template <typename P> QWidget* currentPageOf(P&& panel)
{
    return panelparts::find<QStackedWidget>(panel, "pages")->currentWidget();
}

// The list of an organisation's members or an event's participants on its page.
inline QListWidget* membersOf(QWidget* page)
{
    return panelparts::find<QListWidget>(page, "members");
}

template <typename P> VersionActions* versionsOf(P&& panel)
{
    return panelparts::find<VersionActions>(panel, "versions");
}

template <typename P> WritingTools* writingToolsOf(P&& panel)
{
    return panelparts::find<WritingTools>(panel, "writingTools");
}
