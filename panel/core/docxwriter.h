#pragma once

#include <string>

// A Word document (.docx, Office Open XML) built paragraph by paragraph: a title, headings of
// level 1 and 2 ("heading 1", "heading 2", which Word and other readers take as the outline),
// and body paragraphs with a first-line indent of two characters. Texts are UTF-8.
class DocxWriter {
public:
    DocxWriter();
    ~DocxWriter();
    DocxWriter(const DocxWriter&) = delete;
    DocxWriter& operator=(const DocxWriter&) = delete;

    // The document's title (also its core property), written as a Title paragraph.
    void title(const std::string& text);
    void heading(int level, const std::string& text);
    // Every line of text that is not blank becomes a paragraph; the spaces it starts with
    // (ASCII or ideographic) give way to the paragraph's indent.
    void paragraphs(const std::string& text);

    // Writes the document to path, replacing a file there. False with a reason; nothing is
    // left behind then.
    bool write(const std::string& path, std::string& error);

    // text without the characters XML cannot hold (controls other than tab, U+FFFE, U+FFFF).
    static std::string XmlSafe(const std::string& text);

private:
    void flush();

    struct Pending;
    Pending* m_pPending;
    std::string m_body; // the paragraphs printed so far
    std::string m_title;
};
