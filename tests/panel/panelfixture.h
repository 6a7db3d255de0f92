#pragma once

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "panel/cdiastorynew.h"
#include "panel/cstorydiabar.h"
#include "panel/panelprompts.h"
#include "tests/panel/panelparts.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Part item number part of tree, expanded: the panel makes a part's chapter items when it is
// first expanded.
inline QTreeWidgetItem* expandedPart(QTreeWidget* tree, int part)
{
    QTreeWidgetItem* item = tree->topLevelItem(part);
    item->setExpanded(true);
    return item;
}

// Types text into widget key by key, as a keyboard with an input method would deliver it.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar ch : text) {
        const QString key(ch);
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Answers the panel's modal questions and records its messages.
class FakePrompts : public PanelPrompts {
public:
    void message(QWidget*, const QString& text) override { messages.push_back(text); }
    bool confirm(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        if (confirmAnswers.empty())
            return true;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    QString openStoryPath(QWidget*) override { return openPath; }
    QString saveStoryPath(QWidget*, const QString& suggested) override
    {
        suggestedNames.push_back(suggested);
        ++saveAsks;
        return savePath;
    }
    QString exportFolder(QWidget*) override { return folder; }
    int execDialog(QDialog& dialog) override
    {
        if (dialogs.empty())
            return QDialog::Rejected;
        auto handler = dialogs.front();
        dialogs.pop_front();
        return handler(dialog);
    }

    std::vector<QString> messages;
    std::vector<QString> questions;
    std::deque<bool> confirmAnswers;
    std::vector<QString> suggestedNames;
    int saveAsks = 0;
    QString openPath;
    QString savePath;
    QString folder;
    std::deque<std::function<int(QDialog&)>> dialogs;
};

// Stands in for the main frame: keeps every message the panel posts.
class MessageRecorder : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (const PostedMessage* message = PostedMessage::from(event)) {
            if (message->message == UM_PROGRESS)
                progress.push_back(int(message->wParam));
            else if (message->message == UM_COMPOSITE_REFRESH)
                ++compositeRefreshes;
            return true;
        }
        return QObject::event(event);
    }

    std::vector<int> progress;
    int compositeRefreshes = 0;
};

// One panel on the offscreen platform, with its prompts answered by the test.
class PanelTest : public ::testing::Test {
protected:
    // The database device keeps its files open until it is destroyed, after the last test: the
    // folder that holds them outlives it (removed at exit).
    static QString filesFolder()
    {
        static QTemporaryDir folder;
        return folder.path();
    }

    void SetUp() override
    {
        static int testNumber = 0;
        dir.setPath(filesFolder() + QStringLiteral("/test%1").arg(++testNumber));
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        // Each save ends before the click returns; the worker-thread saves have tests of their own.
        panel = std::make_unique<CStoryDiaBar>(nullptr, false);
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        panel->setPrompts(std::move(fake));
        panel->setMessageTarget(&recorder);
        panel->resize(1000, 400);
        panel->show();
    }

    void TearDown() override { panel.reset(); }

    QString file(const QString& name) const { return dir.filePath(name); }

    // Runs 新建 with the dialog's answers set by fill (nothing: the defaults), saving to path.
    void createStory(const QString& path, const std::function<void(CDiaStoryNew&)>& fill = {})
    {
        prompts->savePath = path;
        prompts->dialogs.push_back([fill](QDialog& dialog) {
            auto& newStory = dynamic_cast<CDiaStoryNew&>(dialog);
            if (fill)
                fill(newStory);
            newStory.accept();
            return newStory.result();
        });
        click("new");
        flush();
    }

    // A small story: 2 parts of 3 chapters over 2020, protagonist 林风 in 青城.
    void createSmallStory(const QString& path)
    {
        createStory(path, [](CDiaStoryNew& dialog) {
            setText(dialog.workEdit(), QStringLiteral("山河"));
            setText(dialog.placeEdit(), QStringLiteral("青城"));
            setText(dialog.leadEdit(), QStringLiteral("林风"));
            setText(dialog.partsEdit(), QStringLiteral("2"));
            setText(dialog.chaptersEdit(), QStringLiteral("3"));
            dialog.startEdit()->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
            dialog.endEdit()->setDateTime(QDateTime(QDate(2020, 12, 31), QTime(0, 0), Qt::UTC));
        });
    }

    static void setText(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->del();
        typeText(edit, text);
    }

    void click(const char* name, QWidget* within = nullptr)
    {
        QWidget* parent = within ? within : panel.get();
        auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(nullptr, button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTreeWidgetItem* chapterItem(int part, int chapter) const
    {
        return expandedPart(treeOf(panel), part)->child(chapter);
    }

public:
    void select(QTreeWidgetItem* item) { treeOf(panel)->setCurrentItem(item); }

protected:
    static void flush() { QCoreApplication::sendPostedEvents(); }

    QDir dir;
    std::unique_ptr<CStoryDiaBar> panel;
    FakePrompts* prompts = nullptr;
    MessageRecorder recorder;
};
