// The option shapes a member's build options may hold. Each case is one option text as a
// member's project or target carries it.
#include "standin/build/option_text.h"

#include <gtest/gtest.h>

namespace {

// Pairs one option text with the option its refusal must name. The loop below compares the whole
// error text, so refused must be spelled exactly as the refusal quotes it: as these cases show,
// that is sometimes the option alone ("-o /tmp/stolen.o" names "-o") and sometimes the option with
// its value ("-I ../other_member").
struct t_option_case
{
    const char *text;
    const char *refused; // the option the refusal names; null when the text is taken
};

// Where a text holds two options that are each refused, as in "-save-temps -dumpdir /tmp/", the
// refusal names the first of them.
const t_option_case option_cases[] = {
    // What the catalogue's option sets and ordinary projects hold.
    {"-O2 -Wall -std=gnu11", nullptr},
    {"-Os -Wall -mmcu=atmega328p -ffunction-sections -fdata-sections -std=gnu++11 -fno-exceptions", nullptr},
    {"-x assembler-with-cpp -mmcu=atmega328p", nullptr},
    {"-Os -mcpu=cortex-m3 -mthumb -mfloat-abi=soft", nullptr},
    {"-Wl,--gc-sections -lm -lprintf_flt", nullptr},
    {"-Wl,--gc-sections,--relax,--defsym=__heap_end=0x8008ff", nullptr},
    {"-DF_CPU=16000000L -DQUORBIX_BOARD_UNO -D NAME -UDEBUG", nullptr},
    {"-DGREETING=\"hello world\" -DMAX(a,b)=((a)>(b)?(a):(b))", nullptr},
    {"-Iinclude -I lib/inc -Llib -g3 -ggdb -O -Werror=format -Wno-unused -w -pedantic -fsanitize=address", nullptr},
    {"-pipe -pthread -static -nostdlib -nostartfiles -fuse-ld=gold -flto", nullptr},
    // Options that write, read or run something outside what the member may touch.
    {"-o /tmp/stolen.o", "-o"},
    {"-Wl,-o/tmp/as", "-Wl,-o/tmp/as"},
    {"-Wl,-otools/as", "-Wl,-otools/as"},
    {"--prefix=tools/", "--prefix=tools/"},
    {"-Btools/", "-Btools/"},
    {"-MF /tmp/deps", "-MF"},
    {"-MD", "-MD"},
    {"-aux-info /tmp/x", "-aux-info"},
    {"-fdump-tree-all=/tmp/dump", "-fdump-tree-all=/tmp/dump"},
    {"-fdump-rtl-all", "-fdump-rtl-all"},
    {"-fopt-info-all=/tmp/opt", "-fopt-info-all=/tmp/opt"},
    {"-Wa,-adhlns=/tmp/listing", "-Wa,-adhlns=/tmp/listing"},
    {"-save-temps -dumpdir /tmp/", "-save-temps"},
    {"-dumpdir /tmp/", "-dumpdir"},
    {"-dumpbase /tmp/x", "-dumpbase"},
    {"-Wl,-Map=/tmp/map", "-Wl,-Map=/tmp/map"},
    {"-Wl,--dependency-file=/tmp/d", "-Wl,--dependency-file=/tmp/d"},
    {"-include /etc/passwd", "-include"},
    {"--include=/etc/passwd", "--include=/etc/passwd"},
    {"-imacros /etc/passwd", "-imacros"},
    {"-isystem /etc", "-isystem"},
    {"-specs=/tmp/specs", "-specs=/tmp/specs"},
    {"-wrapper /bin/sh", "-wrapper"},
    {"-fplugin=/tmp/x.so", "-fplugin=/tmp/x.so"},
    {"-fprofile-generate=/tmp", "-fprofile-generate=/tmp"},
    {"@/etc/passwd", "@/etc/passwd"},
    {"-Xlinker --plugin", "-Xlinker"},
    {"-Wp,-MD,/tmp/deps", "-Wp,-MD,/tmp/deps"},
    {"-T /tmp/script.ld", "-T"},
    // Values that leave the project or pass for an option.
    {"-I/etc", "-I/etc"},
    {"-I ../other_member", "-I ../other_member"},
    {"-Iinclude/../..", "-Iinclude/../.."},
    {"-I-", "-I-"},
    {"-L=/usr/lib", "-L=/usr/lib"},
    {"-l:../../secret.a", "-l:../../secret.a"},
    {"-mmcu=../../tmp/x", "-mmcu=../../tmp/x"},
    {"-D-include", "-D-include"},
    {"-x /tmp/x", "-x /tmp/x"},
    {"-std=c11 -c", "-c"},
};

} // namespace

TEST(MemberOptions, OnlyTheAllowedShapesAreTaken)
{
    // A default-built toolchain is enough here; every case is checked against the same one.
    const t_toolchain toolchain;
    for (const t_option_case &c : option_cases) {
        SCOPED_TRACE(c.text);
        QStringList arguments;
        QString error;
        // request_arguments returns whether the whole text was taken, filling arguments on success
        // and error on refusal.
        const bool taken = request_arguments(QString::fromUtf8(c.text), toolchain, arguments, error);
        if (!c.refused) {
            // The error is printed only when this expectation fails, to show why a text meant to
            // be taken was refused.
            EXPECT_TRUE(taken) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(taken);
        // A refusal leaves no arguments at all, not even the options that came before the refused
        // one. For example, "-std=c11 -c" yields nothing rather than "-std=c11".
        EXPECT_TRUE(arguments.isEmpty());
        // Only the option name varies; the rest of the message is fixed, so the server's wording
        // must match this text exactly.
        EXPECT_EQ(error, QStringLiteral("The option \"%1\" is not allowed on this server").arg(QString::fromUtf8(c.refused)));
    }
}

TEST(MemberOptions, DefinesAndFoldersAreCheckedAsOneArgumentEach)
{
    const t_toolchain toolchain;
    QStringList arguments;
    QString error;
    // Each value becomes one prefixed argument. The blank " " adds none, and "lib/x y" stays a
    // single argument with its space rather than being split in two.
    EXPECT_TRUE(request_value_arguments({QStringLiteral("include"), QStringLiteral(" "), QStringLiteral("lib/x y")},
                                        QStringLiteral("-I"), toolchain, arguments, error));
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("-Iinclude"), QStringLiteral("-Ilib/x y")}));
    // The three values are an absolute folder, one leaving the project, and one that passes for an
    // option; each is refused.
    for (const char *folder : {"/usr/include", "../x", "-x"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(request_value_arguments({QString::fromUtf8(folder)}, QStringLiteral("-I"), toolchain, arguments, error));
        // The refusal names the prefix and the value joined, as the option would reach the tool.
        EXPECT_EQ(error, QStringLiteral("The option \"-I%1\" is not allowed on this server").arg(QString::fromUtf8(folder)));
    }
    // A -D value holding a line break is refused; only the false result is checked here, not the
    // error text.
    EXPECT_FALSE(request_value_arguments({QStringLiteral("X\n#include </etc/passwd>")}, QStringLiteral("-D"), toolchain,
                                         arguments, error));
}
