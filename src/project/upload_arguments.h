#pragma once

#include <QString>
#include <QStringList>

// A catalogue's command template is the whole command line of a programmer tool. A hostile
// server could make it write or read any file the user may (avrdude's -l log, a read of the
// board's memory into a file, a terminal mode), so before a tool starts for an upload, its
// filled-in arguments pass an allow-list of what a board upload needs: the part, the
// programmer, the port (only the port the upload checked), the speed, the verify and erase
// switches, the writing of the upload file the IDE wrote (only that file) and a configuration
// from the programmer's folder. Options are read as the tool reads them (switches grouped
// behind one "-", a value joined to its option or in the next argument, long options by their
// whole name), so no option can hide in another's value.

// What an upload's command line may name besides the board.
struct t_upload_bounds
{
    // The device path of the port the upload checked; empty when the target has none.
    QString port;
    // The file the IDE wrote the output to, which an upload's command line must name where the
    // tool takes a file (a script: in one of its arguments); empty for a command that uploads
    // no file (atprogram's chip erase), which may then name none.
    QString upload_file;
    // The programmer's folder: the tool's working folder, where its configuration may lie.
    QString programmer_folder;
};

// The refusal of the arguments, naming the argument and why, for example
//   The programmer's command line asks for "-l", which an upload does not need.
// Empty when the tool may run with them. No argument of any tool may hold a control or
// direction character; avrdude, bossac, dfu-util, mspdebug and atprogram get only what their
// allow-lists hold; any other program (a script of the programmer's folder) is left its
// arguments. A command line that does not name the upload file (an empty one, for instance)
// uploads nothing and is refused, so that no upload reports the success of a tool run without it:
//   The programmer's command line does not name the upload file "...", so the tool would upload nothing.
QString upload_arguments_refusal(const QString &executable, const QStringList &arguments,
                                 const t_upload_bounds &bounds);
