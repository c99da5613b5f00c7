/*
 * Shows an architecture read-only: the name of its default compiler, its compatible compilers, and
 * the build option set the architecture defines for the compiler selected among them. That set is
 * spread over tabs for file actions and flags, linker settings, #defines, and compiler and linker
 * search folders. The constructor builds the tabs; prepare builds the lists once, on a refresh
 * manager owned by the frame. load_item fills the compiler list, and each compiler selection
 * refills the other lists. before_release unsubscribes the lists and drops the manager, and the
 * destructor calls it.
 */
#include "frame_environment.h"

#include "frame_defined_file_flag_view.h"
#include "ui/common/named_child.h"
#include "ui/views/frame_class_list.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/build_option_sets.h"
#include "tables/display_text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 520;

// Each page gets a vertical layout with 2-pixel margins. The constructor adds nested tab widgets
// through page->layout(), and prepare creates class lists inside the pages.
QWidget *add_page(QTabWidget *pages, const QString &caption, const char *name)
{
    auto *page = named(new QWidget, name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    pages->addTab(page, caption);
    return page;
}

} // namespace

Tfr_environment::Tfr_environment(QWidget *parent)
    : Tfr_generic_edit(parent)
{
    setObjectName(QStringLiteral("fr_environment"));
    resize(frame_width, frame_height);
    auto *detail = named(new QWidget, "tab_detail");
    auto *layout = new QVBoxLayout(detail);

    auto *default_compiler = new QGroupBox(QStringLiteral("Default Compiler"), detail);
    auto *default_layout = new QVBoxLayout(default_compiler);
    e_default_compiler_name = named(new QLineEdit(default_compiler), "e_default_compiler_name");
    set_edit_read_only(e_default_compiler_name, true);
    e_default_compiler_name->setFocusPolicy(Qt::NoFocus);
    default_layout->addWidget(e_default_compiler_name);
    layout->addWidget(default_compiler);

    auto *splitter = new QSplitter(Qt::Vertical, detail);
    gb_file_flags_compiler_select = named(new QGroupBox(QStringLiteral("Compatible Compilers"), splitter),
                                          "gb_file_flags_compiler_select");
    // The layout starts empty; the compiler list made in prepare is created inside this group.
    new QVBoxLayout(gb_file_flags_compiler_select);
    splitter->addWidget(gb_file_flags_compiler_select);

    pc_build_options = named(new QTabWidget(splitter), "pc_build_options");
    QWidget *compiler_settings = add_page(pc_build_options, QStringLiteral("Compiler Settings"), "tab_compiler_settings");
    pc_compiler_settings = named(new QTabWidget(compiler_settings), "pc_compiler_settings");
    compiler_settings->layout()->addWidget(pc_compiler_settings);
    tab_compiler_flags = add_page(pc_compiler_settings, QStringLiteral("Compiler Flags"), "tab_compiler_flags");
    tab_linker_settings = add_page(pc_build_options, QStringLiteral("Linker Settings"), "tab_linker_settings");
    QWidget *search = add_page(pc_build_options, QStringLiteral("Search Directories"), "tab_search_directories");
    pc_search_directories = named(new QTabWidget(search), "pc_search_directories");
    search->layout()->addWidget(pc_search_directories);
    tab_search_compiler = add_page(pc_search_directories, QStringLiteral("Compiler"), "tab_search_compiler");
    tab_search_linker = add_page(pc_search_directories, QStringLiteral("Linker"), "tab_search_linker");
    // "#defines" sits with the compiler settings; "Other Options", "Resource Compiler" and
    // "Custom Variables" are hidden tabs that carry nothing and are left out.
    tab_hash_defines = add_page(pc_compiler_settings, QStringLiteral("#defines"), "tab_hash_defines");
    // The #defines tab is hidden, but its list is still refilled on every compiler selection.
    pc_compiler_settings->setTabVisible(pc_compiler_settings->indexOf(tab_hash_defines), false);
    splitter->addWidget(pc_build_options);
    // The tab part grows three times as fast as the compiler group, starting at 330 against 110
    // pixels.
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({110, 330});
    layout->addWidget(splitter, 1);
    page_control()->addTab(detail, QStringLiteral("Detail"));
}

Tfr_environment::~Tfr_environment()
{
    // Lists unsubscribe and the manager is dropped here, before members and child widgets are
    // destroyed.
    before_release();
}

void Tfr_environment::prepare()
{
    Tfr_generic_edit::prepare();
    // Every prepare opens the first build options tab, including calls after the lists exist.
    pc_build_options->setCurrentIndex(0);
    if (m_refresh_mgr)
        return; // the lists are made once, for the first item the frame is given
    m_refresh_mgr = std::make_unique<t_refresh_mgr>();
    // Each class list is created in its panel on this frame's refresh manager, with its tools
    // hidden.
    const auto list_in = [this](QWidget *panel) {
        Tfr_class_list *list = create_class_list(panel, *m_refresh_mgr);
        list->set_tools_visible(false);
        return list;
    };
    m_compilers = list_in(gb_file_flags_compiler_select);
    // on_select is set before any load_item fills this list, so selecting the first compiler there
    // already fills the option lists.
    m_compilers->on_select = [this](t_list_able *object) { compiler_selected(object); };
    m_flags_view = create_fr_defined_file_flag_view(tab_compiler_flags);
    m_compiler_includes = list_in(tab_search_compiler);
    m_link_includes = list_in(tab_search_linker);
    m_linker_flags = list_in(tab_linker_settings);
    m_hash_defines = list_in(tab_hash_defines);
}

void Tfr_environment::load_item()
{
    Tfr_generic_edit::load_item();
    auto *architecture = qobject_cast<t_environment *>(item());
    // Giving the same architecture again returns early, keeping the selected compiler and tab
    // pages. A non-architecture item also returns and leaves the previous content shown.
    if (!architecture || architecture == m_shown)
        return;
    m_shown = architecture;
    const t_compiler *default_compiler = architecture->default_compiler();
    e_default_compiler_name->setText(default_compiler ? display_safe_text(default_compiler->name()) : QString());
    pc_build_options->setCurrentIndex(0);
    pc_compiler_settings->setCurrentIndex(0);
    pc_search_directories->setCurrentIndex(0);
    // m_compilers is null when load_item runs before prepare, and then no compiler is listed.
    if (m_compilers)
        m_compilers->show_list(architecture->compilers()); // selects the first compiler
}

void Tfr_environment::compiler_selected(t_list_able *object)
{
    const auto *compiler = qobject_cast<const t_compiler *>(object);
    t_file_flag_define *define = nullptr;
    // Called only through on_select, which prepare sets after creating all the lists. When no set
    // is found for the compiler, every list is emptied and the flag view gets a null set.
    if (m_shown && compiler && m_shown->compiler_flag_defines())
        define = find_compiler_file_flag_define(*m_shown->compiler_flag_defines(), compiler);
    m_linker_flags->show_list(define ? define->linker_flags() : nullptr);
    m_hash_defines->show_list(define ? define->hash_defines() : nullptr);
    m_compiler_includes->show_list(define ? define->compiler_includes() : nullptr);
    m_link_includes->show_list(define ? define->link_includes() : nullptr);
    m_flags_view->set_node(define);
}

void Tfr_environment::before_release()
{
    // The null checks cover release before prepare ever ran.
    for (Tfr_class_list *list : {m_compilers, m_compiler_includes, m_link_includes, m_linker_flags, m_hash_defines}) {
        if (list)
            list->unsubscribe_from();
    }
    m_refresh_mgr.reset();
}
