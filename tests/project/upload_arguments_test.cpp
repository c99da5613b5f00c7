// The allow-list of the programmer tools' arguments: the command lines real catalogues give
// pass, and whatever would write or read another file, talk to another port or hide an option
// in a value is refused with the argument and why.
#include "project/upload_arguments.h"


#include <gtest/gtest.h>

namespace {

// Both the folder and the file paths contain a space, so the passing rows show that such a path is
// accepted as a single argument.
const QString folder = QStringLiteral("/home/u/tools dir/programmers/avrdude");
const QString file = QStringLiteral("/home/u/tools dir/local_project_cache/blink.project");
const QString port = QStringLiteral("/dev/ttyACM0");

// {folder}, {file} and {port} stand for the bounds' values.
QString filled(QString text)
{
    // The replacement works on the caller's copy, so the table's own strings keep their
    // placeholders; for example "-P{port}" becomes "-P/dev/ttyACM0".
    return text.replace(QLatin1String("{folder}"), folder).replace(QLatin1String("{file}"), file).replace(QLatin1String("{port}"), port);
}

// A row holds the tool's name, its arguments with placeholders and the refusal text expected back.
struct t_case
{
    const char *tool;
    QStringList arguments;
    // Empty: the tool may run.
    QString refusal;
};

// This is the refusal for an option or word that is not on the tool's list, quoting the argument
// the way the checker saw it.
QString asks_for(const QString &argument)
{
    return QStringLiteral("The programmer's command line asks for \"%1\", which an upload does not need.").arg(argument);
}

// This is the refusal for a file argument other than the upload file; the format puts the bounds'
// upload file second.
QString names_file(const QString &named)
{
    return QStringLiteral("The programmer's command line names the file \"%1\", which is not the upload file \"%2\".")
        .arg(named, file);
}

} // namespace

TEST(UploadArguments, WhatABoardUploadNeedsPassesAndNothingElse)
{
    // Every port refusal in the table names /dev/ttyS0, so this one text serves the avrdude,
    // bossac and mspdebug rows.
    const QString not_port =
        QStringLiteral("The programmer's command line names the port \"/dev/ttyS0\", which is not the target's port \"%1\".")
            .arg(port);
    // %1 is the configuration that was named and %2 is the programmer's folder. A path that starts
    // with the folder's text is still refused when ".." leads out of it, and the refusal quotes
    // that path unresolved.
    const QString not_configuration = QStringLiteral("The programmer's command line reads the configuration \"%1\", "
                                                     "which is not in the programmer's folder \"%2\".");
    // Rows with an empty refusal must pass. Some pairs show where the line falls: a relative "-C
    // avrdude.conf" and a "-C+" inside the folder pass, but "-C/etc/avrdude.conf" is refused.
    // "-U{file}" and "-Ueeprom:w:{file}" pass, but reading back the upload file or writing a fuse
    // is refused. "--usb-port=false" passes, while a bare "false" is a stray word. "-vl" hides
    // "-l" inside a cluster of short options. "--" does not turn the "-l" after it into a value.
    // An option split from its value is quoted with the two joined by one space.
    const t_case cases[] = {
        // The stand-in's templates and what real catalogues add.
        {"avrdude",
         {"-C{folder}/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P{port}", "-b115200", "-D",
          "-Uflash:w:{file}:i"},
         {}},
        {"avrdude",
         {"-C", "avrdude.conf", "-C+{folder}/more.conf", "-vvvv", "-p", "m328p", "-c", "usbasp", "-Pusb", "-B", "4.5us",
          "-xattempts=1", "-e", "-V", "-U", "eeprom:w:{file}", "-Uflash:v:{file}:a", "-U{file}"},
         {}},
        {"bossac", {"-i", "-d", "--port={port}", "--usb-port=false", "-e", "-w", "-v", "-b", "{file}", "-R"}, {}},
        {"bossac", {"-i", "-d", "-p", "{port}", "-U", "--offset=0x2000", "-wv", "{file}", "-R"}, {}},
        {"dfu-util", {"-d", "1eaf:0003", "-a", "1", "-D", "{file}", "-R"}, {}},
        {"dfu-util", {"--device", "0483:df11", "--alt=0", "-s", "0x08000000:leave", "--download={file}"}, {}},
        {"mspdebug", {"tilib", "--allow-fw-update", "prog {file}"}, {}},
        {"mspdebug", {"-q", "-d", "{port}", "flash-bsl", "--force-reset", "erase", "load  {file} ", "verify {file}"}, {}},
        {"atprogram", {"-t", "avrispmk2", "-d", "atmega328p", "-i", "isp", "program", "--eeprom", "-f", "{file}", "--verify"}, {}},
        {"bash", {"{folder}/upload.sh", "-c", "{file}"}, {}},

        // Files other than the upload file, written or read.
        {"avrdude", {"-Uflash:w:{file}:i", "-l", "{folder}/../../../victim.rc"}, asks_for("-l")},
        {"avrdude", {"-vl/home/u/victim.rc"}, asks_for("-l")},
        {"avrdude", {"-Uflash:r:/home/u/victim.rc:r"}, asks_for("-Uflash:r:/home/u/victim.rc:r")},
        {"avrdude", {"-U", "flash:r:{file}:i"}, asks_for(filled("-U flash:r:{file}:i"))},
        {"avrdude", {"-Ulfuse:w:0xFF:m"}, asks_for("-Ulfuse:w:0xFF:m")},
        {"avrdude", {"-Ueeprom:v:/home/u/other.hex:i"}, names_file("/home/u/other.hex")},
        {"avrdude", {"-U/home/u/other.hex"}, names_file("/home/u/other.hex")},
        {"avrdude", {"-t"}, asks_for("-t")},
        {"avrdude", {"-T", "write eeprom 0 1"}, asks_for("-T")},
        {"avrdude", {"-C/etc/avrdude.conf"}, not_configuration.arg("/etc/avrdude.conf", folder)},
        {"avrdude", {"-C{folder}/../../../victim.rc"}, not_configuration.arg(filled("{folder}/../../../victim.rc"), folder)},
        {"bossac", {"-r", "/home/u/flash.bin"}, asks_for("-r")},
        {"bossac", {"--read=4096", "{file}"}, asks_for("--read")},
        {"bossac", {"-e", "-w", "{file}", "false"}, asks_for("false")},
        {"bossac", {"-w", "/home/u/other.bin"}, names_file("/home/u/other.bin")},
        {"dfu-util", {"-a", "0", "-U", "/home/u/dump.bin"}, asks_for("-U")},
        {"dfu-util", {"--upload", "/home/u/dump.bin"}, asks_for("--upload")},
        {"dfu-util", {"-D", "/home/u/other.bin"}, names_file("/home/u/other.bin")},
        {"mspdebug", {"tilib", "hexout 0 0xffff /home/u/dump.hex"}, asks_for("hexout 0 0xffff /home/u/dump.hex")},
        {"mspdebug", {"tilib", "prog /home/u/other.hex"}, names_file("/home/u/other.hex")},
        {"mspdebug", {"tilib", "--require-fw-update", "/home/u/fw.txt"}, asks_for("--require-fw-update")},
        {"mspdebug", {"sim", "prog {file}"}, asks_for("sim")},
        {"mspdebug", {"-C", "/home/u/.bashrc", "tilib"}, not_configuration.arg("/home/u/.bashrc", folder)},
        {"atprogram", {"-t", "avrispmk2", "read", "-f", "{file}"}, asks_for("read")},
        {"atprogram", {"program", "-f", "/home/u/other.hex"}, names_file("/home/u/other.hex")},

        // Another port, a value that is no value, an option hidden in a value.
        {"avrdude", {"-P/dev/ttyS0"}, not_port},
        {"bossac", {"--port=/dev/ttyS0"}, not_port},
        {"mspdebug", {"-d", "/dev/ttyS0", "flash-bsl"}, not_port},
        {"avrdude", {"-p", "m328p -l /home/u/x"},
         "The programmer's command line gives \"-p\" the value \"m328p -l /home/u/x\", which is not a name."},
        {"avrdude", {"-c", "-l", "/home/u/x"}, "The programmer's command line gives \"-c\" the value \"-l\", which is not a name."},
        {"avrdude", {"-b", "115200", "-p"}, "The programmer's command line gives \"-p\" no value."},
        {"avrdude", {"-xtitle=a b"}, "The programmer's command line gives \"-x\" the value \"title=a b\", which is not a programmer parameter."},
        {"avrdude", {"-v", "stray"}, asks_for("stray")},
        {"avrdude", {"--", "-l"}, asks_for("-l")},
        {"bossac", {"--po={port}"}, asks_for("--po")},
        {"bossac", {"--erase=1"}, asks_for("--erase=1")},

        // Control characters end no argument and start no line of a script.
        {"avrdude", {"-c", "zz\necho PWNED\n#"},
         QStringLiteral("The programmer's command line holds a control or direction character in \"zz%1echo PWNED%1#\".")
             .arg(QChar(QChar::ReplacementCharacter))},
        {"bash", {"{folder}/upload.sh", "{file}\r"},
         QStringLiteral("The programmer's command line holds a control or direction character in \"%1%2\".")
             .arg(file, QChar(QChar::ReplacementCharacter))},
    };
    // The bounds are built from the port, the upload file and the programmer's folder, in that
    // order, and every row is checked against the same three.
    const t_upload_bounds bounds{port, file, folder};
    // In a refused argument, each control character appears in the refusal as the Unicode
    // replacement character, as the last two rows expect, so the refusal text itself holds no line
    // break or carriage return.
    for (const t_case &c : cases) {
        QStringList arguments;
        // Each argument is filled separately, so an argument that contains a space after filling,
        // such as the folder path, stays one list entry.
        for (const QString &argument : c.arguments)
            arguments.append(filled(argument));
        // The trace shows the tool and its filled command line, so a failing row can be told apart
        // from the others in the output.
        SCOPED_TRACE(c.tool + (' ' + arguments.join(QLatin1Char(' ')).toStdString()));
        // The texts are compared as std::string so that a mismatch prints both of them; an empty
        // expected refusal means the tool may run.
        EXPECT_EQ(upload_arguments_refusal(QString::fromLatin1(c.tool), arguments, bounds).toStdString(),
                  c.refusal.toStdString());
    }
}

TEST(UploadArguments, ACommandLineThatDoesNotNameTheUploadFileUploadsNothing)
{
    // Given nothing, avrdude and mspdebug end with 0: an upload would report a success.
    const QString names_no_file =
        QStringLiteral("The programmer's command line does not name the upload file \"%1\", so the tool would upload "
                       "nothing.")
            .arg(file);
    // A row passes only if it names the upload file. That holds for avrdude writing
    // "-Uflash:w:{file}:i" and even for winbatch.sh once "--file={file}" holds the file, while a
    // port or a script on its own is refused.
    const t_case cases[] = {
        {"avrdude", {}, names_no_file},
        {"avrdude", {"-C{folder}/avrdude.conf", "-pm328p", "-cusbasp", "-e"}, names_no_file},
        {"avrdude", {"-pm328p", "-cusbasp", "-Uflash:w:{file}:i"}, {}},
        {"bossac", {}, names_no_file},
        {"bossac", {"-i", "-d", "--port={port}", "-e", "-R"}, names_no_file},
        {"dfu-util", {"-d", "1eaf:0003", "-a", "1", "-R"}, names_no_file},
        {"mspdebug", {}, names_no_file},
        {"mspdebug", {"tilib", "erase"}, names_no_file},
        {"atprogram", {"-t", "avrispmk2", "-d", "atmega328p", "-i", "isp", "chiperase"}, names_no_file},
        {"bash", {}, names_no_file},
        {"bash", {"{folder}/upload.sh", "{port}"}, names_no_file},
        {"winbatch.sh", {"{port}"}, names_no_file},
        {"winbatch.sh", {"--file={file}"}, {}},
    };
    const t_upload_bounds bounds{port, file, folder};
    for (const t_case &c : cases) {
        QStringList arguments;
        for (const QString &argument : c.arguments)
            arguments.append(filled(argument));
        SCOPED_TRACE(c.tool + (' ' + arguments.join(QLatin1Char(' ')).toStdString()));
        // Here the refusals are compared as QString; each row expects either names_no_file or an
        // empty text.
        EXPECT_EQ(upload_arguments_refusal(QString::fromLatin1(c.tool), arguments, bounds), c.refusal);
    }

    // A command that uploads no file (atprogram's chip erase before its upload) may name none,
    // and then no file at all.
    const t_upload_bounds no_file{QString(), QString(), folder};
    EXPECT_EQ(upload_arguments_refusal(QStringLiteral("atprogram"),
                                       {"-t", "avrispmk2", "-d", "atmega328p", "-i", "isp", "chiperase"}, no_file),
              QString());
    // When the bounds hold no file, naming a file is refused, and the refusal quotes the empty
    // upload file as two quote marks.
    EXPECT_EQ(upload_arguments_refusal(QStringLiteral("atprogram"), {"program", "-f", file}, no_file),
              QStringLiteral("The programmer's command line names the file \"%1\", which is not the upload file \"\".")
                  .arg(file));
}

TEST(UploadArguments, AnUploadWithoutAPortNamesNone)
{
    const t_upload_bounds no_port{QString(), file, folder};
    // avrdude's -P may still name a USB programmer as usb with a suffix, and here the upload file
    // is given attached directly to -U.
    EXPECT_EQ(upload_arguments_refusal(QStringLiteral("avrdude"), {"-cusbasp", "-Pusb:0042", "-U" + file}, no_port), QString());
    // A serial device path given to -P is refused when the target has no port, with a text
    // different from not_port's.
    EXPECT_EQ(upload_arguments_refusal(QStringLiteral("avrdude"), {"-P/dev/ttyACM0"}, no_port),
              QStringLiteral("The programmer's command line names the port \"/dev/ttyACM0\", and the target has no port."));
    // The same word usb is refused when bossac gives it, as the failure message states.
    EXPECT_EQ(upload_arguments_refusal(QStringLiteral("bossac"), {"--port=usb"}, no_port),
              QStringLiteral("The programmer's command line names the port \"usb\", and the target has no port."))
        << "only avrdude's USB programmers take usb for a port";
}
