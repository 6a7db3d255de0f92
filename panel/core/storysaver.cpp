#include "panel/core/storysaver.h"

#include <algorithm>

#include "panel/core/chapterhistory.h"

StorySaver::StorySaver(bool background)
    : m_background(background)
{
    if (!m_background)
        return;
    // The worker commits, and brings the file up to its commits once no write waits.
    m_writer.SetCheckpointAfterSave(false);
    m_makeWhole = [](const std::string& path, StoryError& error) {
        if (CStory::MakeFileWhole(path) == 0)
            return 0;
        error.fault = StoryError::NotWhole;
        error.message = "已保存到日志文件夹 " + path
            + ".journal，但还没能写入故事文件本身："
              "请保留这个文件夹，下次打开时会自动完成";
        return -1;
    };
    m_thread = std::thread([this] { run(); });
}

StorySaver::~StorySaver()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StorySaver::setNotify(Notify notify)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notify = std::move(notify);
}

void StorySaver::setMakeWhole(MakeWhole makeWhole)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_makeWhole = std::move(makeWhole);
}

void StorySaver::saveBlock(const std::string& path, std::unique_ptr<StoryData> block)
{
    Job job;
    job.kind = Done::Block;
    job.path = path;
    job.block = std::move(block);
    submit(std::move(job));
}

void StorySaver::saveText(const std::string& path, const std::string& key, const std::string& text)
{
    Job job;
    job.kind = Done::Text;
    job.path = path;
    job.key = key;
    job.text = text;
    submit(std::move(job));
}

void StorySaver::submit(Job job)
{
    if (!m_background) {
        Done done = write(job);
        const bool ok = done.ok;
        finish(std::move(done));
        if (ok)
            finish(makeWhole(job.path));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A block still waiting is older than this one: only the newer is worth writing.
        if (job.kind == Done::Block) {
            m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                             [](const Job& waiting) { return waiting.kind == Done::Block; }),
                m_jobs.end());
        }
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

int StorySaver::saveNow(
    const StoryData& block, std::string& path, const CStory::AskFileName& ask, StoryError& error)
{
    waitAll();
    adopt(path);
    m_writer.Data() = block;
    const int result = m_writer.SaveStory(ask);
    path = m_writer.Path();
    m_writerBlockOf = path;
    error = m_writer.LastError();
    if (result == 0) {
        Done whole = makeWhole(path);
        error = whole.error;
        return whole.ok ? 0 : -1;
    }
    return result;
}

void StorySaver::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(
            lock, [this] { return m_stopping || !m_jobs.empty() || !m_wholePending.empty(); });
        bool* running = nullptr;
        Done done;
        if (!m_jobs.empty()) {
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            running = &m_writing;
            m_writing = true;
            lock.unlock();
            done = write(job);
            lock.lock();
            if (done.ok)
                m_wholePending = job.path;
        } else if (!m_wholePending.empty()) {
            // Only when no write waits: one checkpoint after a burst of saves.
            const std::string path = std::move(m_wholePending);
            m_wholePending.clear();
            running = &m_makingWhole;
            m_makingWhole = true;
            lock.unlock();
            done = makeWhole(path);
            lock.lock();
        } else {
            break; // stopping, and everything asked for is done
        }
        m_done.push_back(std::move(done));
        // The step counts as running until its notice is out, so that whoever waits for the
        // saver hears of nothing after the wait.
        const Notify notify = m_notify;
        lock.unlock();
        if (notify)
            notify();
        lock.lock();
        *running = false;
        m_changed.notify_all();
    }
}

// The writer learns what the file holds, so that a save of the same block writes nothing: not a
// page, not the file's time.
void StorySaver::adopt(const std::string& path)
{
    if (m_writer.Path() == path)
        return;
    if (path.empty() || m_writer.LoadStory(path) != 0)
        m_writer.SetPath(path);
    m_writerBlockOf = m_writer.Path();
}

StorySaver::Done StorySaver::write(Job& job)
{
    Done done;
    done.kind = job.kind;
    done.path = job.path;
    if (job.kind == Done::Block) {
        adopt(job.path);
        m_writer.Data() = *job.block;
        job.block.reset();
        m_writerBlockOf = job.path;
        done.ok = m_writer.SaveStory() == 0;
    } else {
        done.key = job.key;
        done.text = job.text;
        // Storing a text may write the writer's block with the chapter's hasText: it must be
        // this file's block, never the one of a story written before (chapter keys repeat).
        if (m_writerBlockOf != job.path) {
            done.ok = m_writer.LoadStory(job.path) == 0;
            if (done.ok)
                m_writerBlockOf = job.path;
        }
        // The text it replaces goes to the chapter's history first.
        if (done.ok)
            done.ok
                = ChapterHistory::SaveChapterText(m_writer, job.key, job.text, &done.historyKept)
                == 0;
        if (!done.historyKept)
            done.historyReason = ChapterHistory::WriteFailureReason(job.path);
    }
    done.error = m_writer.LastError();
    return done;
}

StorySaver::Done StorySaver::makeWhole(const std::string& path)
{
    Done done;
    done.kind = Done::Whole;
    done.path = path;
    MakeWhole makeWhole;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        makeWhole = m_makeWhole;
    }
    if (makeWhole)
        done.ok = makeWhole(path, done.error) == 0;
    return done;
}

void StorySaver::finish(Done done)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done.push_back(std::move(done));
}

void StorySaver::waitWritten()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_writing; });
}

void StorySaver::waitAll()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] {
        return m_jobs.empty() && !m_writing && m_wholePending.empty() && !m_makingWhole;
    });
}

void StorySaver::releaseFile()
{
    waitAll();
    m_writerBlockOf.clear();
    m_writer.SetPath(std::string());
}

bool StorySaver::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_jobs.empty() || m_writing || !m_wholePending.empty() || m_makingWhole;
}

std::vector<StorySaver::Done> StorySaver::takeDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Done> done;
    done.swap(m_done);
    return done;
}
