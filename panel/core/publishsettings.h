#pragma once

#include <string>

// What the export dialog remembers per story: the author, the cover image and the Traditional
// variant. Kept in the user folder under publish/, one file per story file (never in the story
// file).
class PublishSettings {
public:
    // folder: the user folder; storyPath: the story file, made absolute to key the record.
    PublishSettings(const std::string& folder, const std::string& storyPath);

    std::string author;
    std::string cover; // an image file
    std::string variant; // "", "tw", "twp" or "hk"

    // Reads the record; a missing or unreadable one leaves the fields empty.
    void Load();
    // 0, or -1 with a reason.
    int Save(std::string& error) const;
    const std::string& FilePath() const { return m_file; }

private:
    std::string m_story;
    std::string m_file;
};
