#pragma once

#include <QString>
#include <QStringList>

// How the compilers, linkers and post-link tools of a build run. Sandboxed, each run starts
// inside bubblewrap: the system folders read-only, the project's folder the only writable
// place, the tool's own folder read-only, a fresh /tmp, no network, none of the server's or
// other members' folders, a session of its own, and everything in it killed with it. Direct,
// a run starts as the server's own child (a server on loopback where the sandbox cannot
// start, or one whose operator accepted the risk). Refused, no run starts and each step is
// answered with the reason.
class t_build_sandbox
{
public:
    enum class t_kind { direct, sandboxed, refused };

    static t_build_sandbox direct() { return t_build_sandbox(t_kind::direct, QString()); }
    static t_build_sandbox sandboxed(const QString &program) { return t_build_sandbox(t_kind::sandboxed, program); }
    static t_build_sandbox refused(const QString &reason) { return t_build_sandbox(t_kind::refused, reason); }

    // What a server starting now builds with: the sandbox program when one trial run of it
    // works; otherwise direct runs for a server only this machine can reach or whose operator
    // accepted the risk, and refusals for any other. `log_line` says why when it is not the
    // sandbox.
    static t_build_sandbox for_server(const QString &program, bool loopback_only, bool accept_risk,
                                      QString &log_line);

    // Whether the sandbox program can make its sandbox here; the reason when not.
    static bool can_start(const QString &program, QString &reason);

    t_kind kind() const { return m_kind; }
    // Refused: the text each build step answers with.
    const QString &refusal() const { return m_value; }

    // The program and arguments that run `program arguments` in work_folder, with the
    // read-only folders visible besides the system's.
    void wrap(const QString &program, const QStringList &arguments, const QString &work_folder,
              const QStringList &read_only_folders, QString &started_program, QStringList &started_arguments) const;

private:
    t_build_sandbox(t_kind kind, QString value) : m_kind(kind), m_value(std::move(value)) {}

    t_kind m_kind;
    QString m_value; // sandboxed: the sandbox program; refused: the reason
};

// Whether a folder lies in what the sandbox shows of the system anyway.
bool is_system_folder(const QString &folder);
