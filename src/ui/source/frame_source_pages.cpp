/*
 * Keeps one editor page per source file name in a tab widget, and makes, finds, re-captions and
 * deletes Tfr_client_file pages for the project window. Every lookup goes through page(), which
 * casts a tab's widget, so an index with no such page gives null. Searches from the find frame and
 * HTML export act on whichever page is current.
 */
#include "frame_source_pages.h"

#include "frame_client_file.h"
#include "ui/common/named_child.h"

#include "model/ui_services.h"
#include "project/source_display_name.h"
#include "project/source_file_host.h"
#include "protocol/soap_records.h"
#include "tables/display_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QTabWidget>

Tfr_source_pages::Tfr_source_pages(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pg_source_pages = named(new QTabWidget(this), "pg_source_pages");
    layout->addWidget(pg_source_pages);
    // The change is passed on only when a handler is set; it also fires when removing a tab
    // changes the current page.
    connect(pg_source_pages, &QTabWidget::currentChanged, this, [this] {
        if (on_page_changed)
            on_page_changed();
    });

    auto *next_page = named(new QAction(this), "ac_next_page");
    next_page->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    // Ctrl+Tab works only while the focus is inside this widget. It wraps: with three pages and
    // index 2 current it goes to (2 + 1) % 3 = 0, and with one page or none it does nothing.
    next_page->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(next_page);
    connect(next_page, &QAction::triggered, this, [this] {
        if (const int count = pg_source_pages->count(); count > 1)
            pg_source_pages->setCurrentIndex((pg_source_pages->currentIndex() + 1) % count);
    });
}

Tfr_source_pages::~Tfr_source_pages()
{
    // The pages go with the tab widget after this object's members: no event of theirs may
    // reach them.
    disconnect(pg_source_pages, nullptr, this, nullptr);
}

void Tfr_source_pages::open_file_page(t_source_file_host &project, t_soap_source &file)
{
    // A loaded file is not fetched again; a failed fetch leaves the tabs as they were.
    if (!file.is_loaded && !project.fetch_source(file))
        return; // the project has shown why
    int index = find_page(file);
    if (index < 0) {
        auto *created = new Tfr_client_file(file, &project);
        created->on_message = on_message;
        created->on_parse_start = on_parse_start;
        created->on_modified = on_modified;
        // The first caption is the file part of the name; refresh_page_caption later switches it
        // to the display name.
        index = pg_source_pages->addTab(created, display_safe_text(source_file_part(file.name)));
    }
    pg_source_pages->setCurrentIndex(index);
}

void Tfr_source_pages::close_file_page(const t_soap_source &file)
{
    const int index = find_page(file);
    if (index < 0)
        return;
    Tfr_client_file *closing = page(index);
    // The page is cut from its project before removal; removeTab does not delete the widget, so it
    // is deleted here.
    closing->set_project(nullptr);
    pg_source_pages->removeTab(index);
    delete closing;
}

void Tfr_source_pages::refresh_page_caption(const t_soap_source &file)
{
    if (const int index = find_page(file); index >= 0)
        pg_source_pages->setTabText(index, display_safe_text(source_display_name(file)));
}

int Tfr_source_pages::find_page(const t_soap_source &file) const
{
    for (int i = 0; i < pg_source_pages->count(); ++i) {
        // Names are compared exactly, and the first matching tab is returned.
        if (get_file_of_page(i)->name == file.name)
            return i;
    }
    return -1;
}

int Tfr_source_pages::page_count() const
{
    return pg_source_pages->count();
}

t_soap_source *Tfr_source_pages::get_current_file() const
{
    // With no tabs currentIndex is -1, and page() gives null for it, so both current getters
    // return null.
    return get_file_of_page(pg_source_pages->currentIndex());
}

Tfr_client_file *Tfr_source_pages::get_current_client() const
{
    return page(pg_source_pages->currentIndex());
}

t_soap_source *Tfr_source_pages::get_file_of_page(int index) const
{
    const Tfr_client_file *shown = page(index);
    return shown ? shown->file() : nullptr;
}

void Tfr_source_pages::export_current_as_html()
{
    if (Tfr_client_file *current = get_current_client())
        current->export_html();
}

bool Tfr_source_pages::on_search(const QString &find, const QString &replace, t_search_options options)
{
    Tfr_client_file *current = get_current_client();
    if (!current) {
        // Beeping and returning false leaves the find frame showing "Not found".
        ui_services().beep();
        return false;
    }
    return current->search_text(find, replace, options);
}

Tfr_client_file *Tfr_source_pages::page(int index) const
{
    return qobject_cast<Tfr_client_file *>(pg_source_pages->widget(index));
}
