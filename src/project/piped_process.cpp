#include "piped_process.h"

#include "command_template.h"
#include "tables/contained_process.h"
#include "tables/pipe_ends.h"
#include "tables/text_split.h"

#include <QElapsedTimer>

#include <array>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Reads take at most this much per stream and poll, so a poll never blocks for long.
constexpr qsizetype read_block_size = 2048;
// The pause of a poll in which neither stream gave a byte; output that comes ends it early.
constexpr int idle_pause_ms = 100;

// What one run passes on or keeps of the child's output, both streams together: every line
// counts its bytes and a little for being a line. Past the limit the rest is read and dropped
// (so the child never blocks on a full pipe), after one notice.
class t_output_budget
{
public:
    explicit t_output_budget(qint64 bytes)
        : m_left(bytes)
    {}

    // Whether a line of that many bytes may still be passed on.
    bool take_line(qsizetype bytes) { return take(bytes + TPipedProcess::line_overhead_bytes); }
    // How many of the bytes, from the first, may still be kept; each line end among them
    // counts as a line.
    qsizetype take_bytes(const QByteArray &bytes)
    {
        qsizetype kept = 0;
        for (const char byte : bytes) {
            const bool line_end = byte == '\n' || byte == '\r';
            if (!take(line_end ? 1 + TPipedProcess::line_overhead_bytes : 1))
                break;
            ++kept;
        }
        return kept;
    }
    bool cut() const { return m_cut; }

private:
    bool take(qint64 bytes)
    {
        if (bytes <= m_left) {
            m_left -= bytes;
            return true;
        }
        m_left = 0;
        m_cut = true;
        return false;
    }

    qint64 m_left;
    bool m_cut = false;
};

QString output_cut_notice()
{
    return QStringLiteral("!! OUTPUT CUT : more than %1 MB; the rest of the output is dropped")
        .arg(TPipedProcess::max_run_output_bytes / (1024 * 1024));
}

bool is_continuation_byte(char byte)
{
    return (quint8(byte) & 0xC0) == 0x80;
}

// How many bytes of a line of UTF-8, longer than `limit`, make a piece of at most `limit`
// bytes that ends between two characters: the byte after the piece starts a character. Bytes
// that are no UTF-8 are cut at the limit.
qsizetype piece_length(const QByteArray &line, qsizetype limit)
{
    qsizetype end = limit;
    while (end > limit - 3 && is_continuation_byte(line.at(end)))
        --end;
    return is_continuation_byte(line.at(end)) ? limit : end;
}

// Bytes of one stream cut into lines at line feeds; carriage returns are dropped. Each line is
// decoded as UTF-8 once it is whole, so a character split across two reads stays whole. A line
// longer than max_line_bytes is passed on in pieces of at most that many bytes, each ending
// between two characters.
class t_line_splitter
{
public:
    void take(const QByteArray &bytes, t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        for (const char byte : bytes) {
            if (byte == '\n') {
                deliver(m_line, budget, pass_on);
                m_line.clear();
                continue;
            }
            if (byte == '\r')
                continue;
            m_line.append(byte);
            if (m_line.size() > TPipedProcess::max_line_bytes) {
                const qsizetype length = piece_length(m_line, TPipedProcess::max_line_bytes);
                deliver(m_line.left(length), budget, pass_on);
                m_line.remove(0, length);
            }
        }
    }

    // A last line without a line feed.
    void finish(t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        if (m_line.isEmpty())
            return;
        deliver(m_line, budget, pass_on);
        m_line.clear();
    }

private:
    static void deliver(const QByteArray &line, t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        const bool was_cut = budget.cut();
        if (budget.take_line(line.size()))
            pass_on(QString::fromUtf8(line));
        else if (!was_cut)
            pass_on(output_cut_notice());
    }

    QByteArray m_line;
};

// One output stream of the child: a pipe whose write end the child gets, read without blocking.
class t_stream
{
public:
    bool open() { return open_child_pipe(m_read, m_write); }

    int write_end() const { return m_write.get(); }
    void close_write_end() { m_write.reset(); }
    bool is_open() const { return m_read.valid(); }
    int read_end() const { return m_read.get(); }
    // How many bytes the pipe holds now (0 once the stream is closed).
    qint64 held_bytes() const
    {
        int bytes = 0;
        return m_read.valid() && ::ioctl(m_read.get(), FIONREAD, &bytes) == 0 ? bytes : 0;
    }

    // Reads what the pipe holds, up to one block; how many bytes came. The bytes go through
    // `pass_on` line by line when it is set, else into the stream's whole output, as far as the
    // run's output budget goes.
    qsizetype read_block(t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        if (!m_read.valid())
            return 0;
        QByteArray block(read_block_size, Qt::Uninitialized);
        ssize_t count = 0;
        do {
            count = ::read(m_read.get(), block.data(), size_t(block.size()));
        } while (count < 0 && errno == EINTR);
        if (count < 0 && errno == EAGAIN)
            return 0;
        if (count <= 0) {
            m_read.reset(); // end of the stream, or a pipe that cannot be read any more
            return 0;
        }
        block.truncate(count);
        if (pass_on)
            m_splitter.take(block, budget, pass_on);
        else
            m_all.append(block.left(budget.take_bytes(block)));
        return count;
    }

    void finish(t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        if (pass_on)
            m_splitter.finish(budget, pass_on);
    }

    const QByteArray &all() const { return m_all; }

private:
    t_fd m_read;
    t_fd m_write;
    t_line_splitter m_splitter;
    QByteArray m_all;
};

// Reads what the child left in the pipes once it has ended, in blocks, standard error first
// and then standard output in each pass, until neither gives a byte. Everything the child
// wrote is in the pipes by then (however far it enlarged them), so it all comes however slowly
// the lines are taken; whatever a left-behind program still writes is not waited for: no more
// than each pipe held when the drain began is read from it.
void drain(t_stream &out, t_stream &err, t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
{
    qint64 out_left = out.held_bytes();
    qint64 err_left = err.held_bytes();
    for (;;) {
        const qsizetype from_err = err_left > 0 ? err.read_block(budget, pass_on) : 0;
        const qsizetype from_out = out_left > 0 ? out.read_block(budget, pass_on) : 0;
        if (from_err == 0 && from_out == 0)
            return;
        err_left -= from_err;
        out_left -= from_out;
    }
}

// Waits up to the idle pause for output on the open streams, or for the child's end when both
// are closed.
void pause_for_output(t_contained_process &child, const t_stream &out, const t_stream &err)
{
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    for (const t_stream *stream : {&out, &err}) {
        if (stream->is_open())
            fds[count++] = pollfd{stream->read_end(), POLLIN, 0};
    }
    if (count == 0) {
        child.wait_for_end(idle_pause_ms);
        return;
    }
    ::poll(fds.data(), count, idle_pause_ms);
}

} // namespace

// The child of one execute_piped, which terminate() reaches while it runs.
class TPipedProcess::t_run
{
public:
    explicit t_run(t_run *&slot)
        : m_slot(slot)
    {}
    // A child still running (an exception left the run) is terminated with everything it started.
    ~t_run() { m_slot = nullptr; }
    t_run(const t_run &) = delete;
    t_run &operator=(const t_run &) = delete;

    void started() { m_slot = this; }

    void terminate()
    {
        terminated = true;
        child.terminate();
    }

    t_contained_process child;
    bool terminated = false;

private:
    t_run *&m_slot;
};

TPipedProcess::TPipedProcess() = default;

TPipedProcess::~TPipedProcess() = default;

void TPipedProcess::line(const QString &text) const
{
    if (m_on_line)
        m_on_line(text);
}

void TPipedProcess::terminate()
{
    if (m_running)
        m_running->terminate();
}

void TPipedProcess::execute_piped(const QString &program, const QStringList &arguments)
{
    m_output_lines.clear();
    m_error_lines.clear();
    m_exit_code = -1;
    if (m_on_command)
        m_on_command(command_display_text(program, arguments));

    const auto start_failed = [this](const QString &reason) {
        const QString text = QStringLiteral("Execute Error: ") + reason;
        m_error_lines.append(text);
        line(text);
    };
    t_stream out;
    t_stream err;
    if (!out.open() || !err.open()) {
        start_failed(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }

    t_run run(m_running);
    QProcess &process = run.child.process();
    process.setWorkingDirectory(m_working_directory);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    run.child.set_output_descriptors(out.write_end(), err.write_end());
    QElapsedTimer clock;
    clock.start();
    const bool started = run.child.start(program, arguments);
    out.close_write_end();
    err.close_write_end();
    if (!started) {
        start_failed(run.child.error_text());
        return;
    }
    run.started();

    const t_text_callback pass_on = m_on_line;
    t_output_budget budget(max_run_output_bytes);
    for (bool ended = false; !ended;) {
        if (m_on_idle)
            m_on_idle();
        if (run.terminated)
            break;
        const qint64 seconds = clock.elapsed() / 1000;
        if (!m_no_timeout && seconds > m_time_limit_seconds) {
            line(QStringLiteral("!! TIMEOUT SECONDS : ") + QString::number(seconds));
            run.terminate();
            break;
        }
        const bool got_out = out.read_block(budget, pass_on) > 0;
        const bool got_err = err.read_block(budget, pass_on) > 0;
        if (!got_out && !got_err)
            pause_for_output(run.child, out, err);
        ended = run.child.wait_for_end(0);
    }
    if (!run.child.program_started()) {
        start_failed(run.child.error_text());
        return;
    }
    drain(out, err, budget, pass_on);
    out.finish(budget, pass_on);
    err.finish(budget, pass_on);
    if (!pass_on) {
        m_output_lines = split_lines(QString::fromUtf8(out.all()));
        m_error_lines = split_lines(QString::fromUtf8(err.all()));
        if (budget.cut())
            m_error_lines.append(output_cut_notice());
    }
    const bool normal_end = !run.terminated && run.child.exited_normally();
    m_exit_code = normal_end ? run.child.exit_code() : -1;
    line(QStringLiteral("Exit code: ") + QString::number(m_exit_code));
}
