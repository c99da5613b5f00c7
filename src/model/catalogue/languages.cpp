/*
 * Builds the language side of the catalogue: file types, languages, their initial-file sets, and
 * source and project templates. Each constructor sets the node's update class or its subs. A
 * language holds three non-owning lists that the link-table loaders fill, and it wraps them in
 * container nodes for the tree. A file type parses its extension text once on assignment so that
 * has_extension only compares strings.
 */
#include "languages.h"

#include "model/catalogue/catalogue_list.h"
#include "model/catalogue/delimited_text.h"
#include "model/catalogue/language_lists.h"

#include <algorithm>

t_file_type::t_file_type(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
{
    set_update_class(t_uc_file_types);
    set_subs(m_children.get());
}

t_file_type::~t_file_type() = default;

int t_file_type::image_index() const
{
    return 857;
}

void t_file_type::set_extensions(const QString &extensions)
{
    // Setting the same text again skips reparsing the list.
    if (extensions == m_extensions)
        return;
    m_extensions = extensions;
    m_extension_list = read_delimited_text(extensions);
}

bool t_file_type::has_extension(const QString &file_name) const
{
    // Separators of either kind count, so ".v2" in "src.v2\main.CPP" is not taken: the last dot
    // after the last "\" gives ".CPP", which matches ".cpp". For "src.v2\Makefile" the dot lies
    // before the separator, so the extension is empty.
    const qsizetype folder_end = std::max(file_name.lastIndexOf(QLatin1Char('\\')), file_name.lastIndexOf(QLatin1Char('/')));
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    // With neither a separator nor a dot, both indexes are -1 and the extension is empty.
    const QString extension = dot > folder_end ? file_name.mid(dot) : QString();
    return std::any_of(m_extension_list.begin(), m_extension_list.end(), [&extension](const QString &entry) {
        return entry.compare(extension, Qt::CaseInsensitive) == 0;
    });
}

t_computer_language::t_computer_language(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_initial_file_sets(std::make_unique<t_list_computer_language_initial_file>(false, this))
    , m_source_templates(std::make_unique<t_list_source_template>(false, this))
    , m_file_types(std::make_unique<t_list_file_type>(false, this))
{
    set_update_class(t_uc_programming_language);
    // Kept in its own member and not passed to group_children.
    m_source_templates_node =
        t_container::showing(this->log_handler(), QStringLiteral("source_templates"),
                             QStringLiteral("Pre written source code that can be added to your project."),
                             m_source_templates.get());
    m_children = group_children(
        *this,
        t_container::showing(this->log_handler(), QStringLiteral("file_type_has_options"),
                             QStringLiteral("Options based on a file type."), m_file_types.get()),
        t_container::showing(this->log_handler(), QStringLiteral("Project Templates"), QString(),
                             m_initial_file_sets.get()));
}

t_computer_language::~t_computer_language()
{
    // The three lists are released first, then the group nodes, in this explicit order.
    m_initial_file_sets.reset();
    m_source_templates.reset();
    m_file_types.reset();
    m_children.reset();
    m_source_templates_node.reset();
}

int t_computer_language::image_index() const
{
    return 658;
}

t_computer_language_initial_file::t_computer_language_initial_file(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_files(std::make_unique<t_list_initial_file>(false, this))
    , m_children(std::make_unique<t_list_of_nodes>(true, this))
{
    set_subs(m_children.get());
}

t_computer_language_initial_file::~t_computer_language_initial_file()
{
    m_children.reset();
    m_files.reset();
}

int t_computer_language_initial_file::image_index() const
{
    return 5;
}

t_source_template::t_source_template(t_log_callback log_handler)
    : t_list_able(std::move(log_handler))
{
    set_update_class(t_uc_source_template);
}

int t_source_template::image_index() const
{
    return 857;
}

t_project_template::t_project_template(t_log_callback log_handler)
    : t_list_able(std::move(log_handler))
{
    set_update_class(t_uc_project_template);
}

int t_project_template::image_index() const
{
    return 37;
}
