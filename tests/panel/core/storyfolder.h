/*
 * Gives tests a saved story in a temporary folder, with helpers to store chapter texts and to read
 * or replace whole files byte for byte. SetUp builds the block, sets the path and saves, in that
 * order, so a test starts with a file on disk. ReopenDevice swaps the database device for a new
 * one.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"

// A story of 2 parts × 3 chapters in a folder of its own, removed after the test.
class StoryFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-versions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        NewStoryAnswers answers;
        answers.title = G("长河");
        answers.parts = 2;
        answers.chaptersPerPart = 3;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(folder + "/story.db");
        ASSERT_EQ(story.SaveStory(), 0);
    }
    void TearDown() override
    {
        // The files are closed while their folder still exists, because closing still works on
        // them and on their journals.
        ReopenDevice();
        std::filesystem::remove_all(folder);
    }

    // Closes every open file (checkpointing it and removing its journal).
    static void ReopenDevice()
    {
        auto& manager = Tovask::DeviceManagerHolder::Instance();
        manager.Unregister(Tovask::kDbDevicePath);
        manager.Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void StoreText(int part, int chapter, const std::string& gbk)
    {
        // The flag is set before SaveStory, so that the block in the file agrees with the text
        // stored under the key.
        StoryChapter& target = story.Data().parts[part].chapters[chapter];
        target.hasText = 1;
        ASSERT_EQ(story.SaveChapterText(target.key.view(), gbk), 0);
        ASSERT_EQ(story.SaveStory(), 0);
    }
    std::string Key(int part, int chapter) const
    {
        return story.Data().parts[part].chapters[chapter].key.str();
    }

    std::string folder;
    CStory story;
};
