/*
 * Finds the difference between two texts in two passes that share one search, ShortestEdit.
 * Compare first runs it over whole lines, each replaced by a number, and collects the removed and
 * added lines between two unchanged ones. Each such run then goes through the same search
 * character by character. Emit joins the results into segments, so neighbours of one kind come out
 * as one.
 */
#include "panel/core/textdiff.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "panel/core/unicodetext.h"

namespace {

using Kind = TextDiff::Kind;
using Segment = TextDiff::Segment;

// A change script: runs of kept, removed (from a) and added (from b) elements.
struct Op {
    // Only a length is kept: whoever walks the ops tracks the positions in a and b, where Same
    // advances both, Removed only a and Added only b.
    Kind kind;
    int count;
};

// Beyond this many edits the rest of a run counts as wholly replaced: the trace of the search
// grows with the square of the edits.
constexpr int kMaxEdits = 2000;

void Push(std::vector<Op>& ops, Kind kind, int count)
{
    // Empty runs are dropped here, so callers can push a prefix or suffix of length 0 unchecked.
    if (count <= 0)
        return;
    if (!ops.empty() && ops.back().kind == kind)
        ops.back().count += count;
    else
        ops.push_back({ kind, count });
}

// The shortest edit script between a and b (Myers' greedy search), or a whole replacement when
// more than kMaxEdits edits are needed. Ops come out in order.
template <typename T> std::vector<Op> ShortestEdit(const T* a, int n, const T* b, int m)
{
    std::vector<Op> ops;
    int prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix])
        ++prefix;
    // The suffix may not reach into the prefix, or an element would count twice. For "aa" and
    // "aaa" the prefix takes 2, leaving no room for a suffix, and the result is Same 2, Added 1.
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;
    Push(ops, Kind::Same, prefix);
    a += prefix;
    b += prefix;
    n -= prefix + suffix;
    m -= prefix + suffix;

    // n + m edits suffice for any input, as removing all of a and adding all of b takes that many.
    const int maxD = std::min(n + m, kMaxEdits);
    const int offset = maxD + 1;
    // v[offset + k] holds the furthest x reached on diagonal k = x - y. The spare slot at each end
    // keeps k + 1 in range even for maxD 0, and its initial 0 starts round 0 at x = 0.
    std::vector<int> v(2 * offset + 1, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        // After d edits k has the parity of d. Round d therefore writes only every second slot and
        // reads the others, still holding round d - 1, so one array is enough.
        for (int k = -d; k <= d; k += 2) {
            // Coming from k + 1 adds an element of b and leaves x alone; coming from k - 1 removes
            // one of a and moves x on by 1. The predecessor further along wins, and at the
            // outermost diagonals only one exists.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                ? v[offset + k + 1]
                : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m)
                found = d;
        }
        // The slice holds diagonals -d to d, 2d + 1 values, so diagonal k sits at index k + d. The
        // walk back depends on this layout.
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    if (found < 0) {
        // Only the middle is replaced; the common prefix and suffix are still reported as kept.
        Push(ops, Kind::Removed, n);
        Push(ops, Kind::Added, m);
        Push(ops, Kind::Same, suffix);
        return ops;
    }

    std::vector<Op> reversed;
    auto pushBack = [&reversed](Kind kind, int count) {
        if (count <= 0)
            return;
        if (!reversed.empty() && reversed.back().kind == kind)
            reversed.back().count += count;
        else
            reversed.push_back({ kind, count });
    };
    // Walks back from the end, undoing one edit per round, so the ops appear last first. For "abc"
    // and "xbz" found is 4 and the walk yields Added z, Removed c, Same b, Added x, Removed a;
    // turned round, that is Removed a, Added x, Same b, Removed c, Added z.
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& previous = trace[d - 1]; // k from -(d-1) to d-1
        const int k = x - y;
        auto at = [&previous, d](int kk) { return previous[kk + d - 1]; };
        // Must be the same choice as in the forward search, ties included, or the walk leaves the
        // path that was found.
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int prevK = down ? k + 1 : k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        // The matches that followed this edit: the distance from the point just after the edit to
        // the current one. They are taken off first because they come later in the text than the
        // edit.
        const int snake = std::min(x - (down ? prevX : prevX + 1), y - (down ? prevY + 1 : prevY));
        pushBack(Kind::Same, snake);
        x -= snake;
        y -= snake;
        if (down) {
            pushBack(Kind::Added, 1);
            --y;
        } else {
            pushBack(Kind::Removed, 1);
            --x;
        }
    }
    pushBack(Kind::Same, x);
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
        Push(ops, it->kind, it->count);
    Push(ops, Kind::Same, suffix);
    return ops;
}

void Emit(std::vector<Segment>& out, Kind kind, std::u32string_view text)
{
    if (text.empty())
        return;
    if (!out.empty() && out.back().kind == kind)
        out.back().text.append(text);
    else
        out.push_back({ kind, std::u32string(text) });
}

// Splits text into lines that keep their line end, so that the lines spell the text again.
std::vector<std::u32string_view> Lines(std::u32string_view text)
{
    std::vector<std::u32string_view> lines;
    std::size_t start = 0;
    // "a\nb" gives "a\n" and "b"; an empty text gives no lines. The views point into text, which
    // has to outlive them.
    while (start < text.size()) {
        std::size_t end = text.find(U'\n', start);
        end = end == std::u32string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

void CompareCharacters(std::vector<Segment>& out, std::u32string_view a, std::u32string_view b)
{
    const std::vector<Op> ops
        = ShortestEdit(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    // i and j are the positions in a and b.
    std::size_t i = 0;
    std::size_t j = 0;
    for (const Op& op : ops) {
        const auto count = static_cast<std::size_t>(op.count);
        if (op.kind == Kind::Same) {
            Emit(out, Kind::Same, a.substr(i, count));
            i += count;
            j += count;
        } else if (op.kind == Kind::Removed) {
            Emit(out, Kind::Removed, a.substr(i, count));
            i += count;
        } else {
            Emit(out, Kind::Added, b.substr(j, count));
            j += count;
        }
    }
}

} // namespace

std::vector<Segment> TextDiff::Compare(std::u32string_view before, std::u32string_view after)
{
    const std::vector<std::u32string_view> a = Lines(before);
    const std::vector<std::u32string_view> b = Lines(after);
    // Lines as numbers, so that the line search compares integers.
    std::unordered_map<std::u32string_view, int> numbers;
    auto number = [&numbers](std::u32string_view line) {
        // emplace keeps the number an equal line already has, so the lines "x", "y", "x" become 0,
        // 1, 0.
        return numbers.emplace(line, static_cast<int>(numbers.size())).first->second;
    };
    std::vector<int> an;
    std::vector<int> bn;
    for (auto line : a)
        an.push_back(number(line));
    for (auto line : b)
        bn.push_back(number(line));
    const std::vector<Op> ops = ShortestEdit(
        an.data(), static_cast<int>(an.size()), bn.data(), static_cast<int>(bn.size()));

    std::vector<Segment> out;
    std::size_t i = 0;
    std::size_t j = 0;
    std::u32string removed;
    std::u32string added;
    // Compares the collected run and empties it. With "cat" changed to "cut" this emits Same c,
    // Removed a, Added u, Same t. When both sides are empty nothing is emitted, so it can be
    // called before each unchanged line.
    auto flush = [&]() {
        CompareCharacters(out, removed, added);
        removed.clear();
        added.clear();
    };
    for (const Op& op : ops) {
        for (int c = 0; c < op.count; ++c) {
            if (op.kind == Kind::Same) {
                // The pending change stands before this line, so it has to be emitted first.
                flush();
                Emit(out, Kind::Same, a[i++]);
                ++j;
            } else if (op.kind == Kind::Removed) {
                removed.append(a[i++]);
            } else {
                added.append(b[j++]);
            }
        }
    }
    // A change that reaches the end of the text has no unchanged line after it to trigger the
    // flush.
    flush();
    return out;
}

std::vector<Segment> TextDiff::CompareUtf8(std::string_view before, std::string_view after)
{
    // The decoded texts are temporaries that last until Compare returns; its segments own their
    // text.
    return Compare(UnicodeText::Decode(before), UnicodeText::Decode(after));
}

void TextDiff::Count(const std::vector<Segment>& segments, long long& added, long long& removed)
{
    // The totals start from zero here, whatever the caller passed in. They count code points, line
    // ends included.
    added = 0;
    removed = 0;
    for (const Segment& segment : segments) {
        if (segment.kind == Kind::Added)
            added += static_cast<long long>(segment.text.size());
        else if (segment.kind == Kind::Removed)
            removed += static_cast<long long>(segment.text.size());
    }
}
