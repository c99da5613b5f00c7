#ifndef QUORBIX_BOOTLOADERS_H
#define QUORBIX_BOOTLOADERS_H

/* The bootloader library: the IDE hands it the command template of a board's programmer (with
 * the board's and its device's field values filled in), the programmer's folder, the serial
 * port, the upload file, the output content and the programmer's key. It writes the content to
 * the upload file, checks the port as the device its name leads to and fills that device, the
 * folder and the file into the template's arguments, holds them to what the tool needs for an
 * upload (project/upload_arguments.h) and runs the programmer's tool in the programmer's
 * folder; the tool is looked for there and then on PATH (the system's avrdude gets a link to
 * its configuration in the programmer's folder, where the templates name it).
 *
 * Texts are UTF-8; a null text counts as empty. The texts returned stay valid until the next
 * call of execute2 or execute. */

#define BOOTLOADERS_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* What execute2 returns besides the tool's own exit status (0 is success). */
enum
{
    bootloaders_tool_failed = -1,      /* the tool did not start, crashed, ran out of time or was
                                          stopped */
    bootloaders_bad_request = -2,      /* a port that is not a valid port name, or whose device
                                          is no serial port, or a command line that asks the
                                          tool for what an upload does not need or does not name
                                          the upload file (an empty one, for instance) */
    bootloaders_file_not_written = -3, /* no content, a content that is not a byte list, or the
                                          upload file could not be written */
    bootloaders_no_tool = -4,          /* no tool for the programmer key, or the tool not found */
    bootloaders_not_supported = -5     /* execute: only execute2 uploads */
};

/* content: comma-separated decimal byte values. Returns the tool's exit status or one of the
 * values above; get_command and get_output then tell what ran and what came of it. */
BOOTLOADERS_EXPORT int execute2(const char *command_template, const char *programmer_folder, const char *port,
                                const char *upload_file_name, const char *content, const char *programmer_key);

/* What execute2_watched reports while the tool runs, on the caller's thread; any of the
 * callbacks may be null. */
struct bootloaders_watch
{
    void *context;
    /* The command line, just before the tool starts. */
    void (*on_command)(void *context, const char *command);
    /* Each line of the tool's output as it comes, and the closing "Exit code: N". */
    void (*on_line)(void *context, const char *line);
    /* Called between the polls of the running tool (the caller's window may work here); a
     * non-zero answer ends the tool and everything it started, and the upload fails with
     * bootloaders_tool_failed. */
    int (*on_idle)(void *context);
};

/* execute2, reporting through `watch` (null: as execute2) while the tool runs. get_command and
 * get_output tell the same afterwards. Not to be called again from the callbacks. */
BOOTLOADERS_EXPORT int execute2_watched(const char *command_template, const char *programmer_folder,
                                        const char *port, const char *upload_file_name, const char *content,
                                        const char *programmer_key, const struct bootloaders_watch *watch);

/* The command line that ran, for display; empty when nothing was started. */
BOOTLOADERS_EXPORT const char *get_command(void);

/* The tool's output lines and the library's own messages, one per line. */
BOOTLOADERS_EXPORT const char *get_output(void);

/* Kept for the IDE's look-up; uploads nothing and returns bootloaders_not_supported. */
BOOTLOADERS_EXPORT int execute(void);

#ifdef __cplusplus
}
#endif

#endif
