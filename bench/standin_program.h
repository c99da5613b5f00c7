#pragma once

#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

// A stand-in program (any release, by the path of its executable) running as a child process
// over a data folder on a free loopback port, its log in a file beside that folder, with an
// environment of its own: HOME is the data folder's parent and nothing tells it of another
// folder or of a password. The child is killed should the benchmark end first; the destructor
// kills one still running.
class t_standin_program
{
public:
    t_standin_program(QString executable, QString data_folder);
    ~t_standin_program();
    t_standin_program(const t_standin_program &) = delete;
    t_standin_program &operator=(const t_standin_program &) = delete;

    // Starts it and waits until it says where it listens; false with what it wrote otherwise.
    bool start(QString &error);
    // Stops it with SIGTERM and waits for its end; true when it exited with 0.
    bool stop();

    std::uint16_t port() const { return m_port; }
    std::int64_t pid() const;
    // When the child was spawned by the last start().
    std::chrono::steady_clock::time_point started_at() const { return m_started_at; }
    // Its resident memory now in MB (VmRSS); negative once it is gone.
    double resident_mb() const;
    // The end of what it logged (its standard error, kept in the file "DATA.log").
    QString log_tail() const;

private:
    QString log_path() const;

    QString m_executable;
    QString m_data_folder;
    std::unique_ptr<QProcess> m_process;
    std::uint16_t m_port = 0;
    std::chrono::steady_clock::time_point m_started_at;
};

// The resident memory (VmRSS) of the process in MB; negative when there is none.
double resident_mb_of(std::int64_t pid);
// The process environment every child of the benchmark gets (see t_standin_program).
QProcessEnvironment standin_environment(const QString &home);
// Makes `process` die with the benchmark.
void end_with_parent(QProcess &process);
