/*
 * A source file's editor page: a tab widget holding the editor, a message list hidden until a
 * syntax check, a two-panel status bar and the editor's popup menu. The constructor builds these
 * widgets, then calls set_file, which makes a fresh editor, loads the file's text and only then
 * connects the editor's changes to editor_change. editor_change copies each change back into the
 * file. A syntax check sends each parser message through add_message into the list and the
 * on_message handler. Cut, copy and paste are enabled only while the editor has focus, which the
 * event filter tracks.
 */
#include "frame_client_file.h"

#include "editor_search.h"
#include "editor_settings.h"
#include "html_exporter.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/named_child.h"

#include "model/ui_services.h"
#include "project/source_display_name.h"
#include "protocol/soap_records.h"
#include "ui/parsers/parsers.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <Qsci/qscilexer.h>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <utility>

namespace {

// The column order matches the header labels set in the constructor.
enum message_column { level_column, line_column, details_column, path_column };

// The highlight of the line that holds the caret, a colour value in blue-green-red order.
constexpr quint32 caret_line_bgr = 0xF0FBFF;

// Levels 0, 1 and 2 are hint, warning and error; any other level leaves the level column empty.
QString level_text(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("Hint");
    case 1:
        return QStringLiteral("Warning");
    case 2:
        return QStringLiteral("Error");
    default:
        return {};
    }
}

// New lines take the line end the text already uses.
QsciScintilla::EolMode eol_mode_of(const QString &text)
{
    // Only the first line break decides: "a\r\nb" gives Windows, "a\rb" gives Mac, "a\nb" or no
    // break at all gives Unix, and a lone "\r" as the last character gives Mac, since nothing
    // follows it.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end < 0)
        return QsciScintilla::EolUnix;
    if (text.at(end) == QLatin1Char('\n'))
        return QsciScintilla::EolUnix;
    return end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\n') ? QsciScintilla::EolWindows
                                                                          : QsciScintilla::EolMac;
}

// A label of fixed width owned by the bar; panels line up in the order they are added.
QLabel *status_panel(QStatusBar *bar, int width)
{
    auto *panel = new QLabel(bar);
    panel->setFixedWidth(width);
    bar->addWidget(panel);
    return panel;
}

} // namespace

Tfr_client_file::Tfr_client_file(t_soap_source &file, t_source_file_host *project, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    tab_text_edit = named(new QWidget(PageControl1), "tab_text_edit");
    auto *text_layout = new QVBoxLayout(tab_text_edit);
    text_layout->setContentsMargins(0, 0, 0, 0);
    PageControl1->addTab(tab_text_edit, tr("Text"));
    PageControl1->addTab(new QWidget(PageControl1), QString());
    PageControl1->setTabVisible(1, false);
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1, 1);

    // Stays hidden until the user runs a check from the popup menu.
    lvMessages = named(new QTreeWidget(this), "lvMessages");
    lvMessages->setRootIsDecorated(false);
    lvMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMessages->setHeaderLabels({tr("Level"), tr("Line#"), tr("Details"), tr("Path")});
    // With the last section not stretched, the details column takes the spare width and the path
    // column keeps its set width.
    lvMessages->header()->setStretchLastSection(false);
    lvMessages->header()->setSectionResizeMode(details_column, QHeaderView::Stretch);
    lvMessages->setColumnWidth(level_column, 75);
    lvMessages->setColumnWidth(path_column, 369);
    lvMessages->hide();
    layout->addWidget(lvMessages);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    status_panel(StatusBar1, 100);
    status_panel(StatusBar1, 50);
    layout->addWidget(StatusBar1);

    pm_editor = named(new QMenu(this), "pm_editor");
    ac_cut = named(new QAction(tr("Cut"), this), "ac_cut");
    ac_cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ac_copy = named(new QAction(tr("Copy"), this), "ac_copy");
    ac_copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ac_paste = named(new QAction(tr("Paste"), this), "ac_paste");
    ac_paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // An entry the menu shows without a command behind it yet.
    ac_goto_position = named(new QAction(tr("Go to Position"), this), "ac_goto_position");
    ac_goto_position->setEnabled(false);
    ac_check_syntax = named(new QAction(tr("Check Syntax (local)"), this), "ac_check_syntax");
    // Shortcuts fire only while focus is inside this page, so several open pages with the same
    // keys do not make them ambiguous.
    for (QAction *action : {ac_cut, ac_copy, ac_paste})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pm_editor->addActions({ac_cut, ac_copy, ac_paste});
    pm_editor->addSeparator();
    pm_editor->addAction(ac_goto_position);
    pm_editor->addSeparator();
    pm_editor->addAction(ac_check_syntax);
    // A file without a parser raises before the check: the error window says so.
    connect(ac_check_syntax, &QAction::triggered, this, [this] {
        run_guarded([this] {
            flow_parse();
            lvMessages->show(); // the outcome of a check the user asked for
        });
    });
    connect(ac_cut, &QAction::triggered, this, [this] { m_editor->cut(); });
    connect(ac_copy, &QAction::triggered, this, [this] { m_editor->copy(); });
    connect(ac_paste, &QAction::triggered, this, [this] { m_editor->paste(); });

    // m_file is still null here, so set_file never takes its early return and always creates the
    // editor.
    set_file(file);
    set_project(project);
}

Tfr_client_file::~Tfr_client_file() = default;

void Tfr_client_file::set_file(t_soap_source &file)
{
    // The same file again keeps the current editor, with its undo history and caret.
    if (m_file == &file)
        return;
    m_file = &file;
    create_editor();
    m_editor->setEolMode(eol_mode_of(file.text));
    m_editor->setText(file.text);
    // Loading the text is no undo step, and the editor starts unmodified.
    m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_editor->setModified(false);
    // Connected only after setText, so loading the text is not taken for an edit and does not mark
    // the file modified.
    connect(m_editor, &QsciScintilla::textChanged, this, &Tfr_client_file::editor_change);
}

void Tfr_client_file::set_project(t_source_file_host *project)
{
    m_project = project;
}

void Tfr_client_file::create_editor()
{
    // The old editor goes with its connections and its lexer (the lexer's parent); on the first
    // call m_editor is null.
    delete m_editor;
    m_editor = named(new QsciScintilla(tab_text_edit), "editor");
    tab_text_edit->layout()->addWidget(m_editor);
    m_editor->setUtf8(true);
    m_editor->setMarginLineNumbers(0, true);
    // Wide enough for six-digit line numbers.
    m_editor->setMarginWidth(0, QStringLiteral("000000"));
    // The horizontal scroll bar shows only when a line is wider than the window.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1L);
    // The scroll width grows as wider lines are displayed, starting from 1.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1L);
    apply_highlighter();
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm_editor->popup(m_editor->mapToGlobal(at)); });
    m_editor->setCaretLineVisible(true);
    m_editor->setCaretLineBackgroundColor(color_from_bgr(caret_line_bgr));
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLEALWAYS, 1L); // with or without focus
    // Esc is the project window's Stop: the editor keeps no binding of its own for it (it
    // would take the key before the window's shortcut sees it).
    if (QsciCommand *cancel = m_editor->standardCommands()->boundTo(Qt::Key_Escape))
        cancel->setKey(0);
    // Focus changes of the editor reach eventFilter, which keeps the clipboard actions in step.
    m_editor->installEventFilter(this);
    // A new editor has no focus yet, so the actions start disabled.
    update_clipboard_actions();
}

void Tfr_client_file::apply_highlighter()
{
    // The old lexer is deleted only after the editor has switched to the new one, so the editor
    // never holds a deleted lexer.
    QsciLexer *old = m_editor->lexer();
    QsciLexer *lexer = data_module_editor_settings().create_highlighter_for(m_file->name, m_editor);
    // The window's base colour is the paper of the default and of every style (-1).
    const QColor window = QApplication::palette().color(QPalette::Base);
    lexer->setDefaultPaper(window);
    lexer->setPaper(window, -1);
    m_editor->setLexer(lexer);
    m_editor->setPaper(window);
    delete old;
}

void Tfr_client_file::editor_change()
{
    // Every change copies the whole text back into the file.
    m_file->text = m_editor->text();
    // std::exchange answers the old flag, so on_modified fires only when an unmodified file
    // changes; the flag is set even when no handler is set.
    if (std::exchange(m_file->is_modified, true) || !on_modified)
        return;
    on_modified(*m_file);
}

bool Tfr_client_file::search_text(const QString &find, const QString &replace, t_search_options options)
{
    if (search_editor(*m_editor, find, replace, options))
        return true;
    ui_services().beep();
    return false;
}

bool Tfr_client_file::flow_parse()
{
    bool result = false;
    // Made before the error trap: a file without a parser raises to the caller.
    TParser parser(m_file->name, m_file->text);
    parser.set_file_name(m_file->name);
    parser.set_on_message([this](const QString &text, const QString &file_name, int line, int level) {
        add_message(text, file_name, line, level);
    });
    parser.set_file_name(m_file->name);
    parser.set_expected_only(false);
    // Rows of the previous check go before the new one starts.
    lvMessages->clear();
    if (on_parse_start)
        on_parse_start();
    // Any exception from the parser answers false; messages it already reported stay in the list.
    try {
        result = parser.execute();
    } catch (...) {
        result = false;
    }
    return result;
}

void Tfr_client_file::add_message(const QString &text, const QString &file_name, int line, int level)
{
    // The page set hears of the message before the row is added; only errors beep.
    if (on_message)
        on_message(text, file_name, line, level);
    auto *row = new QTreeWidgetItem(lvMessages);
    row->setText(level_column, level_text(level));
    row->setText(line_column, QString::number(line));
    row->setText(details_column, text);
    row->setText(path_column, file_name);
    if (level == 2)
        ui_services().beep();
}

void Tfr_client_file::export_html()
{
    QFileDialog dialog(this);
    named(&dialog, "save_as_html_dialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    dialog.setNameFilters({QStringLiteral("html (*.html *.htm)"), QStringLiteral("All files (*)")});
    // The file's name without its server folder: a server path is no local one.
    dialog.selectFile(source_file_part(m_file->name) + QStringLiteral(".html"));
    // A cancelled dialog, or one with no file chosen, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    write_html(dialog.selectedFiles().constFirst());
}

bool Tfr_client_file::write_html(const QString &file_name)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(file_name);
    if (file.open(QIODevice::WriteOnly) && file.write(editor_text_as_html(*m_editor).toUtf8()) >= 0 && file.commit())
        return true;
    ui_services().show_error(tr("Could not write the web page %1 : %2").arg(QFileInfo(file_name).absoluteFilePath(),
                                                                             file.errorString()));
    return false;
}

bool Tfr_client_file::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus changes of the current editor count; the event always goes on to the base filter.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update_clipboard_actions();
    return QWidget::eventFilter(watched, event);
}

void Tfr_client_file::update_clipboard_actions()
{
    // Before any editor exists, the actions stay disabled.
    const bool focused = m_editor && m_editor->hasFocus();
    for (QAction *action : {ac_cut, ac_copy, ac_paste})
        action->setEnabled(focused);
}
