#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Finds every occurrence of a list of words (the words a site refuses) in a GBK text in one
// pass, with an Aho–Corasick automaton over the text's bytes. A hit always starts at a
// character: the second byte of a two-byte character is never taken for the start of a word.
class WordCheck {
public:
    struct Hit {
        std::size_t offset = 0; // byte offset of the word in the text
        int line = 1; // 1-based
        int column = 1; // 1-based, in characters
        int word = 0; // index into words()
    };

    // Adds the words of a list: plain text (UTF-8, or GBK), one word or phrase a line, lines
    // starting with "#" and blank lines left out, spaces around a word trimmed. A word GBK
    // cannot hold can never occur in a story and is counted in skipped. False with a reason
    // when the list is in no known encoding.
    static bool ParseList(std::string_view bytes, std::vector<std::string>& wordsGbk, int& skipped,
        std::string& error);

    // Builds the automaton; repeated and empty words are dropped.
    explicit WordCheck(const std::vector<std::string>& wordsGbk);

    const std::vector<std::string>& words() const { return m_words; }
    // Every hit, overlapping ones too, ordered by offset and then by word length.
    std::vector<Hit> find(std::string_view gbk) const;

private:
    struct Node {
        std::vector<std::pair<unsigned char, int>> next; // sorted by byte
        int fail = 0;
        int word = -1; // the word that ends here
        int outputLink = -1; // the nearest node on the fail chain where a word ends
    };

    int child(int node, unsigned char byte) const;
    void insert(const std::string& word, int index);
    void link();

    std::vector<std::string> m_words;
    std::vector<Node> m_nodes;
    int m_root[256]; // the root's moves, every byte: most bytes of a text start from it
};
