#pragma once

#include "search_options.h"

#include "ui/parsers/base_parser.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QsciScintilla;
class t_soap_source;
class t_source_file_host;

// One editor page: a source file of the open project in a text editor. Every edit is copied
// into the file, which is then marked modified; the highlighter follows the file's extension.
// The page also runs the syntax check of its file, listing the outcome in its message list
// (hidden until the user asks for a check from the editor's popup menu), and exports its
// text as a web page. The file and the project are not owned.
class Tfr_client_file : public QWidget
{
    Q_OBJECT

public:
    Tfr_client_file(t_soap_source &file, t_source_file_host *project, QWidget *parent = nullptr);
    ~Tfr_client_file() override;

    // Handed on from the page set: each message of a syntax check, and the start of a check.
    t_parser_message_event on_message;
    std::function<void()> on_parse_start;
    // The first edit of an unmodified file: the window's commands and captions follow it.
    std::function<void(t_soap_source &file)> on_modified;

    // Shows another file: a new editor filled with its text; edits count from then on.
    void set_file(t_soap_source &file);
    void set_project(t_source_file_host *project);
    t_soap_source *file() const { return m_file; }
    t_source_file_host *project() const { return m_project; }

    // Chooses the highlighter from the file's name again (after the file was renamed).
    void apply_highlighter();

    // Runs a search of the find and replace frame; beeps when nothing was found. True when
    // something was found.
    bool search_text(const QString &find, const QString &replace, t_search_options options);

    // The syntax check of the file: true when its text was accepted. A file without a parser
    // raises t_error before the check starts; a failure during the check answers false.
    bool flow_parse();

    // Asks for a file name ("<file>.html") and writes the page's text there as a web page.
    void export_html();
    // Writes the web page to `file_name`; a failure is shown in the error window.
    bool write_html(const QString &file_name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void create_editor();
    void editor_change();
    void add_message(const QString &text, const QString &file_name, int line, int level);
    void update_clipboard_actions();

    t_soap_source *m_file = nullptr;
    t_source_file_host *m_project = nullptr;
    QsciScintilla *m_editor = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *tab_text_edit = nullptr;
    QTreeWidget *lvMessages = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *pm_editor = nullptr;
    QAction *ac_cut = nullptr;
    QAction *ac_copy = nullptr;
    QAction *ac_paste = nullptr;
    QAction *ac_goto_position = nullptr;
    QAction *ac_check_syntax = nullptr;
};
