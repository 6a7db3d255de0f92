/*
 * Turns a word list into an Aho–Corasick automaton and runs a GBK text through it byte by byte.
 * ParseList converts the raw list to GBK first, because words and text are compared as bytes. The
 * constructor grows a trie with insert, and link then adds the fail and output links that find
 * follows, so link must run after the last insert. Nodes name each other by index into m_nodes,
 * with the root at 0, and nothing changes them once the constructor is done.
 */
#include "panel/core/wordcheck.h"

#include <algorithm>
#include <deque>
#include <set>

#include "panel/core/manuscriptimport.h"
#include "story/gbkcodec.h"

namespace {

// The length of the character that starts at text[i]: a lead byte of 0x81 or above takes the
// next byte with it (four bytes for GB18030's digit-second-byte form), any other byte is one.
std::size_t CharacterLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // A lead byte that ends the text counts as one, so a walk by these lengths stops exactly at
    // text.size().
    if (byte(i) < 0x81 || i + 1 >= text.size())
        return 1;
    if (byte(i + 1) >= 0x30 && byte(i + 1) <= 0x39 && i + 3 < text.size())
        return 4;
    return 2;
}

} // namespace

// Appends to wordsGbk and adds to skipped without resetting either, so several lists can be
// gathered into one.
bool WordCheck::ParseList(
    std::string_view bytes, std::vector<std::string>& wordsGbk, int& skipped, std::string& error)
{
    std::string utf8;
    std::string encoding;
    if (!ManuscriptImport::Decode(bytes, utf8, encoding, error)) {
        error = "词表既不是 UTF-8 也不是 GBK";
        return false;
    }
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        start = end + 1;
        // The "#" test looks at the first character after the blanks, so an indented "#" line is
        // left out too. Trimming "\r" handles lists with CRLF line ends.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        std::string gbk;
        if (!GbkCodec::fromUtf8(line, gbk)) {
            ++skipped;
            continue;
        }
        wordsGbk.push_back(std::move(gbk));
    }
    return true;
}

WordCheck::WordCheck(const std::vector<std::string>& wordsGbk)
{
    m_nodes.emplace_back();
    std::set<std::string> seen;
    for (const std::string& word : wordsGbk) {
        // Indexes count only the words kept, so Hit::word refers to words() and not to the list
        // passed in.
        if (word.empty() || !seen.insert(word).second)
            continue;
        m_words.push_back(word);
        insert(word, static_cast<int>(m_words.size()) - 1);
    }
    link();
}

int WordCheck::child(int node, unsigned char byte) const
{
    const auto& next = m_nodes[node].next;
    const auto found = std::lower_bound(next.begin(), next.end(), byte,
        [](const std::pair<unsigned char, int>& edge, unsigned char b) { return edge.first < b; });
    return found != next.end() && found->first == byte ? found->second : -1;
}

void WordCheck::insert(const std::string& word, int index)
{
    int node = 0;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        int next = child(node, byte);
        if (next < 0) {
            next = static_cast<int>(m_nodes.size());
            m_nodes.emplace_back();
            // Taken after emplace_back, which may move the nodes and would leave an earlier
            // reference dangling.
            auto& edges = m_nodes[node].next;
            edges.insert(std::upper_bound(edges.begin(), edges.end(), std::make_pair(byte, 0),
                             [](const auto& a, const auto& b) { return a.first < b.first; }),
                { byte, next });
        }
        node = next;
    }
    m_nodes[node].word = index;
}

// Breadth first: a node's fail link is the longest proper suffix of its path that is also a
// path from the root, found from its parent's.
void WordCheck::link()
{
    for (int byte = 0; byte < 256; ++byte) {
        const int next = child(0, static_cast<unsigned char>(byte));
        m_root[byte] = next < 0 ? 0 : next;
    }
    std::deque<int> queue;
    for (const auto& [byte, next] : m_nodes[0].next) {
        m_nodes[next].fail = 0;
        queue.push_back(next);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (const auto& [byte, next] : m_nodes[node].next) {
            // With the words "ABC" and "BC", the node of "AB" fails to "B", which has a move on C,
            // so "ABC" fails to "BC" and gets it as its output link. The nodes consulted are
            // shallower than next, so their links are already settled.
            int fail = m_nodes[node].fail;
            while (fail != 0 && child(fail, byte) < 0)
                fail = m_nodes[fail].fail;
            const int target = fail == 0 ? m_root[byte] : child(fail, byte);
            m_nodes[next].fail = target == next ? 0 : target;
            const Node& suffix = m_nodes[m_nodes[next].fail];
            m_nodes[next].outputLink = suffix.word >= 0 ? m_nodes[next].fail : suffix.outputLink;
            queue.push_back(next);
        }
    }
}

std::vector<WordCheck::Hit> WordCheck::find(std::string_view gbk) const
{
    // Where characters start, so that a word found inside one is passed over.
    std::vector<bool> starts(gbk.size() + 1, false);
    for (std::size_t i = 0; i < gbk.size(); i += CharacterLength(gbk, i))
        starts[i] = true;

    std::vector<Hit> hits;
    int state = 0;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto byte = static_cast<unsigned char>(gbk[i]);
        int next = -1;
        // Drops to ever shorter suffixes until one can take this byte; at the root, m_root decides
        // and next is ignored.
        while (state != 0 && (next = child(state, byte)) < 0)
            state = m_nodes[state].fail;
        state = state == 0 ? m_root[byte] : next;
        for (int node = m_nodes[state].word >= 0 ? state : m_nodes[state].outputLink; node >= 0;
             node = m_nodes[node].outputLink) {
            const int word = m_nodes[node].word;
            // In the bytes B0 A1 B0 A1 the word A1 B0 ends at i = 2 and so starts at 1, which is
            // inside the first character: starts[1] is false and no hit is recorded.
            const std::size_t start = i + 1 - m_words[word].size();
            if (starts[start])
                hits.push_back({ start, 0, 0, word });
        }
    }
    // Hits are found in the order of their ends, but the walk below only moves forward and needs
    // them by start.
    std::sort(hits.begin(), hits.end(), [this](const Hit& a, const Hit& b) {
        return a.offset != b.offset ? a.offset < b.offset
                                    : m_words[a.word].size() < m_words[b.word].size();
    });

    // Lines and columns in one walk over the characters up to the last hit.
    int line = 1;
    int column = 1;
    std::size_t at = 0;
    for (Hit& hit : hits) {
        for (; at < hit.offset; at += CharacterLength(gbk, at)) {
            if (gbk[at] == '\n') {
                ++line;
                column = 1;
            } else if (gbk[at] != '\r') {
                ++column;
            }
        }
        hit.line = line;
        hit.column = column;
    }
    return hits;
}
