#include "piped_process.h"

#include "command_template.h"
#include "tables/text_split.h"

#include <QElapsedTimer>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Reads take at most this much per stream and poll, so a poll never blocks for long.
constexpr qsizetype read_block_size = 2048;
// The pause of a poll in which neither stream gave a byte; output that comes ends it early.
constexpr int idle_pause_ms = 100;
// How long the output left in the pipes after the child's end is read at the most.
constexpr qint64 drain_limit_ms = 1000;
// How long a terminated child may take to end on SIGTERM before its group gets SIGKILL.
constexpr int terminate_grace_ms = 2000;

// A file descriptor, closed with the object.
class t_fd
{
public:
    t_fd() = default;
    ~t_fd() { reset(); }
    t_fd(const t_fd &) = delete;
    t_fd &operator=(const t_fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// A copy of `fd` numbered above the standard streams (so that putting one pipe end in place of
// standard output in the child can never overwrite the other), close-on-exec.
int above_standard_streams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return copy;
}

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
    bool open()
    {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0)
            return false;
        m_read.reset(above_standard_streams(ends[0]));
        m_write.reset(above_standard_streams(ends[1]));
        return m_read.valid() && m_write.valid() && ::fcntl(m_read.get(), F_SETFL, O_NONBLOCK) == 0;
    }

    int write_end() const { return m_write.get(); }
    void close_write_end() { m_write.reset(); }
    bool is_open() const { return m_read.valid(); }
    int read_end() const { return m_read.get(); }

    // Reads what the pipe holds, up to one block; true when bytes came. The bytes go through
    // `pass_on` line by line when it is set, else into the stream's whole output, as far as the
    // run's output budget goes.
    bool read_block(t_output_budget &budget, const TPipedProcess::t_text_callback &pass_on)
    {
        if (!m_read.valid())
            return false;
        QByteArray block(read_block_size, Qt::Uninitialized);
        ssize_t count = 0;
        do {
            count = ::read(m_read.get(), block.data(), size_t(block.size()));
        } while (count < 0 && errno == EINTR);
        if (count < 0 && errno == EAGAIN)
            return false;
        if (count <= 0) {
            m_read.reset(); // end of the stream, or a pipe that cannot be read any more
            return false;
        }
        block.truncate(count);
        if (pass_on)
            m_splitter.take(block, budget, pass_on);
        else
            m_all.append(block.left(budget.take_bytes(block)));
        return true;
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

// Waits up to the idle pause for output on the open streams, or for the child's end when both
// are closed.
void pause_for_output(QProcess &process, const t_stream &out, const t_stream &err)
{
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    for (const t_stream *stream : {&out, &err}) {
        if (stream->is_open())
            fds[count++] = pollfd{stream->read_end(), POLLIN, 0};
    }
    if (count == 0) {
        process.waitForFinished(idle_pause_ms);
        return;
    }
    ::poll(fds.data(), count, idle_pause_ms);
}

} // namespace

// The child of one execute_piped: its process and its process group.
class TPipedProcess::t_run
{
public:
    explicit t_run(t_run *&slot)
        : m_slot(slot)
    {}
    ~t_run()
    {
        m_slot = nullptr;
        if (process.state() != QProcess::NotRunning)
            kill_group(); // an exception left the run while the child ran
    }
    t_run(const t_run &) = delete;
    t_run &operator=(const t_run &) = delete;

    void started()
    {
        group = process.processId();
        m_slot = this;
    }

    // What the child left behind in its group once it has ended, whatever the end.
    void end_group() const
    {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
    }

    // SIGTERM to the whole group, SIGKILL to whatever is left of it after the grace time.
    void kill_group()
    {
        terminated = true;
        if (group <= 0)
            return;
        ::kill(pid_t(-group), SIGTERM);
        process.waitForFinished(terminate_grace_ms);
        ::kill(pid_t(-group), SIGKILL);
        process.waitForFinished(terminate_grace_ms);
    }

    QProcess process;
    qint64 group = 0;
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
        m_running->kill_group();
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
    QProcess &process = run.process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(m_working_directory);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const int out_fd = out.write_end();
    const int err_fd = err.write_end();
    // The child dies with the thread that starts it: the GUI thread, which lives as long as the
    // IDE. A parent that died before the request took effect left the child to another one.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([out_fd, err_fd, parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::setsid();
        ::dup2(out_fd, STDOUT_FILENO);
        ::dup2(err_fd, STDERR_FILENO);
    });
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    const bool started = process.waitForStarted(-1);
    out.close_write_end();
    err.close_write_end();
    if (!started) {
        start_failed(process.errorString());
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
            run.kill_group();
            break;
        }
        const bool got_out = out.read_block(budget, pass_on);
        const bool got_err = err.read_block(budget, pass_on);
        if (!got_out && !got_err)
            pause_for_output(process, out, err);
        ended = process.state() == QProcess::NotRunning || process.waitForFinished(0);
    }
    run.end_group();
    // What the child wrote before its end. What it left behind is gone, but a program that left
    // the group may hold the pipes open and even go on writing, so reading stops at the first
    // pass that finds nothing, and at the latest after the drain limit.
    QElapsedTimer draining;
    draining.start();
    while (draining.elapsed() < drain_limit_ms) {
        const bool got_err = err.read_block(budget, pass_on);
        const bool got_out = out.read_block(budget, pass_on);
        if (!got_err && !got_out)
            break;
    }
    out.finish(budget, pass_on);
    err.finish(budget, pass_on);
    if (!pass_on) {
        m_output_lines = split_lines(QString::fromUtf8(out.all()));
        m_error_lines = split_lines(QString::fromUtf8(err.all()));
        if (budget.cut())
            m_error_lines.append(output_cut_notice());
    }
    const bool normal_end = !run.terminated && process.exitStatus() == QProcess::NormalExit;
    m_exit_code = normal_end ? process.exitCode() : -1;
    line(QStringLiteral("Exit code: ") + QString::number(m_exit_code));
}
