/*
 * Implements the main window of one open server project. It builds the splitters and tab pages,
 * creates the target, inspector, source page, output, browser, find and library panels, and wires
 * the panels' callbacks back into the window. Commands are registered through add_command, which
 * keeps each action together with its enabling rule. update_actions re-evaluates all of those
 * rules when a menu opens, after each command and on every 100 ms blink tick. The project reports
 * its work through the t_base_app overrides, which forward to the output and the panels. Closing
 * goes through may_close, and the destructor destroys the panels before the project they point
 * into.
 */
#include "form_project_window.h"

#include "frame_list_array_system_library.h"
#include "frame_output.h"
#include "frame_project_inspector.h"
#include "frame_project_target.h"
#include "ui/common/flow_tool_bar.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"
#include "ui/source/frame_client_file.h"
#include "ui/source/frame_find_replace.h"
#include "ui/source/frame_source_pages.h"
#include "ui/views/frame_tree_and_list.h"

#include "model/ui_services.h"
#include "project/project_client.h"
#include "project/project_window_factory.h"
#include "project/source_display_name.h"
#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/root_account_class.h"
#include "tables/display_text.h"
#include "tables/utility_routines.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor light_grey(0xC0, 0xC0, 0xC0);
const QColor dark_grey(0x80, 0x80, 0x80);

// Keeps what follows the last backslash. With no backslash, lastIndexOf gives -1 and the whole
// name is kept: "lib\blink.prj" gives "blink.prj", and "blink.prj" stays as it is.
QString without_folder(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

Tfrm_project_window::Tfrm_project_window(std::unique_ptr<t_project_client> project)
    : m_project(std::move(project))
    , m_window_files(std::make_unique<t_soap_array_source>())
{
    setObjectName(QStringLiteral("frm_project_window"));
    // An accepted close deletes the window, which runs the destructor and so frees the owned
    // project.
    setAttribute(Qt::WA_DeleteOnClose);
    m_project->set_window(this);
    setMinimumSize(300, 300);
    resize(900, 600);
    apply_form_style(this, 0);

    auto *vertical = named(new QSplitter(Qt::Vertical, this), "spl_bottom");
    auto *pnl_upper = named(new QSplitter(Qt::Horizontal, vertical), "pnl_upper");
    pnl_upper->setMinimumHeight(100);
    auto *pnl_left = named(new QWidget(pnl_upper), "pnl_left");
    pnl_left->setMinimumSize(100, 100);
    pg_left = named(new QTabWidget(pnl_left), "pg_left");
    (new QVBoxLayout(pnl_left))->addWidget(pg_left);
    pnl_left->layout()->setContentsMargins(0, 0, 0, 0);
    auto *pnl_main = named(new QWidget(pnl_upper), "pnl_main");
    pnl_main->setMinimumSize(100, 100);
    (new QVBoxLayout(pnl_main))->setContentsMargins(0, 0, 0, 0);
    pnl_upper->addWidget(pnl_left);
    pnl_upper->addWidget(pnl_main);
    pnl_upper->setStretchFactor(1, 1);
    // Only the main panel grows when the window widens; 210 plus 690 matches the 900 pixel width
    // set above.
    pnl_upper->setSizes({210, 690});
    pnl_bottom = named(new QWidget(vertical), "pnl_bottom");
    pnl_bottom->setMinimumHeight(100);
    pnl_bottom->setAutoFillBackground(true);
    pc_bottom = named(new QTabWidget(pnl_bottom), "pc_bottom");
    (new QVBoxLayout(pnl_bottom))->addWidget(pc_bottom);
    vertical->addWidget(pnl_upper);
    vertical->addWidget(pnl_bottom);
    vertical->setStretchFactor(0, 1);
    // init replaces these heights with 450 and 150 once all the panels exist.
    vertical->setSizes({350, 250});
    setCentralWidget(vertical);

    // The tabs and the panels, in the order they are built.
    auto *tab_targets = new QWidget(pg_left);
    (new QVBoxLayout(tab_targets))->setContentsMargins(0, 0, 0, 0);
    auto *tab_source = new QWidget(pg_left);
    (new QVBoxLayout(tab_source))->setContentsMargins(0, 0, 0, 0);
    auto *tab_libraries = new QWidget(pg_left);
    (new QVBoxLayout(tab_libraries))->setContentsMargins(0, 0, 0, 0);
    pg_left->addTab(tab_targets, QStringLiteral("Targets"));
    pg_left->addTab(tab_source, QStringLiteral("Source"));
    pg_left->addTab(tab_libraries, QStringLiteral("Libraries"));
    auto *tab_output = new QWidget(pc_bottom);
    (new QVBoxLayout(tab_output))->setContentsMargins(0, 0, 0, 0);
    auto *tab_nuvel = named(new QWidget(pc_bottom), "tab_nuvel");
    (new QVBoxLayout(tab_nuvel))->setContentsMargins(0, 0, 0, 0);
    auto *tab_search = new QWidget(pc_bottom);
    (new QVBoxLayout(tab_search))->setContentsMargins(0, 0, 0, 0);
    pc_bottom->addTab(tab_output, QStringLiteral("Output"));
    pc_bottom->addTab(tab_nuvel, QStringLiteral("Nuvel"));
    // Other code depends on these tab positions: index 0 is Output, brought forward by
    // subtask_begin and init, and index 2 is Search, brought forward by the Find command.
    pc_bottom->addTab(tab_search, QStringLiteral("Search"));

    m_output = new Tfr_output(tab_output);
    auto *source_tools = named(new t_flow_tool_bar(tab_source), "tb_source");
    tab_source->layout()->addWidget(source_tools);
    m_inspector = new Tfr_project_inspector(tab_source);
    m_source_pages = new Tfr_source_pages(pnl_main);
    pnl_main->layout()->addWidget(m_source_pages);
    // A parse started from the editor opens a one-step debug run in the output panel.
    m_source_pages->on_parse_start = [this] { begin_debug_output(); };
    // Save File (Ctrl+S) and the page's "*" follow the first edit.
    m_source_pages->on_modified = [this](t_soap_source &file) {
        refresh_file_caption(&file);
        update_actions();
    };
    // The file commands (Save File's Ctrl+S among them) follow the current page at once.
    m_source_pages->on_page_changed = [this] { update_actions(); };
    m_find_replace = new Tf_fr_find_replace(tab_search);
    tab_search->layout()->addWidget(m_find_replace);
    m_find_replace->on_search = [this](const QString &find, const QString &replace, t_search_options options) {
        // The search runs on the source pages, and their result is returned to the find panel.
        return m_source_pages->on_search(find, replace, options);
    };
    // The find-next action is added to the window itself, so its shortcut reaches the window
    // whichever tab has focus.
    addAction(m_find_replace->find_next_action());
    m_targets = new Tfr_project_target(tab_targets);
    m_targets->on_target_selected = [this](t_soap_target *) { apply_caption(); };
    addActions(m_targets->key_commands()); // F9, F10 and Esc from every tab
    m_browser = new Tfr_tree_and_list(tab_nuvel);
    // Only browser objects that are documents are opened; the open runs under run_guarded.
    m_browser->on_open = [this](t_list_able *object) {
        if (auto *document = qobject_cast<t_document *>(object))
            run_guarded([this, document] { open_server_document(document); });
    };
    m_libraries = new Tfr_list_array_system_library(tab_libraries, true);

    // The menus must be built before the toolbar is filled, because the toolbar looks up its
    // actions by the names add_command gave them, and findChild would find nothing earlier.
    build_menus();
    source_tools->add_action(findChild<QAction *>(QStringLiteral("ac_use_existing_file")));
    source_tools->add_action(findChild<QAction *>(QStringLiteral("ac_create_new_file")));
    source_tools->add_separator();
    source_tools->add_action(findChild<QAction *>(QStringLiteral("ac_save_file")));
    source_tools->add_action(findChild<QAction *>(QStringLiteral("ac_pre_process_file")));

    m_bottom_colour = light_grey;
    m_blink_timer = new QTimer(this);
    m_blink_timer->setInterval(100);
    connect(m_blink_timer, &QTimer::timeout, this, &Tfrm_project_window::blink_tick);
    // The timer runs for the window's whole life and is the first thing the destructor stops.
    m_blink_timer->start();

    // init runs last, once every panel exists and every command is registered.
    init();
}

Tfrm_project_window::~Tfrm_project_window()
{
    // The timer stops first so that no tick calls update_actions while the panels are being
    // destroyed.
    m_blink_timer->stop();
    // The window leaves its account's list of open project windows before anything is freed.
    if (m_project) {
        if (t_root_account *account = m_project->root_account())
            account->remove_project_window(this);
    }
    // The callback is cleared so that page changes caused by destroying the pages do not call back
    // into update_actions.
    m_source_pages->on_page_changed = nullptr;
    // The panels point into the project: they go first.
    m_targets->release();
    m_browser->done();
    m_libraries->release();
    // Deleting the central splitter destroys every panel while the project still lives. The
    // pointers are nulled afterward, so the checks in close_file_page, refresh_view,
    // refresh_file_caption and update_actions find no panel.
    delete takeCentralWidget();
    m_output = nullptr;
    m_inspector = nullptr;
    m_source_pages = nullptr;
    m_targets = nullptr;
    m_browser = nullptr;
    m_libraries = nullptr;
    // The project is freed last, when no panel points into it any more.
    m_project.reset();
}

void Tfrm_project_window::init()
{
    // The panels receive the project before apply_caption, which asks the targets panel for its
    // selection.
    m_inspector->set_project(m_project.get());
    m_targets->set_project(m_project.get());
    apply_caption();
    if (t_root_account *account = m_project->root_account()) {
        m_browser->set_root(account->my_folders());
        const QString name = m_project->project_header->name;
        const qsizetype cut = name.lastIndexOf(QLatin1Char('\\'));
        // For a project named "lib\blink.prj" the cut falls at 3 and the browser goes to
        // "\my_folders\lib". A name with no backslash, or with one only at index 0, goes to
        // "\my_folders" itself.
        m_browser->goto_path(QStringLiteral("\\my_folders") + (cut > 0 ? QStringLiteral("\\") + name.left(cut) : QString()));
    }
    m_libraries->set_project(m_project.get());
    // The splitter gets its final heights here, replacing the 350 and 250 set in the constructor.
    static_cast<QSplitter *>(centralWidget())->setSizes({450, 150});
    pg_left->setCurrentIndex(0);
    pc_bottom->setCurrentIndex(0);
    keep_on_screen(this);
    show();
    ui_services().end_busy(); // opening the project raised it
    // The registration offer appears only for a library project that is idle and not yet
    // registered, and register_library runs only if the user confirms.
    if (m_project->project_header->is_library && !m_project->is_busy() && !m_project->find_registered_library()
        && ui_services().confirm(QStringLiteral("Do you want to register this library now?")))
        m_project->register_library();
    // A page opens for the first source file not marked deleted, and for that file only; if every
    // file is deleted, no page opens.
    for (int i = 0; i < m_project->array_source->length(); ++i) {
        t_soap_source &file = m_project->array_source->get_item(i);
        if (!file.is_deleted) {
            m_project->open_file_page(file);
            break;
        }
    }
    update_actions();
}

// ---- commands ----

QAction *Tfrm_project_window::add_command(const char *caption, const char *name, const QKeySequence &key,
                                          std::function<bool()> enabled, std::function<void()> handler)
{
    // Each command is an action on the whole window. Its enabling rule is stored in m_commands for
    // update_actions and is also captured in the trigger, so it is checked both when shown and
    // when run.
    auto *action = named(new QAction(QString::fromUtf8(caption), this), name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, enabled, handler] {
        // Asked again here: a key pressed while the project works must find it busy.
        if (!m_project || !enabled())
            return;
        run_guarded(handler);
        // The command states are refreshed right after the handler, because it may have changed
        // the busy or modified flags.
        update_actions();
    });
    addAction(action);
    m_commands.push_back({action, std::move(enabled)});
    return action;
}

bool Tfrm_project_window::not_busy() const
{
    return m_project && !m_project->is_busy();
}

t_soap_source *Tfrm_project_window::page_file() const
{
    return m_source_pages ? m_source_pages->get_current_file() : nullptr;
}

void Tfrm_project_window::build_menus()
{
    t_project_client &p = *m_project;
    // page and target are small rules that several commands below reuse in their enabling tests.
    const auto page = [this] { return page_file() != nullptr; };
    const auto target = [this] { return m_targets->selected_target() != nullptr; };

    QMenu *file = named(menuBar()->addMenu(QStringLiteral("&File")), "mnu_file");
    file->addAction(add_command("Save Project", "ac_save_project", QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                                [this, &p] { return not_busy() && (p.is_modified() || p.any_file_modified()); },
                                [&p] { p.save_project(); }));
    file->addSeparator();
    file->addAction(add_command("New File", "ac_create_new_file", QKeySequence(QStringLiteral("Ctrl+N")),
                                [this] { return not_busy(); }, [&p] { p.new_file_from_template(); }));
    file->addAction(add_command("Import File", "ac_use_existing_file", {}, [this] { return not_busy(); },
                                [&p] { p.import_files(); }));
    file->addSeparator();
    file->addAction(add_command("Save File", "ac_save_file", QKeySequence(QStringLiteral("Ctrl+S")),
                                [this] { return page_file() && page_file()->is_modified; },
                                [this, &p] { p.save_source(*page_file()); }));
    file->addAction(add_command("Save File As", "ac_save_file_as", {}, [this, page] { return page() && not_busy(); },
                                [this, &p] {
                                    // The client is taken before the save, so the highlighter is
                                    // re-applied to the page that was current when the command
                                    // ran.
                                    Tfr_client_file *client = m_source_pages->get_current_client();
                                    p.save_file_as(*page_file());
                                    if (client)
                                        client->apply_highlighter();
                                }));
    file->addSeparator();
    file->addAction(add_command("Close File", "ac_close_file", QKeySequence(QStringLiteral("Ctrl+F4")), page,
                                [this, &p] { p.close_file(*page_file()); }));
    file->addSeparator();
    file->addAction(add_command("Close Project", "ac_close", {}, [this] { return not_busy(); }, [this] { close(); }));

    QMenu *edit = named(menuBar()->addMenu(QStringLiteral("Edit")), "mnu_edit");
    edit->addAction(add_command("Find", "ac_find", QKeySequence(QStringLiteral("Ctrl+F")), [] { return true; }, [this] {
        // Index 2 is the Search tab, the third tab added to the bottom area.
        pc_bottom->setCurrentIndex(2);
        m_find_replace->focus_search_text();
    }));
    edit->addSeparator();
    // Per-file tools need an idle project, a current page and a selected target. Syntax Check also
    // requires that the page file's name marks it as a basic source file.
    const auto file_step = [this, page, target] { return not_busy() && page() && target(); };
    edit->addAction(add_command("Compile File", "ac_compile_file", Qt::Key_F6, file_step,
                                [this, &p] { p.compile_file(*page_file(), *m_targets->selected_target()); }));
    edit->addAction(add_command("Syntax Check", "ac_syntax_check", QKeySequence(QStringLiteral("Shift+F6")),
                                [this, file_step] { return file_step() && is_basic_source_file(page_file()->name); },
                                [this, &p] { p.syntax_check_file(*page_file(), *m_targets->selected_target()); }));
    edit->addSeparator();
    edit->addAction(add_command("Export to Web Page (HTML)", "ac_export_file_as_webpage", {},
                                [this, page] { return page() && not_busy(); },
                                [this] { m_source_pages->export_current_as_html(); }));
    // Pre-Process File goes on no menu; it is reached by its key and by the source toolbar, which
    // finds it by name.
    add_command("Pre-Process File", "ac_pre_process_file", QKeySequence(QStringLiteral("Ctrl+Alt+P")), file_step,
                [this, &p] { p.preprocess_file(*page_file(), *m_targets->selected_target()); });

    QMenu *project = named(menuBar()->addMenu(QStringLiteral("&Project")), "mnu_project");
    project->addAction(add_command("Project Options", "ac_project_build_options", {}, [this] { return not_busy(); },
                                   [&p] { p.edit_build_options(); }));
    project->addAction(add_command("Registration", "ac_register_library", {}, [this, &p] {
        return p.project_header->is_library && not_busy() && !p.find_registered_library();
    }, [&p] { p.register_library(); }));

    QMenu *simulator = named(menuBar()->addMenu(QStringLiteral("Simulator")), "mnu_simulator");
    simulator->addAction(add_command("Start Simulator", "ac_start_simulator", {}, [this] { return not_busy(); },
                                     [&p] { p.start_simulator(); }));

    // Keyboard only.
    add_command("Build", "ac_build_target1", QKeySequence(QStringLiteral("Ctrl+F9")),
                [this, target] { return target() && not_busy(); }, [this] { m_targets->build(); });
    add_command("Build All", "ac_build_all_targets1", QKeySequence(QStringLiteral("Ctrl+Shift+F9")),
                [this] { return not_busy(); }, [this] { m_targets->build_all(); });
    add_command("Link", "ac_target_link_only1", QKeySequence(QStringLiteral("Shift+F9")),
                [this, target] { return target() && not_busy(); },
                [this, &p] { p.link_target(*m_targets->selected_target()); m_targets->repaint_targets(); });

    // Opening any menu first re-evaluates every rule, so a menu never shows an enabling state that
    // is out of date.
    for (QMenu *menu : {file, edit, project, simulator})
        connect(menu, &QMenu::aboutToShow, this, &Tfrm_project_window::update_actions);
}

void Tfrm_project_window::update_actions()
{
    for (const t_command &command : m_commands)
        command.action->setEnabled(m_project && command.enabled());
    if (m_targets)
        m_targets->update_actions();
}

// ---- caption ----

QString Tfrm_project_window::caption_text(const QString &header_name, bool modified, const QString &board_name)
{
    // Example: "lib\blink.prj", modified, board "uno" gives "* blink : uno". Only the last dot is
    // cut, so "a.b.prj" becomes "a.b". A null board adds nothing, but an empty non-null board
    // still adds " : ".
    QString name = without_folder(header_name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    QString caption = (modified ? QStringLiteral("* ") : QString()) + name;
    if (!board_name.isNull())
        caption += QStringLiteral(" : ") + board_name;
    return caption;
}

QString Tfrm_project_window::caption_text() const
{
    // With no targets panel, or no selected target, the board is a null string, so the caption
    // ends at the project name.
    const t_soap_target *target = m_targets ? m_targets->selected_target() : nullptr;
    return caption_text(m_project->project_header->name, m_project->project_header->is_modified,
                        target ? target->object_field_board->name : QString());
}

void Tfrm_project_window::apply_caption()
{
    if (m_project)
        setWindowTitle(display_safe_text(caption_text()));
}

// ---- documents from the browser ----

QString Tfrm_project_window::relative_to_project(const QString &project_name, const QString &path)
{
    // The project file's own name is dropped, so only its folders are compared.
    QStringList folder = project_name.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!folder.isEmpty())
        folder.removeLast();
    QStringList file = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Shared leading folders are stripped without regard to case, and the file list always keeps
    // at least its last part. Example: project "a\b\proj.prj" and path "a\c\x.c" give folder [b]
    // and file [c, x.c], so the result is "..\c\x.c". With path "a\b" the loop stops at file [b],
    // which gives "..\b".
    while (!folder.isEmpty() && file.size() > 1 && folder.constFirst().compare(file.constFirst(), Qt::CaseInsensitive) == 0) {
        folder.removeFirst();
        file.removeFirst();
    }
    QStringList parts;
    for (qsizetype i = 0; i < folder.size(); ++i)
        parts.append(QStringLiteral(".."));
    parts.append(file);
    return parts.join(QLatin1Char('\\'));
}

t_soap_source *Tfrm_project_window::find_open_file(const QString &name) const
{
    // Project files are searched before window files. Names match without regard to case and
    // deleted entries are skipped, so the first live match wins.
    for (t_soap_array_source *files : {m_project->array_source.get(), m_window_files.get()}) {
        for (int i = 0; i < files->length(); ++i) {
            t_soap_source &file = files->get_item(i);
            if (!file.is_deleted && file.name.compare(name, Qt::CaseInsensitive) == 0)
                return &file;
        }
    }
    return nullptr;
}

void Tfrm_project_window::open_server_document(t_document *document)
{
    const QString folder = m_browser->get_path().mid(12);
    const QString path = folder.isEmpty() ? document->name() : folder + QLatin1Char('\\') + document->name();
    const QString name = relative_to_project(m_project->project_header->name, path);
    // A document open already keeps its one entry: a second, stale copy could be saved over
    // the user's edits.
    if (t_soap_source *open = find_open_file(name)) {
        open_file_page(open);
        return;
    }
    // Otherwise the document becomes a new window file. It is owned by this window rather than
    // listed in the project, and may_close closes these files before the window goes.
    t_soap_source &file = m_window_files->append();
    file.name = name;
    open_file_page(&file);
}

// ---- blink and close ----

void Tfrm_project_window::blink_tick()
{
    // While the project executes, each tick swaps the two greys, so the bottom area flashes every
    // 100 ms. Otherwise the area is held at light grey.
    if (m_project && m_project->is_executing())
        m_bottom_colour = m_bottom_colour == light_grey ? dark_grey : light_grey;
    else
        m_bottom_colour = light_grey;
    QPalette palette = pnl_bottom->palette();
    palette.setColor(QPalette::Window, m_bottom_colour);
    pnl_bottom->setPalette(palette);
    // Every tick also re-evaluates the commands, so their enabling follows the busy state within
    // one tick even if no menu is opened.
    update_actions();
}

QColor Tfrm_project_window::bottom_colour() const
{
    return m_bottom_colour;
}

bool Tfrm_project_window::may_close()
{
    if (!m_project)
        return true;
    // An executing project is asked to stop, but the close is still refused. A later close attempt
    // runs all the checks again.
    if (m_project->is_executing()) {
        ui_services().beep();
        m_project->stop_execution();
        ui_services().show_information(
            QStringLiteral("Please stop executing - (press \"escape key\") before closing project."));
        return false;
    }
    if (m_project->is_busy()) {
        ui_services().beep();
        ui_services().show_information(
            QStringLiteral("Please stop compiling - (press \"escape key\") before closing project."));
        return false;
    }
    // A false answer from can_close ends the check before any window file is closed.
    if (!m_project->can_close())
        return false;
    // Window files are closed in order. The first one that will not close stops the loop and keeps
    // the window open; files closed before it stay closed.
    for (int i = 0; i < m_window_files->length(); ++i) {
        if (!m_project->close_file(m_window_files->get_item(i)))
            return false;
    }
    return true;
}

void Tfrm_project_window::closeEvent(QCloseEvent *event)
{
    // agreed starts false, so the close is refused unless may_close runs to completion and returns
    // true.
    bool agreed = false;
    run_guarded([this, &agreed] { agreed = may_close(); });
    m_closed = agreed; // it goes once the events are through: opened again, the project gets a new window
    if (agreed)
        event->accept();
    else
        event->ignore();
}

// ---- t_base_app ----

void Tfrm_project_window::refresh_view()
{
    apply_caption();
    if (m_inspector)
        m_inspector->refresh();
}

void Tfrm_project_window::begin_output_section(const QString &text)
{
    m_output->begin_section(text);
}

void Tfrm_project_window::add_output_line(const QString &text)
{
    m_output->add_text(text);
}

void Tfrm_project_window::begin_debug_output()
{
    // A parse opens an output run of one step under a fixed heading.
    m_output->begin_run(QStringLiteral("debug_test"), 1);
}

void Tfrm_project_window::task_begin(const QString &text, int step_count)
{
    m_output->begin_run(text, step_count);
}

void Tfrm_project_window::subtask_begin(const QString &text, int)
{
    // Each subtask brings the Output tab forward; the step count is ignored.
    pc_bottom->setCurrentIndex(0);
    m_output->begin_item(text);
}

void Tfrm_project_window::show_target_result(t_soap_target *target)
{
    if (target)
        m_output->add_results(*target);
}

void Tfrm_project_window::task_result(bool ok)
{
    m_output->end_item(ok);
    // The targets are repainted after each result, so their display reflects it.
    m_targets->repaint_targets();
}

void Tfrm_project_window::task_end()
{
    m_output->finish();
}

void Tfrm_project_window::open_file_page(t_soap_source *file)
{
    // A null file opens no page.
    if (file)
        m_source_pages->open_file_page(*m_project, *file);
}

void Tfrm_project_window::close_file_page(t_soap_source *file)
{
    // During teardown m_source_pages is null, so closing a page then does nothing.
    if (file && m_source_pages)
        m_source_pages->close_file_page(*file);
}

void Tfrm_project_window::refresh_file_caption(t_soap_source *file)
{
    if (file)
        m_source_pages->refresh_page_caption(*file);
    // The inspector's texts are repainted along with the page caption.
    if (m_inspector)
        m_inspector->repaint_texts();
}

void Tfrm_project_window::open_new_file_page(t_soap_source *file)
{
    open_file_page(file);
}

void Tfrm_project_window::file_removed(t_soap_source *)
{
}

void Tfrm_project_window::remove_item_node(t_soap_record *object)
{
    if (m_inspector)
        m_inspector->remove_object_node(object);
    // A removed target also leaves the targets panel; any other record leaves only the inspector.
    if (auto *target = dynamic_cast<t_soap_target *>(object); target && m_targets)
        m_targets->remove_target_node(target);
}

void Tfrm_project_window::add_target_node(t_soap_target *target)
{
    m_targets->add_target_node(target);
}

t_soap_target *Tfrm_project_window::get_selected_target()
{
    return m_targets ? m_targets->selected_target() : nullptr;
}

bool Tfrm_project_window::save_window_files()
{
    // Only what the user changed: an entry never read, or read and unchanged, is not written.
    for (int i = 0; i < m_window_files->length(); ++i) {
        t_soap_source &file = m_window_files->get_item(i);
        // The first save that fails returns false at once, and the window files after it are not
        // saved.
        if (file.is_modified && file.is_loaded && !m_project->save_source(file))
            return false;
    }
    return true;
}

t_soap_project_base *Tfrm_project_window::shown_project()
{
    // Once a close is agreed, the project counts as not shown, even though the window object lasts
    // until Qt deletes it.
    return m_closed ? nullptr : m_project.get();
}

void Tfrm_project_window::bring_to_front()
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void install_project_window_factory()
{
    // Each project the server opens passes its ownership to a new window, which the factory
    // returns as that project's t_base_app.
    set_project_window_factory([](std::unique_ptr<t_project_client> project) -> t_base_app * {
        return new Tfrm_project_window(std::move(project));
    });
}
