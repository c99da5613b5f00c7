#pragma once

#include "search_options.h"

#include "ui/parsers/base_parser.h"

#include <QWidget>

#include <functional>

class QTabWidget;
class Tfr_client_file;
class t_soap_source;
class t_source_file_host;

// The open project's source files as tabbed editor pages, one page per file name. The page
// set opens, finds, re-captions and closes the pages for the project window, tells which file
// is current, runs the find and replace frame's searches on the current page and exports it
// as a web page. Ctrl+Tab moves to the next page.
class Tfr_source_pages : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_source_pages(QWidget *parent = nullptr);
    ~Tfr_source_pages() override;

    // Handed to every page opened from now on.
    t_parser_message_event on_message;
    std::function<void()> on_parse_start;
    std::function<void(t_soap_source &file)> on_modified;
    // Another page became the current one (or the last one closed).
    std::function<void()> on_page_changed;

    // Shows the file's page, making it when there is none; a file whose text is not loaded
    // yet is read through the project first, and gets no page when that fails.
    void open_file_page(t_source_file_host &project, t_soap_source &file);
    // Frees the page of the file's name, when there is one.
    void close_file_page(const t_soap_source &file);
    // The caption of the file's page := its display name ("*" and the whole name once
    // modified).
    void refresh_page_caption(const t_soap_source &file);

    // The first tab whose page shows a file of exactly that name (letter case counts); -1
    // for none.
    int find_page(const t_soap_source &file) const;
    int page_count() const;
    t_soap_source *get_current_file() const;
    Tfr_client_file *get_current_client() const;
    // The file of tab `index` (from 0); none past the last tab.
    t_soap_source *get_file_of_page(int index) const;

    void export_current_as_html();
    // The find and replace frame's search event: searches the current page, or beeps when
    // there is none. True when something was found.
    bool on_search(const QString &find, const QString &replace, t_search_options options);

private:
    Tfr_client_file *page(int index) const;

    QTabWidget *pg_source_pages = nullptr;
};
