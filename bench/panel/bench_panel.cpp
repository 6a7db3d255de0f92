// The window's own paths on a serial of 1,000 chapters: the story-wide find to its first hit and
// to its count, the replace preview of 10,000 changes, and a replace and its undo of 10,000 hits.
#include "bench/common/benchserial.h"
#include "bench/common/benchtext.h"
#include "bench/common/benchtiming.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/chapterhistory.h"
#include "panel/findresultsmodel.h"
#include "panel/replacepreview.h"
#include "panel/storyfindpanel.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Ends the run in release builds too, where an assert would vanish together with the calls written
// inside it: several arguments below do the saving themselves.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Note(const char* why)
{
    std::printf("  # %s\n", why);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform plugin on construction; the
    // offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velmora-bench-panel-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::printf("# targets: find shows its first hits within 100 ms and counts within 3x of a "
                "bare read + memmem; the preview of 10,000 changes opens within 100 ms; replace "
                "and undo within 3x of storing the same texts with their history\n");
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    const std::string name = GbkCodec::literal("林儿");
    std::mt19937 random(3);

    // 1,000 chapters of 5,000 characters, 28 hits each: 28,000 hits.
    CStory story;
    BenchSerial serial = WriteBenchSerial(story, folder, random, name);
    const std::vector<std::string>& keys = serial.keys;
    // A reference: the replace part cuts these texts down in place, while serial.flat and its file
    // keep the first state.
    std::vector<std::string>& texts = serial.texts;

    // Shared with runDialog below, which reads it, so it is restarted before the panel is asked to
    // search or replace.
    QElapsedTimer clock;
    qint64 previewMs = -1;
    StoryFindPanel::Hooks hooks;
    hooks.story = [&story]() -> CStory& { return story; };
    hooks.commit = [] {};
    hooks.saveBlock = [&story] { story.SaveStory(); };
    hooks.textsChanged = [] {};
    // Stands in for the user: shows the dialog, lets the waiting events through, notes the time
    // since clock was started and accepts, so that replaceAll() goes on without an answer from
    // anyone.
    hooks.runDialog = [&](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        previewMs = clock.elapsed();
        return int(QDialog::Accepted);
    };
    hooks.message = [](const QString& text) { std::printf("  # %s\n", qPrintable(text)); };
    hooks.settle = [] {};
    hooks.openKey = [] { return std::string(); };
    hooks.reloadOpen = [] {};
    StoryFindPanel panel(hooks);
    panel.show();

    // Find: to the first hits shown and to the count, against a bare read and memmem.
    double firstMs = 0, countMs = 0;
    {
        std::vector<double> firsts, counts;
        for (int run = 0; run < 5; ++run) {
            // Stays -1 until the first rows come; later insertions leave it alone. The connection
            // is cut at the end of each run because the slot writes to this local variable.
            qint64 first = -1;
            const auto connection
                = QObject::connect(panel.resultsModel(), &QAbstractItemModel::rowsInserted, [&] {
                      if (first < 0)
                          first = clock.elapsed();
                  });
            panel.findEdit()->setText(GbkCodec::toUtf8(name).c_str());
            clock.start();
            const int hits = panel.search();
            counts.push_back(double(clock.elapsed()));
            firsts.push_back(double(first));
            QObject::disconnect(connection);
            // Each chapter gets the name after about 350, 700 and so on to 9800 bytes, 28 times,
            // in 1,000 chapters. The random characters can form it too, hence at least 28,000.
            Check(hits >= 28000);
        }
        firstMs = median(firsts);
        countMs = median(counts);
    }
    std::size_t found = 0;
    const double bare = medianMs(5, [&] { found = BareReadCount(serial, name); });
    // With the target as baseline the ratio is the part of it used up: 40 ms prints as 0.4x.
    row("find 28,000: first hits", firstMs, 100.0);
    std::printf("  # baseline: the 100 ms target\n");
    row("find 28,000: count", countMs, bare);
    if (countMs > 3 * bare)
        Note("every chapter is read from the story file and every hit located, and the list "
             "grows while the window keeps answering between chapters");

    // Replace 10,000 hits (10 in each chapter) and undo it, against storing the same texts with
    // their history (one commit each, the file made whole once).
    std::vector<std::string> replaced(texts.size());
    const std::string other = GbkCodec::literal("小林");
    {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string& text = texts[i];
            // Exactly 10 hits per chapter: the needle is cut after its tenth appearance.
            std::size_t at = 0;
            // Each step goes on behind the hit just found, so at ends after the tenth. This counts
            // on ten hits being there; each chapter starts with at least 28.
            for (int n = 0; n < 10; ++n)
                at = text.find(name, at) + name.size();
            std::string tail = text.substr(at);
            // The search starts over after each change, since a cut can form a new hit: 林儿儿
            // becomes 林儿 and then 林. The tail gets shorter each time, so the loop ends.
            for (std::size_t hit; (hit = tail.find(name)) != std::string::npos;)
                tail.replace(hit, name.size(), GbkCodec::literal("林"));
            text = text.substr(0, at) + tail;
            Check(story.SaveChapterText(keys[i], text) == 0);
            replaced[i] = text;
            for (std::size_t hit; (hit = replaced[i].find(name)) != std::string::npos;)
                replaced[i].replace(hit, name.size(), other);
        }
    }
    panel.findEdit()->setText(GbkCodec::toUtf8(name).c_str());
    panel.replaceEdit()->setText(GbkCodec::toUtf8(other).c_str());
    clock.start();
    const double replaceStart = 0;
    QElapsedTimer whole;
    whole.start();
    const int changes = panel.replaceAll();
    // whole covers find, preview and replace; previewMs takes off the first two: 900 ms with 80 ms
    // up to the preview leaves 820.
    const double replaceMs = double(whole.elapsed()) - replaceStart - double(previewMs);
    Check(changes == 10000);
    row("preview of 10,000 changes", double(previewMs), 100.0);
    std::printf("  # baseline: the 100 ms target (the find before it included)\n");
    whole.start();
    Check(panel.undoReplace());
    const double undoMs = double(whole.elapsed());

    const auto storeAll = [&](const std::vector<std::string>& all) {
        // A single run: a second would store texts that are already there.
        return medianMs(1, [&] {
            story.SetCheckpointAfterSave(false);
            for (std::size_t i = 0; i < keys.size(); ++i)
                Check(ChapterHistory::SaveChapterText(story, keys[i], all[i]) == 0);
            story.SetCheckpointAfterSave(true);
            Check(CStory::MakeFileWhole(story.Path()) == 0);
        });
    };
    // After the undo the story holds texts again, so this makes the same change as the window did.
    // The second call puts texts back and its time is not used; the undo is measured against store
    // as well.
    const double store = storeAll(replaced);
    storeAll(texts);
    row("replace 10,000 (window)", replaceMs, store);
    row("undo 10,000 (window)", undoMs, store);
    if (replaceMs > 3 * store || undoMs > 3 * store)
        Note("the window writes a chapter per turn of the event loop and keeps answering; the "
             "baseline writes them back to back");

    Tovask::DeviceManagerHolder::Destroy();
    fs::remove_all(folder);
    return 0;
}
