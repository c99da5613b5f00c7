/*
 * Builds the inspector tree from the top down: the project's node, its file-list node beneath it,
 * and a node for each file not marked deleted. Because find_or_add_node hands back nodes that
 * already exist, calling it again adds only what is new.
 */
#include "inspector_tree.h"

#include "project_client.h"

namespace {

constexpr int files_image = 447;
constexpr int file_image = 857;

} // namespace

void fill_inspector_tree(t_project_client &project, t_inspector_tree &tree, t_inspector_tree::t_node parent)
{
    const t_inspector_tree::t_node node =
        tree.find_or_add_node(parent, t_inspector_tree::t_kind::project, &project, project.get_image_index());
    add_inspector_files_node(*project.array_source, tree, node);
    // Runs after the file list's own expand, and expands the whole subtree from the project down.
    tree.expand(node, true);
}

void add_inspector_files_node(t_soap_array_source &files, t_inspector_tree &tree, t_inspector_tree::t_node parent)
{
    const t_inspector_tree::t_node node =
        tree.find_or_add_node(parent, t_inspector_tree::t_kind::file_list, &files, files_image);
    for (int i = 0; i < files.length(); ++i)
        add_inspector_file_node(files.get_item(i), tree, node);
    tree.expand(node, false);
}

void add_inspector_file_node(t_soap_source &file, t_inspector_tree &tree, t_inspector_tree::t_node parent)
{
    // A deleted file is skipped and gets no node, but nothing here removes a node it already has.
    if (!file.is_deleted)
        tree.find_or_add_node(parent, t_inspector_tree::t_kind::file, &file, file_image);
}
